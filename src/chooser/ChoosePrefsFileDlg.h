#pragma once
// The small modal dialog that asks which of a bundle identifier's preference files to open, when
// it has several (host-wide, the user's, a sandbox container's, or another folder). Each row shows
// where the file is ("Host", "User", ...) and its folder; OK opens the selected one.

#include <QDialog>

#include <memory>
#include <vector>

class PrefsID;
class QLabel;
class QPushButton;
class QTreeWidget;

class ChoosePrefsFileDlg : public QDialog {
    Q_OBJECT
public:
    using PrefsIDs = std::vector<std::shared_ptr<const PrefsID>>;

    // Shows the dialog with one row per entry of ids (two or more of one bundle identifier, in
    // the order given) and waits for the user: the selected entry after OK, Return or a double
    // click on a row; nil after Cancel or Escape. The dialog is gone when this returns.
    static std::shared_ptr<const PrefsID> Choose(const PrefsIDs& ids);

    void reject() override;

private:
    ChoosePrefsFileDlg();
    void Fill(const PrefsIDs& ids);
    // The selected row, -1 for none.
    int ListIndex() const;
    std::shared_ptr<const PrefsID> Result() const;

    void okBut_Action();
    void cancelBut_Action();
    void theList_Change();
    void theList_DoubleClick();

    QLabel* promptTxt = nullptr;
    QTreeWidget* theList = nullptr;
    QPushButton* cancelBut = nullptr;
    QPushButton* okBut = nullptr;
    bool mAccepted = false;
    // The domain of each row, as the rows are never sorted.
    PrefsIDs mRowTags;
};
