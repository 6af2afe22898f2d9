#pragma once
// The About window: the product's name and version, a two-line notice, the tool chain that built
// the program and a link to the product's web page. At most one is open: Instance answers the
// open one, or builds a new one when none is open. It is a document window (the Window menu
// lists it), fixed in size, with a close button only; Close (Ctrl+W) closes it.

#include <QWidget>

class QLabel;
class ShowURLText;

class AboutWin : public QWidget {
    Q_OBJECT
public:
    static AboutWin& Instance();
    // The open About window, nullptr when none is open.
    static AboutWin* Current();

    QLabel* StaticText1() const { return mStaticText1; }
    QLabel* versTxt() const { return mVersTxt; }
    QLabel* builtTxt() const { return mBuiltTxt; }
    ShowURLText* ShowURLText1() const { return mShowURLText1; }

    bool _FileClose_Action();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AboutWin();
    void Layout();
    void CreateControls();
    void versTxt_Open(QLabel& label);
    void builtTxt_Open(QLabel& label);
    void AddMenuHandlers();
    void Event_Open();

    QLabel* mStaticText1 = nullptr;
    QLabel* mVersTxt = nullptr;
    QLabel* mBuiltTxt = nullptr;
    ShowURLText* mShowURLText1 = nullptr;
};
