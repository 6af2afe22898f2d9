#pragma once
// The sheet titled "Add Element" that asks for the key and the type of a new entry. For a new
// dictionary entry it asks for a key and keeps Add disabled while the key is blank or already in
// the receiving dictionary, saying why beside the buttons; for a new array element it asks only
// for the type. Ctrl+1 to Ctrl+7
// choose the seven types.

#include "corefoundation/CFDictionary.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace framework {
class SegmentedControl;
}

class NewValueWin : public QDialog {
    Q_OBJECT
public:
    static constexpr char kTitle[] = "Add Element";

    explicit NewValueWin(QWidget* parent = nullptr);
    ~NewValueWin() override;

    // Shows the sheet on parent's window and waits until Add or Cancel; true after Add. noKey: the
    // entry is an array element (no key is asked and container is not used); otherwise container
    // is the receiving dictionary (another kind raises IllegalCastException) and key the field's
    // first text. type names the type to preselect ("String" for any other text). key (as typed,
    // not trimmed) and type change only when the answer is true.
    bool Enter(QWidget* parent, bool noKey,
               const std::shared_ptr<CoreFoundation::CFType>& container, std::string& key,
               std::string& type);

    // The type names of the segments, "Dictionary" to "Data"; "" outside 0 to 6.
    static std::string TypeName(std::int64_t index);
    // The segment of a type name; 2 ("String") for any other text.
    static std::int64_t TypeIndex(const std::string& type);

    QLineEdit* nameEdit() const { return mNameEdit; }
    QLabel* Label1() const { return mLabel1; }
    QPushButton* okBut() const { return mOkBut; }
    QPushButton* cancelBut() const { return mCancelBut; }
    QLabel* Label7() const { return mLabel7; }
    framework::SegmentedControl* typeSeg() const { return mTypeSeg; }
    QLabel* Label2() const { return mLabel2; }
    // Says why Add is disabled; empty while it is enabled.
    QLabel* reasonTxt() const { return mReasonTxt; }
    std::int64_t TypeIdx() const { return mTypeIdx; }

    // Enables Add exactly when the key (trimmed, and as typed) is not blank and not in use, and
    // says why when it does not.
    void validateName();
    // Ctrl+1 to Ctrl+7 choose a type; true when the key was used.
    bool checkKey(const std::string& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void nameEdit_TextChange();
    void nameEdit_LostFocus();
    bool nameEdit_KeyDown(const std::string& key);
    void okBut_Action();
    void cancelBut_Action();
    void typeSeg_Action(int index);
    bool Event_KeyDown(const std::string& key);

    bool mAccepted = false;
    std::shared_ptr<CoreFoundation::CFDictionary> mParentDict;
    std::int64_t mTypeIdx = 0;

    QLineEdit* mNameEdit = nullptr;
    QLabel* mLabel1 = nullptr;
    QPushButton* mOkBut = nullptr;
    QPushButton* mCancelBut = nullptr;
    QLabel* mLabel7 = nullptr;
    framework::SegmentedControl* mTypeSeg = nullptr;
    QLabel* mLabel2 = nullptr;
    QLabel* mReasonTxt = nullptr;
};
