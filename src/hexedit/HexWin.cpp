/*
 * Runs a modal dialog for editing a block of memory in hex and reports whether it was saved or
 * cancelled. Edit creates the window, gives it the title and the data, and waits in exec. The two
 * buttons record the answer in mAccepted and hide the window, which ends the wait. KeyDown clicks
 * the same buttons for Enter and Escape, so keys and mouse take one path. The segmented control
 * switches the canvas between overwriting and inserting.
 */
#include "hexedit/HexWin.h"

#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexEditCanvas.h"
#include "hexedit/HexEditCanvasStatics.h"
#include "hexedit/HexKeyCodes.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/SegmentedControl.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QPushButton>

namespace hexedit {

namespace {

// The window's content as designed; controls keep their distance to the edges they are
// anchored to.
constexpr int kWidth = 560;
constexpr int kHeight = 400;
constexpr int kSegmentWidth = 87;

} // namespace

HexWin::HexWin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HexWin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);
    setWindowTitle(QString::fromLatin1(kTitle));
    framework::WindowRegistry::Instance().Add(this, framework::WindowKind::Modal);
    // The controls must exist before the window is laid out, since resizeEvent uses them
    // unchecked, and the sizes below need the height of the menu bar, if there is one.
    CreateControls();
    const int barHeight = mMenuBar != nullptr ? mMenuBar->sizeHint().height() : 0;
    setMinimumSize(64, 64 + barHeight);
    setMaximumSize(32000, 32000);
    // The bar's height is added on top, so the content keeps its designed 400 pixels with or
    // without a menu.
    resize(kWidth, kHeight + barHeight);
    // The window's open step: the hex control has the keyboard focus from the start.
    mHexView->SetFocus();
}

HexWin::~HexWin() = default;

// The hex view has to be made before the segmented control is set up, because
// SegmentedControl1_Open reaches its canvas. The tab order comes last, as it links widgets that
// must already exist.
void HexWin::CreateControls() {
    if (framework::MenuBar* bar = framework::MenuLayer::Instance().Bar()) {
        mMenuBar = new framework::MenuBarView(*bar, this);
    }

    mHexView = new HexBlockViewer(this, this);

    mSaveBut = new QPushButton(QStringLiteral("Save"), this);
    mSaveBut->setObjectName(QStringLiteral("saveBut"));
    mSaveBut->setDefault(true);
    connect(mSaveBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { saveBut_Action(); }));

    mSegments = new framework::SegmentedControl(
        this, {QStringLiteral("Overwrite"), QStringLiteral("Insert")}, kSegmentWidth, 24);
    mSegments->setObjectName(QStringLiteral("SegmentedControl1"));
    mSegments->SetSelectedIndex(1);
    // Attached after the first index is set, so that step cannot trigger the action; the call
    // below applies the starting mode, which is Insert.
    mSegments->onAction = [this](int index) { SegmentedControl1_Action(index); };
    SegmentedControl1_Open();

    mCancelBut = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelBut->setObjectName(QStringLiteral("cancelBut"));
    // Keeps Cancel from becoming the default button when it gets the focus, so Save stays the
    // default.
    mCancelBut->setAutoDefault(false);
    connect(mCancelBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { cancelBut_Action(); }));

    QWidget::setTabOrder(mSegments->Segment(0), mSegments->Segment(1));
    QWidget::setTabOrder(mSegments->Segment(1), mHexView->hexCanvas());
    QWidget::setTabOrder(mHexView->hexCanvas(), mCancelBut);
    QWidget::setTabOrder(mCancelBut, mSaveBut);
}

void HexWin::resizeEvent(QResizeEvent*) {
    const int top = mMenuBar != nullptr ? mMenuBar->sizeHint().height() : 0;
    const int w = width();
    // The content height excludes the menu bar, and each y position below adds top back.
    const int h = height() - top;
    if (mMenuBar != nullptr) {
        mMenuBar->setGeometry(0, 0, w, top);
    }
    // Leaves 37 pixels above for the segments and 52 below for the buttons, so 560 by 400 gives a
    // view of 544 by 311. At the minimum content height of 64 the result would be negative, hence
    // the limit of 0.
    mHexView->setGeometry(16, top + 37, std::max(w - 16, 0), std::max(h - 37 - 52, 0));
    mSegments->move(8, top + 6);
    mSaveBut->setGeometry(w - 100, top + h - 40, 80, 20);
    mCancelBut->setGeometry(w - 192, top + h - 40, 80, 20);
}

bool HexWin::Edit(framework::MemoryBlock buffer, const std::string& name) {
    HexWin win(QApplication::activeWindow());
    QString title = win.windowTitle();
    const qsizetype placeholder = title.indexOf(QStringLiteral("^0"));
    // Only the first placeholder is replaced, so a name that itself contains ^0 appears as it is.
    // A title without one is left alone.
    if (placeholder >= 0) {
        title.replace(placeholder, 2, QString::fromStdString(name));
    }
    win.setWindowTitle(title);
    win.hexView()->ShowData(std::move(buffer), true, false);
    // Blocks until a button action or the closing of the window hides the dialog.
    win.exec();
    const bool accepted = win.mAccepted;
    win.close();
    return accepted;
}

// True means the key is used up here, and false leaves it to the hex control.
bool HexWin::KeyDown(const std::string& key) {
    switch (HexEditCanvasStatics::FirstCharacterCode(key)) {
    case HexKeyCodes::kEscape:
        mCancelBut->click();
        return true;
    case HexKeyCodes::kEnter:
    case HexKeyCodes::kReturn:
        mSaveBut->click();
        return true;
    // Tab switches between the hex and text columns inside the canvas and does not move on to the
    // next control.
    case HexKeyCodes::kTab: {
        HexEditCanvas* canvas = mHexView->hexCanvas();
        canvas->SetFocusOnText(!canvas->TextIsFocus());
        return true;
    }
    default:
        return false;
    }
}

// Hiding is enough to end the modal loop, and the window still exists when Edit reads the answer.
void HexWin::saveBut_Action() {
    mAccepted = true;
    hide();
}

void HexWin::cancelBut_Action() {
    mAccepted = false;
    hide();
}

// Index 0 is Overwrite and 1 is Insert, in the order the segments were created; the canvas is then
// asked to repaint.
void HexWin::SegmentedControl1_Action(int index) {
    mHexView->hexCanvas()->SetOverwriteMode(index == 0);
    mHexView->hexCanvas()->update();
}

void HexWin::SegmentedControl1_Open() {
    mHexView->hexCanvas()->SetOverwriteMode(mSegments->SelectedIndex() == 0);
}

} // namespace hexedit
