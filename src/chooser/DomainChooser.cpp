// The chooser window itself: its form, life, geometry, filter field and every way it opens a
// domain (Open, a double click or Return, Open Recent, Open File…, dropped files).
#include "chooser/DomainChooser.h"

#include "app/App.h"
#include "app/FileTypesForOpen.h"
#include "app/ShellWindows.h"
#include "bridge/NSSearchField.h"
#include "bridge/UITools.h"
#include "chooser/ChoosePrefsFileDlg.h"
#include "chooser/DomainChooserBusyHud.h"
#include "domains/PrefsID.h"
#include "domains/SmartPreferences.h"
#include "editor/WindowGeometry.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/ListboxOwner.h"
#include "framework/ui/MenuItem.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

// The list's events, by the names the window handles them under.
class DomainChooser::ListEvents : public framework::ListboxOwner {
public:
    // The reference stays good because the window owns this object through mListEvents and takes
    // it off the list in its destructor.
    explicit ListEvents(DomainChooser& window) : mWindow(window) {}
    void Open() override { mWindow.lb_Open(); }
    void Change() override { mWindow.lb_Change(); }
    void DoubleClick() override { mWindow.lb_DoubleClick(); }
    bool CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                     std::int64_t& result) override {
        return mWindow.lb_CompareRows(row1, row2, column, result);
    }

private:
    DomainChooser& mWindow;
};

// Passed to the search field when it is created, while the list gets its owner through SetOwner.
// Both go through a nested class, so the window's own handlers can stay private.
class DomainChooser::FilterEvents : public Cocoa::NSSearchFieldOwner {
public:
    explicit FilterEvents(DomainChooser& window) : mWindow(window) {}
    void Open() override { mWindow.filterEdit_Open(); }
    void TextChanged(const std::shared_ptr<Cocoa::NSNotification>&) override {
        mWindow.filterEdit_TextChanged();
    }
    void Action() override { mWindow.filterEdit_Action(); }
    void MoveFocus(bool forward) override { mWindow.filterEdit_MoveFocus(forward); }

private:
    DomainChooser& mWindow;
};

namespace {

// Where a control stands on the form as designed (532 x 406), and which of the form's edges it
// keeps its distance to when the window is resized.
struct Placement {
    // The flags combine per axis. Locked on both sides, the control stretches; locked only on the
    // far side, it moves with that edge; otherwise it stays where it was designed.
    QRect designed;
    bool left;
    bool top;
    bool right;
    bool bottom;

    // On a form of 632 x 456, dx is 100 and dy is 50: the list grows from 492 x 307 to 592 x 357
    // at the same corner, while Open keeps its size and moves from (432, 366) to (532, 416).
    QRect On(const QSize& form) const {
        const int dx = form.width() - DomainChooser::kWidth;
        const int dy = form.height() - DomainChooser::kHeight;
        QRect frame = designed;
        if (right) {
            left ? frame.setWidth(designed.width() + dx) : frame.moveLeft(designed.left() + dx);
        }
        if (bottom) {
            top ? frame.setHeight(designed.height() + dy) : frame.moveTop(designed.top() + dy);
        }
        // CreateControls places the controls before the window has its minimum size, so the form
        // may still be tiny. With a form 30 high, dy is -376 and the list's height would come to
        // -69; it becomes 0 instead.
        frame.setWidth(std::max(frame.width(), 0));
        frame.setHeight(std::max(frame.height(), 0));
        return frame;
    }
};

constexpr bool kLocked = true;
constexpr bool kFree = false;

// The flags are in the order left, top, right, bottom. The list is the one control locked on all
// four edges, so it takes up all the extra space.
const Placement kList{{20, 47, 492, 307}, kLocked, kLocked, kLocked, kLocked};
const Placement kOpen{{432, 366, 80, 20}, kFree, kFree, kLocked, kLocked};
// The minimum width of 480 gives a dx of -52, so Cancel starts at 288, still to the right of Open
// File, which ends at 271. A smaller kMinimumWidth or a wider button has to keep that gap.
const Placement kCancel{{340, 366, 80, 20}, kFree, kFree, kLocked, kLocked};
const Placement kOpenFile{{155, 366, 116, 20}, kLocked, kFree, kFree, kLocked};
const Placement kOpenRecent{{20, 366, 123, 22}, kLocked, kFree, kFree, kLocked};
const Placement kShowDates{{20, 14, 108, 20}, kLocked, kLocked, kFree, kFree};
const Placement kFilter{{340, 13, 172, 22}, kFree, kLocked, kLocked, kFree};

SmartPreferences& Prefs() {
    return App::Instance().Prefs();
}

// Captions are read as UTF-8 because "Open File…" holds a character outside ASCII; the object
// names are plain ASCII.
QPushButton* NewButton(const char* caption, const char* name, QWidget* parent) {
    auto* const button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// The local files of a drop that are of a type the chooser opens, in the drop's order.
std::vector<framework::FolderItem> DroppedFiles(const QMimeData& data) {
    std::vector<framework::FolderItem> files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        const bool accepted = std::any_of(
            FileTypesForOpen::List().begin(), FileTypesForOpen::List().end(),
            [&](const framework::FileType& type) {
                // A folder dropped with a trailing "/" (an application bundle) still counts.
                QString name = path;
                // The size check leaves a bare "/" as it is rather than emptying it. Only this
                // copy is trimmed.
                while (name.endsWith(QLatin1Char('/')) && name.size() > 1) {
                    name.chop(1);
                }
                return name.endsWith(QString::fromStdString(type.extension), Qt::CaseInsensitive);
            });
        if (accepted) {
            // The path goes on as it was dropped, with any trailing "/" still there.
            files.emplace_back(path.toStdString());
        }
    }
    return files;
}

} // namespace

// The owner objects are made in the initializer list because CreateControls hands them to the
// controls. The controls' open events run only once every control exists, since the handlers use
// controls other than their own.
DomainChooser::DomainChooser()
    : mListEvents(std::make_unique<ListEvents>(*this)),
      mFilterEvents(std::make_unique<FilterEvents>(*this)) {
    // The form.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DomainChooser"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    CreateControls();
    // The limits of the window include its menu bar, while the constants measure the form alone,
    // so the bar's height is added.
    setMinimumSize(kMinimumWidth, kMinimumHeight + MenuBarHeight());
    setMaximumSize(32000, 32000);
    SetFormSize(kWidth, kHeight);
    AddMenuHandlers();

    // The controls' open events, then the window's.
    filterEdit->Open();
    lb->Open();
    showDatesChk_Open();
    // Comes after the other open events and may replace the size set above with the stored one.
    Event_Open();
    // Set last, so whatever the open events set off still finds it false.
    mReady = true;
}

DomainChooser::~DomainChooser() {
    // The controls go with the window; their events must not reach a window half gone.
    lb->SetOwner(nullptr);
    // The controls are child widgets, deleted by the base class after this class's members, the
    // owner objects among them, are gone. Without these two calls they would keep pointers to
    // freed owners in between.
    filterEdit->SetOwner(nullptr);
}

void DomainChooser::CreateControls() {
    mForm = new QWidget(this);
    mForm->setObjectName(QStringLiteral("form"));
    setCentralWidget(mForm);

    lb = new framework::Listbox(mForm);
    lb->setObjectName(QStringLiteral("lb"));
    lb->SetOwner(mListEvents.get());
    lb->SetColumnCount(2);
    lb->SetHasHeading(true);
    lb->SetHeading(0, "ID");
    lb->SetHeading(1, "Last Modified");
    lb->SetColumnWidths(",140");
    lb->SetSelectionType(framework::Listbox::SelectionSingle);
    lb->SetTextFont("System");
    lb->SetTextSize(12);
    lb->View()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lb->View()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    okBut = NewButton("Open", "okBut", mForm);
    okBut->setDefault(true);
    // Nothing is selected yet. The disabled button is not the only check: PushOK reaches
    // okBut_Action without it, so that method tests the selection again.
    okBut->setEnabled(false);
    connect(okBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { okBut_Action(); }));

    cancelBut = NewButton("Cancel", "cancelBut", mForm);
    connect(cancelBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { cancelBut_Action(); }));

    rebuildListTimer.SetPeriod(0);
    rebuildListTimer.SetAction([this] { rebuildListTimer_Action(); });

    openFileBut = NewButton("Open File…", "openFileBut", mForm);
    connect(openFileBut, &QPushButton::clicked, this,
            framework::Guarded([this](bool) { openFileBut_Action(); }));

    openRecentBevel = NewButton("Open &Recent", "openRecentBevel", mForm);
    // Keeps the button out of the tab chain set up below, so clicking it doesn't take the focus
    // from the list or the filter.
    openRecentBevel->setFocusPolicy(Qt::NoFocus);
    openRecentBevel->setEnabled(false);
    // Stays empty until rebuildRecentsButton fills it, which also decides whether the button is
    // enabled.
    mRecentMenu = new QMenu(openRecentBevel);
    mRecentMenu->setObjectName(QStringLiteral("openRecentMenu"));
    openRecentBevel->setMenu(mRecentMenu);

    pidOpener.SetPeriod(0);
    pidOpener.SetAction([this] { pidOpener_Action(); });

    showDatesChk = new QCheckBox(QStringLiteral("Show Dates"), mForm);
    showDatesChk->setObjectName(QStringLiteral("showDatesChk"));
    connect(showDatesChk, &QCheckBox::toggled, this,
            framework::Guarded([this](bool) { showDatesChk_Action(); }));

    busyHud = new DomainChooserBusyHud(mForm);
    // A child of the overlay, so hiding the overlay hides the wheel too and stops its animation.
    // It is handed over before LayOutControls sizes the overlay, so that resize can centre it.
    busyWheel = new DomainChooserBusyWheel(busyHud);
    busyWheel->hide();
    busyWheel->setEnabled(false);
    busyHud->SetWheel(busyWheel);

    filterEdit = new Cocoa::NSSearchField(mForm, mFilterEvents.get());
    filterEdit->setObjectName(QStringLiteral("filterEdit"));

    focusOnFilterTimer.SetPeriod(0);
    focusOnFilterTimer.SetAction([this] { focusOnFilterTimer_Action(); });
    firstShowTimer.SetPeriod(0);
    firstShowTimer.SetAction([this] { Event_Activate(); });
    dropTimer.SetPeriod(0);
    dropTimer.SetAction([this] {
        std::vector<framework::FolderItem> files;
        // Taken out before anything is opened: opening can run a dialog with its own event loop,
        // and files dropped meanwhile must go to the emptied member, not into the vector being
        // walked.
        files.swap(mDroppedFiles);
        Event_DropObject(files);
    });

    // The chain can be set only when all the controls exist, and it differs from their creation
    // order. It runs from the top row through the list to the buttons at the bottom.
    setTabOrder(showDatesChk, filterEdit);
    setTabOrder(filterEdit, lb);
    setTabOrder(lb, openFileBut);
    setTabOrder(openFileBut, cancelBut);
    setTabOrder(cancelBut, okBut);
    LayOutControls();
}

void DomainChooser::AddMenuHandlers() {
    framework::MenuLayer& menus = framework::MenuLayer::Instance();
    menus.BindWindow(this, "FileClose", [this] { return _FileClose_Action(); });
    menus.BindWindow(this, "EditFilter", [this] { return _EditFilter_Action(); });
    menus.BindWindow(this, "EditClearFilter", [this] { return _EditClearFilter_Action(); });
}

// Uses the size hint rather than the actual height, because the constructor needs the figure
// before the window has been laid out.
int DomainChooser::MenuBarHeight() const {
    return menuBar() != nullptr ? menuBar()->sizeHint().height() : 0;
}

// The inverse of SetFormSize, with the same bar height, so a size saved on closing comes back
// unchanged. With a bar 24 high, a form of 532 x 406 is a window of 532 x 430.
QSize DomainChooser::FormSize() const {
    return {width(), height() - MenuBarHeight()};
}

// Raises small values to the minimum, so a stored width of 300 gives 480.
void DomainChooser::SetFormSize(int width, int height) {
    resize(std::max(width, kMinimumWidth), std::max(height, kMinimumHeight) + MenuBarHeight());
}

// Works from the form's current size, so the form must have been resized first; resizeEvent sees
// to that. The overlay gets the list's rectangle and is raised to lie above it.
void DomainChooser::LayOutControls() {
    const QSize form = mForm->size();
    lb->setGeometry(kList.On(form));
    busyHud->setGeometry(kList.On(form));
    okBut->setGeometry(kOpen.On(form));
    cancelBut->setGeometry(kCancel.On(form));
    openFileBut->setGeometry(kOpenFile.On(form));
    openRecentBevel->setGeometry(kOpenRecent.On(form));
    showDatesChk->setGeometry(kShowDates.On(form));
    filterEdit->setGeometry(kFilter.On(form));
    busyHud->raise();
}

void DomainChooser::resizeEvent(QResizeEvent* event) {
    framework::DocumentWindow::resizeEvent(event);
    // The form follows the window in the same pass, so the controls are placed on its new size.
    if (QLayout* const layout = this->layout()) {
        layout->activate();
    }
    LayOutControls();
}

// Shared operations.

void DomainChooser::Install() {
    ShellWindowTable& windows = ShellWindows::Table();
    windows.presentChooser = &DomainChooser::Present;
    windows.dismissChooser = &DomainChooser::Dismiss;
    windows.chooserOptionsChanged = &DomainChooser::OptionsChanged;
    windows.choosePrefsFile = &ChoosePrefsFileDlg::Choose;
}

// Returns a copy of the pointers, so callers can hide windows while walking it without touching
// the registry's own list. The pointers are borrowed.
std::vector<DomainChooser*> DomainChooser::Choosers() {
    std::vector<DomainChooser*> found;
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (auto* const chooser = dynamic_cast<DomainChooser*>(window)) {
            found.push_back(chooser);
        }
    }
    return found;
}

void DomainChooser::Present() {
    const std::vector<DomainChooser*> choosers = Choosers();
    // No one keeps the new pointer: the window deletes itself when closed (WA_DeleteOnClose) and
    // is found again through the registry.
    DomainChooser* const chooser = choosers.empty() ? new DomainChooser : choosers.front();
    framework::WindowRegistry::BringForward(*chooser);
}

void DomainChooser::Dismiss() {
    std::vector<DomainChooser*> choosers = Choosers();
    std::reverse(choosers.begin(), choosers.end());
    for (DomainChooser* chooser : choosers) {
        chooser->closeWindow();
    }
}

void DomainChooser::OptionsChanged() {
    for (DomainChooser* chooser : Choosers()) {
        chooser->checkOptions();
    }
}

bool DomainChooser::KeepOpen() {
    return Prefs().BooleanValue(App::kKeepDomainsWindowOpenKey, true);
}

bool DomainChooser::RestorePositions() {
    return Prefs().BooleanValue(App::kRestoreWindowPositionsKey, true);
}

// Hides and never closes, despite the name. closeEvent therefore doesn't run: no settings are
// saved, the program doesn't quit, and the window is still there when pidOpener fires.
void DomainChooser::closeWindow() {
    if (!KeepOpen()) {
        hide();
    }
}

void DomainChooser::checkOptions() {
    // This also decides what Escape does, because keyPressEvent looks at whether the button is
    // visible.
    cancelBut->setVisible(!KeepOpen());
}

// The window's events.

void DomainChooser::Event_Open() {
    setAcceptDrops(true);
    // A stored value of the wrong type counts as none, so damaged settings never stop the window.
    SmartPreferences& prefs = Prefs();
    // The size the constructor gave the form is the fallback when no usable value is stored.
    const QSize form = FormSize();
    SetFormSize(WindowGeometry::ReadPoints(prefs, kWidthKey, form.width()),
                WindowGeometry::ReadPoints(prefs, kHeightKey, form.height()));
    // Runs after the size is restored, because the frame read here supplies the size to keep; only
    // its corner changes.
    if (RestorePositions()) {
        const QRect frame = geometry();
        const int top = WindowGeometry::ReadPoints(prefs, kTopKey, frame.top());
        const int left = WindowGeometry::ReadPoints(prefs, kLeftKey, frame.left());
        setGeometry(QRect(QPoint(left, top), frame.size()));
        // The stored corner may lie on a display that is no longer connected.
        UITools::ConstrainToScreen(this);
    }
    checkOptions();
    // Lets the user type a filter as soon as the window appears.
    filterEdit->SetFocus();
}

bool DomainChooser::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Sent at every activation; Event_Activate itself ignores all but the first. The event
        // still goes on to the base class.
        framework::Guard([this] { Event_Activate(); });
    }
    return framework::DocumentWindow::event(event);
}

void DomainChooser::showEvent(QShowEvent* event) {
    framework::DocumentWindow::showEvent(event);
    if (mActivationState == 0) {
        // Waits one pass so that a real activation can come first; Event_Activate then switches
        // this timer off.
        firstShowTimer.SetMode(framework::Timer::Mode::Single);
    }
}

// Reached from both the activation event and firstShowTimer, whichever comes first.
void DomainChooser::Event_Activate() {
    if (mActivationState != 0) {
        return;
    }
    // Set before the work starts, so an activation arriving while the domains are being fetched
    // cannot start it a second time.
    mActivationState = 1;
    firstShowTimer.SetMode(framework::Timer::Mode::Off);
    rebuildRecentsButton();
    fetchDomains();
}

void DomainChooser::closeEvent(QCloseEvent* event) {
    // Settings are saved before the base class handles the close, while the controls still exist.
    framework::Guard([this] { Event_Close(); });
    framework::DocumentWindow::closeEvent(event);
    // Closing the last window the program shows quits it: without a window there is no menu bar.
    const framework::WindowRegistry& windows = framework::WindowRegistry::Instance();
    const bool othersVisible =
        std::ranges::any_of(windows.Windows(), [this](const QWidget* window) {
            // This window may still count as visible during its own close event, so it is left
            // out. Hidden windows do not keep the program running.
            return window != this && window->isVisible();
        });
    if (!othersVisible) {
        framework::Guard([] { App::Instance().Quit(); });
    }
}

// The counterpart of Event_Open. The size is saved on every close, the position only while its
// option is on, so closing with the option off leaves the last stored position alone.
void DomainChooser::Event_Close() {
    const QSize form = FormSize();
    Prefs().SetValue(kWidthKey, static_cast<std::int64_t>(form.width()));
    Prefs().SetValue(kHeightKey, static_cast<std::int64_t>(form.height()));
    if (RestorePositions()) {
        // geometry() leaves out the window frame, and Event_Open restores with setGeometry, which
        // does too. Mixing in pos() or move() would shift the window by the frame's thickness at
        // each run.
        const QRect frame = geometry();
        Prefs().SetValue(kTopKey, static_cast<std::int64_t>(frame.top()));
        Prefs().SetValue(kLeftKey, static_cast<std::int64_t>(frame.left()));
    }
    showDatesChk_Close();
    lb->Close();
}

void DomainChooser::keyPressEvent(QKeyEvent* event) {
    // Return and Escape push the default and the cancel button, as in a dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (okBut->isEnabled()) {
            okBut->click();
        }
        // The key is used up even when Open is disabled, so it doesn't travel on to the base
        // class.
        return;
    case Qt::Key_Escape:
        // While the chooser is to be kept open Cancel is hidden, and Escape does nothing here.
        if (cancelBut->isVisible()) {
            cancelBut->click();
        }
        return;
    default:
        framework::DocumentWindow::keyPressEvent(event);
    }
}

void DomainChooser::dragEnterEvent(QDragEnterEvent* event) {
    // One suitable file is enough to accept the drag. If three files are dragged and one fits, the
    // drop is taken and dropEvent keeps just that one.
    if (event->mimeData() != nullptr && !DroppedFiles(*event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void DomainChooser::dropEvent(QDropEvent* event) {
    if (event->mimeData() == nullptr) {
        return;
    }
    std::vector<framework::FolderItem> files = DroppedFiles(*event->mimeData());
    if (files.empty()) {
        return;
    }
    event->acceptProposedAction();
    // Opening may ask the user (a message, the choice among several files): only once the drop is
    // over, never inside the file manager's drag.
    mDroppedFiles.insert(mDroppedFiles.end(), files.begin(), files.end());
    // Files are appended above, so a second drop before the timer fires joins the first and both
    // are opened in one run.
    dropTimer.SetMode(framework::Timer::Mode::Single);
}

// Leaves the chooser showing, whatever the option says: unlike the buttons, this path doesn't call
// closeWindow.
void DomainChooser::Event_DropObject(const std::vector<framework::FolderItem>& files) {
    for (const framework::FolderItem& file : files) {
        App::Instance().HandleOpenFile(file);
    }
}

// Opening.

void DomainChooser::PushOK() {
    okBut_Action();
}

// Also reached from the filter field through PushOK, possibly with no row selected, which is
// answered with a beep.
void DomainChooser::okBut_Action() {
    if (lb->ListIndex() < 0) {
        framework::Services::Beep();
        return;
    }
    // Column 0 holds the bundle identifier. It is copied out first, since locating the file may
    // put up the choice dialog, and the list could change while that waits.
    const std::string name = lb->Cell(lb->ListIndex(), 0);
    if (name.empty()) {
        return;
    }
    // No preference file, or the choice among several cancelled: nothing at all.
    if (const auto id = App::Instance().LocatePrefsIDForBundleID(name)) {
        openPrefsID(id);
    }
}

// The common path of Open and Open Recent. The chooser is hidden now and the domain opened on the
// next pass, after the click or menu event has finished. A second call before then replaces the
// first identifier.
void DomainChooser::openPrefsID(const std::shared_ptr<const PrefsID>& id) {
    closeWindow();
    mPrefsIDToOpen = id;
    pidOpener.SetMode(framework::Timer::Mode::Single);
}

void DomainChooser::pidOpener_Action() {
    pidOpener.SetMode(framework::Timer::Mode::Off);
    // Repeated because the chooser may have been presented again since openPrefsID hid it.
    closeWindow();
    if (mPrefsIDToOpen) {
        App::Instance().HandleOpenID(mPrefsIDToOpen);
    } else {
        framework::Services::Beep();
    }
}

void DomainChooser::cancelBut_Action() {
    // A real close: the window saves its settings and is deleted, and the program quits if no
    // other window is visible. The next Present makes a new chooser and gathers the domains again.
    close();
}

bool DomainChooser::_FileClose_Action() {
    close();
    return true;
}

void DomainChooser::openFileBut_Action() {
    closeWindow();
    App::Instance().OpenWithFileChooser();
}

// The items and the menu rows are replaced together, because each row carries its index into
// mRecentItems. Changing one without the other would make a row open the wrong file.
void DomainChooser::rebuildRecentsButton() {
    mRecentItems = App::Instance().RecentItems();
    mRecentMenu->clear();
    for (std::size_t i = 0; i < mRecentItems.size(); ++i) {
        QAction* const row = mRecentMenu->addAction(
            QString::fromStdString(framework::LiteralCaption(mRecentItems[i]->Title())));
        const int index = static_cast<int>(i);
        connect(row, &QAction::triggered, this,
                framework::Guarded([this, index](bool) { openRecentBevel_Action(index); }));
    }
    openRecentBevel->setEnabled(!mRecentItems.empty());
}

// The index is the one its row captured when the menu was built; at() throws if it is out of range
// rather than reading past the end.
void DomainChooser::openRecentBevel_Action(int index) {
    // A failure here is the application's to report, like any other.
    openPrefsID(mRecentItems.at(static_cast<std::size_t>(index)));
}

// The filter field.

void DomainChooser::filterEdit_Open() {
    filterEdit->SetMaxRecentSearches(10);
    filterEdit->SetRecentsAutosaveName("domainsFilter");
    filterEdit->SetPlaceholderText("Filter");
}

void DomainChooser::filterEdit_TextChanged() {
    // Each change starts the wait over: with keys typed at 0, 100 and 150 ms, the list is built
    // once, at about 350 ms.
    rebuildListDeferred(kFilterDelay);
}

void DomainChooser::filterEdit_Action() {
    // The field sends its action on Return and when it is cleared (its clear button, Escape),
    // maybe before the wait after the last change is over: the rows must first be those of the
    // text it holds now, or clearing a filter that had left one row would open that row.
    if (rebuildListTimer.Pending()) {
        rebuildListTimer_Action();
    }
    // A filter that leaves a single row opens it straight away. PushOK still goes by the
    // selection, so that row has to be the selected one.
    if (lb->ListCount() == 1) {
        PushOK();
    }
}

// The direction is ignored: Tab and Shift+Tab both lead to the list.
void DomainChooser::filterEdit_MoveFocus(bool) {
    lb->setFocus(Qt::TabFocusReason);
}

// The focus is dropped now and given to the field on the next pass, so the field gains it afresh
// even if it already had it.
bool DomainChooser::_EditFilter_Action() {
    if (QWidget* const focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    focusOnFilterTimer.SetMode(framework::Timer::Mode::Single);
    return true;
}

void DomainChooser::focusOnFilterTimer_Action() {
    focusOnFilterTimer.SetMode(framework::Timer::Mode::Off);
    filterEdit->SetFocus();
}

bool DomainChooser::_EditClearFilter_Action() {
    // With an empty field there is nothing to rebuild. Otherwise the list is rebuilt without the
    // typing delay, as no more keystrokes are expected.
    if (!filterEdit->StringValue().empty()) {
        filterEdit->SetStringValue("");
        rebuildListDeferred(0);
    }
    return true;
}
