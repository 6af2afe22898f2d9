/*
 * Runs the window of one domain: it builds the controls, loads the domain into the list, saves and
 * reloads it, and remembers the window's geometry. Construction goes through ApplyForm,
 * CreateControls, BindMenuHandlers and Event_Open in that order, because the last works on the
 * controls made before it. Saving, reloading and closing all synchronise through SyncDomain, which
 * leaves the reason of a failure in mSyncFailure for the problem strip and the closing question.
 * Reloads on activation are put off to a timer. Abandon sets mClosed, after which window events no
 * longer reach the handlers here.
 */
#include "editor/DefaultsWin.h"

#include "app/App.h"
#include "bridge/Carbon.h"
#include "bridge/NSSearchField.h"
#include "bridge/UITools.h"
#include "corefoundation/CFPreferences.h"
#include "domains/PrefsID.h"
#include "domains/PrefsRoot.h"
#include "domains/SmartPreferences.h"
#include "editor/SquareButton.h"
#include "editor/WindowGeometry.h"
#include "framework/RuntimeException.h"
#include "framework/ui/Application.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <optional>

// The list's events, passed on to the window's handlers of the same names.
class DefaultsWin::ListEvents final : public DefaultsListBoxOwner {
public:
    explicit ListEvents(DefaultsWin& window) : mWindow(window) {}

    void Change() override { mWindow.lb_Change(); }
    void RowsChanged() override { mWindow.lb_RowsChanged(); }
    void Save(bool rebuild) override { mWindow.lb_Save(rebuild); }
    void SuppressReloads(bool suppress) override { mWindow.lb_SuppressReloads(suppress); }
    void CellLostFocus(std::int64_t row, std::int64_t column) override {
        mWindow.lb_CellLostFocus(row, column);
    }
    void CellGotFocus(std::int64_t row, std::int64_t column) override {
        mWindow.lb_CellGotFocus(row, column);
    }
    bool KeyDown(const std::string& key) override { return mWindow.lb_KeyDown(key); }
    bool CellClick(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y) override {
        return mWindow.lb_CellClick(row, column, x, y);
    }
    std::string GetDomain() override { return mWindow.lb_GetDomain(); }

private:
    DefaultsWin& mWindow;
};

// The filter field's events, passed on likewise.
class DefaultsWin::FilterEvents final : public Cocoa::NSSearchFieldOwner {
public:
    explicit FilterEvents(DefaultsWin& window) : mWindow(window) {}

    void Open() override { mWindow.filterEdit_Open(); }
    void TextChanged(const std::shared_ptr<Cocoa::NSNotification>& /*notification*/) override {
        mWindow.filterEdit_TextChanged();
    }
    void Action() override { mWindow.filterEdit_Action(); }
    void MoveFocus(bool forward) override { mWindow.filterEdit_MoveFocus(forward); }

private:
    DefaultsWin& mWindow;
};

namespace {

constexpr const char* kPrefix = "DefaultsWin";

// Instance 1 uses the bare prefix and later ones add their number: instance 3 gives
// "DefaultsWin-3", so its width is kept under "DefaultsWin-3.Width", apart from the other windows'
// geometry.
std::string PrefixFor(std::int64_t instanceNo) {
    return instanceNo > 1 ? std::string(kPrefix) + "-" + std::to_string(instanceNo)
                          : std::string(kPrefix);
}

// The size hint is used because the bar has no laid-out height yet while the window is being
// constructed. A window without a menu widget counts as 0.
int MenuBarHeight(const QMainWindow& window) {
    const QWidget* const bar = window.menuWidget();
    return bar != nullptr ? bar->sizeHint().height() : 0;
}

// The newest other domain window on screen, where new windows are staggered from.
const DefaultsWin* NewestOther(const DefaultsWin& window) {
    // The first match is returned, so the registry's order decides which window counts as the
    // newest. The window itself is skipped, or it would be staggered from its own position.
    for (QWidget* other : framework::WindowRegistry::Instance().Windows()) {
        const auto* const domainWindow = dynamic_cast<const DefaultsWin*>(other);
        if (domainWindow != nullptr && domainWindow != &window && domainWindow->isVisible()) {
            return domainWindow;
        }
    }
    return nullptr;
}

SmartPreferences& Settings() {
    return App::Instance().Prefs();
}

// Without an application object there is no quit in progress.
bool QuitInProgress() {
    const framework::Application* const app = framework::Application::Instance();
    return app != nullptr && app->Quitting();
}

// The reason as a sentence of its own: "The file … cannot be written: …."
QString AsSentence(const std::string& reason) {
    // Only the first letter and the final stop are touched: "disk full" becomes "Disk full.", and
    // an empty reason stays empty.
    QString sentence = QString::fromStdString(reason);
    if (!sentence.isEmpty()) {
        sentence[0] = sentence[0].toUpper();
        if (!sentence.endsWith(QLatin1Char('.'))) {
            sentence += QLatin1Char('.');
        }
    }
    return sentence;
}

bool RestoresPositions() {
    // Positions are restored unless the setting holds a stored false; an absent or non-Boolean
    // setting counts as true.
    return Settings().BooleanValue(App::kRestoreWindowPositionsKey, true);
}

// Where a window's geometry is taken from when it is stored: its normal place, also while it is
// minimised or maximised.
QRect StoredFrame(const QWidget& window) {
    const bool special = window.isMinimized() || window.isMaximized() || window.isFullScreen();
    const QRect normal = window.normalGeometry();
    // A special state without a valid normal rectangle falls back to the current geometry, so an
    // invalid rectangle is not stored.
    return special && normal.isValid() ? normal : window.geometry();
}

} // namespace

DefaultsWin::DefaultsWin(std::shared_ptr<const PrefsID> id, std::int64_t instanceNo,
                         std::shared_ptr<DomainStore> store)
    : mID(std::move(id)), mStore(std::move(store)), mPrefsPrefix(PrefixFor(instanceNo)),
      mListEvents(std::make_unique<ListEvents>(*this)),
      mFilterEvents(std::make_unique<FilterEvents>(*this)) {
    // The destructor does not run for an object whose constructor throws, so the timers, the
    // control owners and the registry entry are released here before the exception goes on.
    try {
        if (!mID) {
            throw framework::NilObjectException("no domain for a domain window");
        }
        ApplyForm();
        CreateControls();
        BindMenuHandlers();
        Event_Open();
    } catch (...) {
        Abandon();
        throw;
    }
}

DefaultsWin::~DefaultsWin() {
    Abandon();
}

void DefaultsWin::Install() {
    // Registers the factory through which domain windows are made. The raw pointer needs no owner
    // for the normal course: WA_DeleteOnClose, set in ApplyForm, deletes the window after an
    // accepted close.
    ShellWindows::Table().newDefaultsWin = [](const std::shared_ptr<const PrefsID>& id,
                                              std::int64_t instance) -> QWidget* {
        return new DefaultsWin(id, instance);
    };
}

// May run more than once: after a failed construction, at the close and again in the destructor.
// Each step therefore bears repeating, and the controls are tested for null because construction
// can fail before they exist.
void DefaultsWin::Abandon() noexcept {
    mClosed = true;
    mRefusalTimer.stop();
    for (framework::Timer* timer :
         {&focusOnListboxTimer, &focusOnFilterTimer, &activatitionTimer, &filterChangedTimer,
          &rebuildListTimer, &activationReloadTimer}) {
        timer->SetMode(framework::Timer::Mode::Off);
    }
    // The controls outlive the objects that pass their events on: they go with the QWidget.
    if (mLb != nullptr) {
        mLb->SetOwner(nullptr);
    }
    if (mFilterEdit != nullptr) {
        mFilterEdit->SetOwner(nullptr);
    }
    framework::WindowRegistry::Instance().Remove(this);
}

void DefaultsWin::ApplyForm() {
    setObjectName(QStringLiteral("DefaultsWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    // The size limits are meant for the content alone, while the widget's height includes the menu
    // bar. With a bar of 25, the minimum height becomes kMinHeight + 25.
    const int bar = MenuBarHeight(*this);
    setMinimumSize(kMinWidth, kMinHeight + bar);
    setMaximumSize(kMaxSide, kMaxSide + bar);
    // Staggered from the newest domain window, on its screen.
    const DefaultsWin* const newest = NewestOther(*this);
    QScreen* const screen = newest != nullptr ? newest->screen() : QGuiApplication::primaryScreen();
    const QSize size(kWidth, kHeight + bar);
    // Without a screen the area is a rectangle of the window's own size at the origin, so the
    // placement still has something to work with.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), size);
    const QPoint place = WindowGeometry::StaggeredPosition(
        area, newest != nullptr ? std::optional(newest->geometry().topLeft()) : std::nullopt, size);
    setGeometry(QRect(place, size));
}

void DefaultsWin::CreateControls() {
    mContent = new QWidget(this);
    setCentralWidget(mContent);

    auto* const removeBut = new SquareButton(SquareButton::Glyph::Remove, mContent);
    removeBut->setObjectName(QStringLiteral("removeBut"));
    removeBut->setToolTip(QStringLiteral("Remove"));
    mRemoveBut = removeBut;
    // Qt does not support exceptions leaving a slot, so the click handlers are wrapped instead of
    // being connected directly.
    connect(mRemoveBut, &QAbstractButton::clicked, this,
            framework::Guarded([this](bool) { doRemove(); }));

    auto* const addBut = new SquareButton(SquareButton::Glyph::Add, mContent);
    addBut->setObjectName(QStringLiteral("addBut"));
    addBut->setToolTip(QStringLiteral("Add"));
    mAddBut = addBut;
    connect(mAddBut, &QAbstractButton::clicked, this,
            framework::Guarded([this](bool) { doAdd(); }));

    mLb = new DefaultsListBox(mContent);
    mLb->setObjectName(QStringLiteral("lb"));
    mLb->SetOwner(mListEvents.get());
    // Starting widths only: Event_Open uses the actual widths of the first two columns as defaults
    // and then sets the stored ones.
    mLb->SetColumnWidths("250,100,*");
    mLb->SetHasHeading(true);
    mLb->setFocusPolicy(Qt::StrongFocus);

    mFilterEdit = new Cocoa::NSSearchField(mContent, mFilterEvents.get());
    mFilterEdit->setObjectName(QStringLiteral("filterEdit"));

    // Where the domain's file cannot be saved, the strip left of the filter field says why.
    mProblemTxt = new QLabel(mContent);
    mProblemTxt->setObjectName(QStringLiteral("problemTxt"));
    mProblemTxt->setTextFormat(Qt::PlainText);
    mProblemTxt->hide();

    // A refusal's reason covers the strip for a few seconds.
    mRefusalTxt = new QLabel(mContent);
    mRefusalTxt->setObjectName(QStringLiteral("refusalTxt"));
    mRefusalTxt->setTextFormat(Qt::PlainText);
    mRefusalTxt->setAutoFillBackground(true);
    mRefusalTxt->hide();
    mRefusalTimer.setSingleShot(true);
    connect(&mRefusalTimer, &QTimer::timeout, this, [this] { HideRefusal(); });

    focusOnListboxTimer.SetAction([this] { focusOnListboxTimer_Action(); });
    focusOnFilterTimer.SetAction([this] { focusOnFilterTimer_Action(); });
    activatitionTimer.SetAction([this] { activatitionTimer_Action(); });
    filterChangedTimer.SetAction([this] { filterChangedTimer_Action(); });
    rebuildListTimer.SetAction([this] { rebuildListTimer_Action(); });
    activationReloadTimer.SetAction([this] { activationReload(); });
    // With period 0 a timer fires on the next pass of the event loop once its mode is Single. Only
    // activationReloadTimer gets another period here, while it waits for a busy moment to pass.
    for (framework::Timer* timer :
         {&focusOnListboxTimer, &focusOnFilterTimer, &activatitionTimer, &filterChangedTimer,
          &rebuildListTimer, &activationReloadTimer}) {
        timer->SetPeriod(0);
    }

    PlaceControls();
    setTabOrder(mLb, mFilterEdit);
    // The field makes its native control once it is in place, and raises its Open.
    mFilterEdit->Open();
}

// For a content area of 600 by 400 the field starts at 600 - 20 - 153 = 427, the buttons at 400 -
// 22 = 378, and the list is 400 - 35 - 20 = 345 high. The list thus ends at 380, two pixels into
// the buttons' row. The texts get 427 - 32 = 395 in width. The lower bound of 0 keeps a small
// window from giving negative sizes.
void DefaultsWin::PlaceControls() {
    const QSize content = ContentSize();
    const int width = content.width();
    const int height = content.height();
    constexpr int kButtonsBelow = 22;
    constexpr int kListTop = 35;
    constexpr int kFieldWidth = 153;
    constexpr int kFieldRightGap = 20;
    const int fieldLeft = width - kFieldRightGap - kFieldWidth;
    mRemoveBut->move(16, height - kButtonsBelow);
    mAddBut->move(0, height - kButtonsBelow);
    mLb->setGeometry(0, kListTop, width, std::max(0, height - kListTop - (kButtonsBelow - 2)));
    mFilterEdit->setGeometry(fieldLeft, 7, kFieldWidth, 22);
    mProblemTxt->setGeometry(16, 7, std::max(0, fieldLeft - 32), 22);
    mRefusalTxt->setGeometry(mProblemTxt->geometry());
    ElideProblem();
}

// Always shortens from the full texts in mProblemText and mRefusalText, not from what the labels
// show, so a window made wider shows the lost words again.
void DefaultsWin::ElideProblem() {
    mProblemTxt->setText(
        mProblemTxt->fontMetrics().elidedText(mProblemText, Qt::ElideRight, mProblemTxt->width()));
    mRefusalTxt->setText(
        mRefusalTxt->fontMetrics().elidedText(mRefusalText, Qt::ElideRight, mRefusalTxt->width()));
}

void DefaultsWin::ShowRefusal(const QString& reason) {
    if (mClosed || reason.isEmpty()) {
        return;
    }
    // One line: a reason may quote a key or value holding line breaks.
    mRefusalText = reason.simplified();
    mRefusalTxt->setToolTip(mRefusalText);
    ElideProblem();
    // Both labels have the same geometry, so the refusal must be raised to cover the problem text.
    // Another refusal replaces the text, and starting the running timer again gives it the full
    // time.
    mRefusalTxt->raise();
    mRefusalTxt->show();
    mRefusalTimer.start(kRefusalMilliseconds);
}

// The stored text is cleared along with the label, or the next ElideProblem would fill the label
// again. A problem text underneath was never hidden, so it simply comes back into view.
void DefaultsWin::HideRefusal() {
    mRefusalTimer.stop();
    mRefusalText.clear();
    mRefusalTxt->clear();
    mRefusalTxt->setToolTip(QString());
    mRefusalTxt->hide();
}

void DefaultsWin::BindMenuHandlers() {
    framework::MenuLayer& menus = framework::MenuLayer::Instance();
    menus.BindWindow(this, "FileClose", [this] { return _FileClose_Action(); });
    menus.BindWindow(this, "FileSync", [this] { return _FileSync_Action(); });
    menus.BindWindow(this, "EditFilter", [this] { return _EditFilter_Action(); });
    menus.BindWindow(this, "EditClearFilter", [this] { return _EditClearFilter_Action(); });
    menus.BindWindow(this, "EditUndo", [this] { return _EditUndo_Action(); });
    menus.BindWindow(this, "EditRedo", [this] { return _EditRedo_Action(); });
}

// The height stored in the settings is this one, without the menu bar; SetContentSize adds the bar
// back.
QSize DefaultsWin::ContentSize() const {
    return QSize(width(), height() - MenuBarHeight(*this));
}

void DefaultsWin::SetContentSize(const QSize& size) {
    setGeometry(
        QRect(geometry().topLeft(), QSize(size.width(), size.height() + MenuBarHeight(*this))));
    // Placed explicitly because Qt holds back the resize event of a hidden window until it is
    // shown, and Event_Open sizes the window before that.
    PlaceControls();
}

void DefaultsWin::Event_Open() {
    App::Instance().AddToRecentItems(mID);
    setWindowTitle(QString::fromStdString(mID->Title()));
    if (Carbon::SystemVersionAsInt() >= 110000) {
        setGeometry(geometry().translated(0, 10));
    }
    const framework::FolderItem file = mID->FolderItem();
    if (file.Exists()) {
        UITools::DocumentFile(this, file);
    }
    // Comes before the column widths, the header and rebuildList, all of which work on the list
    // that receives the domain here.
    mLb->SetBundleID(*mID, mStore);

    SmartPreferences& prefs = Settings();
    mLb->SetWidthExpression(
        0, std::to_string(WindowGeometry::ReadPoints(prefs, kCol0WidthKey, mLb->WidthActual(0))));
    mLb->SetWidthExpression(
        1, std::to_string(WindowGeometry::ReadPoints(prefs, kCol1WidthKey, mLb->WidthActual(1))));

    const std::string& prefix = prefsPrefix();
    const QSize current = ContentSize();
    const int width = WindowGeometry::ReadPoints(prefs, prefix + ".Width", current.width());
    const int height = WindowGeometry::ReadPoints(prefs, prefix + ".Height", current.height());
    // Stored sizes are not taken on trust: a width below kMinWidth comes out as kMinWidth, and one
    // above kMaxSide as kMaxSide.
    SetContentSize(WindowGeometry::Clamped(QSize(width, height), QSize(kMinWidth, kMinHeight),
                                           QSize(kMaxSide, kMaxSide)));
    if (RestoresPositions()) {
        const int top = WindowGeometry::ReadPoints(prefs, prefix + ".Top", geometry().y());
        const int left = WindowGeometry::ReadPoints(prefs, prefix + ".Left", geometry().x());
        setGeometry(QRect(QPoint(left, top), geometry().size()));
        // A stored position may lie on a screen that is no longer connected, so the window is
        // fitted to the present screens before the controls are placed for its final size.
        UITools::ConstrainToScreen(this);
        PlaceControls();
    }

    mLb->PressHeader(0);
    rebuildList();
    // The focus waits for the event loop, since the constructor is still running and the window is
    // not yet shown.
    focusOnListboxTimer.SetMode(framework::Timer::Mode::Single);
}

// The window's handlers run first and the base class then gets every event, also after the close.
// The mClosed test matters because Qt can still deliver events to a closed window until it is
// deleted.
bool DefaultsWin::event(QEvent* event) {
    if (!mClosed) {
        if (event->type() == QEvent::WindowActivate) {
            framework::Guard([this] { Event_Activate(); });
        } else if (event->type() == QEvent::WindowDeactivate) {
            framework::Guard([this] { Event_Deactivate(); });
        } else if (event->type() == QEvent::Resize) {
            PlaceControls();
            framework::Guard([this] { Event_Resizing(); });
        }
    }
    return DocumentWindow::event(event);
}

void DefaultsWin::changeEvent(QEvent* event) {
    DocumentWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || mClosed) {
        return;
    }
    const auto* const change = static_cast<QWindowStateChangeEvent*>(event);
    // Only leaving the minimised state counts as a restore; going from maximised to normal, for
    // instance, is left to the resize event.
    if (change->oldState().testFlag(Qt::WindowMinimized) && !isMinimized()) {
        framework::Guard([this] { Event_Restore(); });
    }
}

void DefaultsWin::Event_Activate() {
    // The state is 0 while inactive, 1 while an activation's reload is waiting, and 2 once
    // activationReload has finished with it.
    mActivatitionState = 1;
    // The reload waits for the next pass of the event loop: the code that caused the activation
    // (a modal window closing, say) may still be working with the list's rows.
    activationReloadTimer.SetMode(framework::Timer::Mode::Off);
    // An earlier wait may have left the period at kBusyRetryMilliseconds, so it is set back for a
    // new activation.
    activationReloadTimer.SetPeriod(0);
    activationReloadTimer.SetMode(framework::Timer::Mode::Single);
}

// A guard depth of 1 is not counted as busy, which leaves room for a guarded call around the
// timer's own action. A greater depth means that the reload would run inside another guarded
// handler and could change rows under it.
bool DefaultsWin::BusyElsewhere() {
    return QApplication::activeModalWidget() != nullptr || framework::GuardDepth() > 1;
}

void DefaultsWin::activationReload() {
    // A deactivation (state 0) or a finished reload (state 2) makes a late shot pointless. A busy
    // retry leaves the state at 1, so the check lets the next shot through.
    if (mActivatitionState != 1 || mClosed) {
        return;
    }
    if (BusyElsewhere()) {
        activationReloadTimer.SetPeriod(kBusyRetryMilliseconds);
        activationReloadTimer.SetMode(framework::Timer::Mode::Single);
        return;
    }
    // Suppression skips the reload only; the state still moves to 2 and activatitionTimer still
    // runs.
    if (!mSuppressActivateEvent) {
        Reload();
    }
    mActivatitionState = 2;
    activatitionTimer.SetMode(framework::Timer::Mode::Single);
}

// Stopping both timers means that a window left before its reload came due is not reloaded in the
// background.
void DefaultsWin::Event_Deactivate() {
    mActivatitionState = 0;
    activatitionTimer.SetMode(framework::Timer::Mode::Off);
    activationReloadTimer.SetMode(framework::Timer::Mode::Off);
}

void DefaultsWin::closeEvent(QCloseEvent* event) {
    if (!mClosed) {
        // Save stays quiet about failures while this is set. The rollback puts the old value back
        // on every way out, so after a refused close later saves report failures again.
        const QScopedValueRollback<bool> closing(mClosing, true);
        // A quit has asked already, before it closed any window.
        if (!QuitInProgress() &&
            !framework::GuardOr(true, [this] { return SaveBeforeClosing(Closing::Window); })) {
            event->ignore();
            return;
        }
        // The order matters: Event_Close still reads the domain and the column widths from the
        // list, so the list closes only afterwards, and Abandon detaches the owners last.
        framework::Guard([this] { Event_Close(); });
        mLb->Close();
        Abandon();
    }
    event->accept();
}

// When asking is not allowed, the session-end path writes an unsaved change to the system log and
// lets the window go, so this call cannot hold up the end of the session.
bool DefaultsWin::SaveBeforeQuit(bool mayAsk) {
    return SaveBeforeClosing(mayAsk ? Closing::Quit : Closing::SessionEnd);
}

// True means that the window may go. Without a domain, or after the close, there is nothing to
// save.
bool DefaultsWin::SaveBeforeClosing(Closing closing) {
    const std::shared_ptr<PrefsRoot> root = Root();
    if (mClosed || !root) {
        return true;
    }
    // Set before the cell is committed, because a commit can lead to Save, whose message would
    // come on top of the question below. Called from closeEvent, the rollback returns to true, not
    // false.
    const QScopedValueRollback<bool> closingNow(mClosing, true);
    if (mLb->CellEditorOpen()) {
        // Text typed into a cell is committed as a click elsewhere would, never dropped.
        mLb->ClearFocus();
    }
    // Tested after the commit, which may have changed the domain. An unchanged domain is not
    // synchronised at all, and a failed SyncDomain leaves in mSyncFailure the reason used below.
    if (!root->Dirty() || SyncDomain()) {
        return true;
    }
    const QString title = QString::fromStdString(mID->Title());
    if (closing == Closing::SessionEnd) {
        framework::Services::SystemLog(QStringLiteral("Changes to “%1” not saved as the session "
                                                      "ended: %2")
                                           .arg(title, QString::fromStdString(mSyncFailure)));
        return true;
    }
    // The question stands over this window, in front, so the user sees which domain it means.
    framework::WindowRegistry::BringForward(*this);
    return framework::Services::Ask(UnsavedChangesQuestion(title, mSyncFailure, closing), this);
}

// The commit comes before the synchronisation so that the typed text is written with the rest, and
// the domain is closed after both. The geometry is stored even when no domain is loaded.
void DefaultsWin::Event_Close() {
    const std::shared_ptr<PrefsRoot> root = Root();
    if (root && mLb->CellEditorOpen()) {
        // Committed, as SaveBeforeClosing does, for a close that did not pass there.
        mLb->ClearFocus();
    }
    if (root) {
        // Everything was synchronised when it was made; what could not be, the user chose to
        // leave (or the session ended): one more try, without a word.
        if (root->Dirty()) {
            SyncDomain();
        }
        root->Close();
    }
    StoreGeometry();
}

framework::Question DefaultsWin::UnsavedChangesQuestion(const QString& title,
                                                        const std::string& reason,
                                                        Closing closing) {
    // Everything but the close of a single window gets the quit wording. SaveBeforeClosing returns
    // before asking when the session ends, so from there only Window and Quit arrive.
    const bool quit = closing != Closing::Window;
    framework::Question question;
    question.text = QStringLiteral("The changes to “%1” could not be saved.").arg(title);
    question.details =
        AsSentence(reason) + QStringLiteral("\n\n") +
        (quit ? QStringLiteral("If you quit anyway, these changes are lost. If you don't quit, the "
                               "window keeps them")
              : QStringLiteral("If you close the window anyway, these changes are lost. If you "
                               "don't close it, the window keeps them")) +
        QStringLiteral(" and writes them with the next Sync (Ctrl+S) or activation once the file "
                       "can be written.");
    question.keep = quit ? QStringLiteral("Don't Quit") : QStringLiteral("Don't Close");
    question.proceed = quit ? QStringLiteral("Quit Anyway") : QStringLiteral("Close Anyway");
    return question;
}

void DefaultsWin::StoreGeometry() {
    SmartPreferences& prefs = Settings();
    // The column widths have no instance prefix: all domain windows share them, and the last one
    // closed decides.
    prefs.SetValue(kCol0WidthKey, mLb->WidthActual(0));
    prefs.SetValue(kCol1WidthKey, mLb->WidthActual(1));
    const std::string& prefix = prefsPrefix();
    const QRect frame = StoredFrame(*this);
    const int bar = MenuBarHeight(*this);
    prefs.SetValue(prefix + ".Width", static_cast<std::int64_t>(frame.width()));
    // The bar is taken off because SetContentSize adds it when the window opens: 625 with a bar of
    // 25 is stored as 600 and restored as 625. Otherwise each opening would add another bar.
    prefs.SetValue(prefix + ".Height", static_cast<std::int64_t>(frame.height() - bar));
    // With restoring switched off, positions stored earlier stay untouched and are used again once
    // it is switched on.
    if (RestoresPositions()) {
        prefs.SetValue(prefix + ".Top", static_cast<std::int64_t>(frame.y()));
        prefs.SetValue(prefix + ".Left", static_cast<std::int64_t>(frame.x()));
    }
}

void DefaultsWin::Event_Resizing() {
    if (Root()) {
        mLb->UpdateTotalWidth();
    }
}

void DefaultsWin::Event_Restore() {
    Event_Resizing();
}

// Null until CreateControls has made the list, and whenever the list has no domain, so callers
// test the result or rely on SyncDomain having raised.
std::shared_ptr<PrefsRoot> DefaultsWin::Root() const {
    return mLb != nullptr ? mLb->RootDict() : nullptr;
}

void DefaultsWin::Save(bool rebuild) {
    // While the window closes or the program quits, the question that follows tells of a failure.
    if (!SyncDomain() && !mClosing && !QuitInProgress()) {
        framework::Services::Beep();
        framework::Services::MessageBox(QString::fromUtf8(kSaveFailedMessage), this);
    }
    // The rows are rebuilt even after a failed synchronisation, since the change remains in the
    // loaded domain. The rebuild is deferred because the list raises this event itself and may
    // still be using its rows.
    if (rebuild) {
        rebuildListDeferred(0);
    }
}

void DefaultsWin::Reload() {
    // Read before SyncDomain, which shows or hides the strip. It keeps the beep to the first
    // failure, so a file that stays unwritable does not beep at every activation. isHidden tells
    // the label's own state, even while the window is not visible.
    const bool knownProblem = !mProblemTxt->isHidden();
    if (!SyncDomain() && !knownProblem) {
        framework::Services::Beep();
    }
    // Rows built from an unchanged domain would come out as they are; only a change rebuilds.
    if (Root()->ReloadIfChanged()) {
        const framework::StoppableOperation operation;
        rebuildList();
    }
}

bool DefaultsWin::SyncDomain() {
    const std::shared_ptr<PrefsRoot> root = Root();
    if (!root) {
        throw framework::NilObjectException("no domain loaded");
    }
    const bool synchronised = root->Sync();
    mSyncFailure =
        synchronised ? std::string()
                     : CoreFoundation::CFPreferences::SyncFailure(root->BundleID(), root->IsHost());
    // An empty reason means success to ShowProblem, which would hide the strip, so a failure
    // without a reason gets a general one.
    if (!synchronised && mSyncFailure.empty()) {
        mSyncFailure = "the domain could not be synchronised with its file";
    }
    ShowProblem(mSyncFailure);
    return synchronised;
}

void DefaultsWin::ShowProblem(const std::string& reason) {
    if (reason.empty()) {
        mProblemTxt->hide();
        mProblemTxt->clear();
        // Cleared too, so that a later ElideProblem does not bring the old text back into the
        // hidden label.
        mProblemText.clear();
        return;
    }
    const QString text = QStringLiteral("Not saved: ") + QString::fromStdString(reason);
    mProblemTxt->setToolTip(text);
    // The strip names the file by its name; the tip has the whole path.
    mProblemText = text;
    // With a path of "/a/b", "/a/b/c.plist" is shown as "c.plist". An empty path is left out
    // because the search text would be a lone "/", and every slash in the reason would vanish.
    if (!mID->Path().empty()) {
        mProblemText.replace(QString::fromStdString(mID->Path() + "/"), QString());
    }
    ElideProblem();
    QPalette palette = mProblemTxt->palette();
    // Lightness runs from 0 to 255: a background below 128 gets the lighter red and any other the
    // darker one. It is worked out at each failure, so a changed colour scheme is taken up then.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::WindowText,
                     dark ? QColor(0xff, 0x7b, 0x72) : QColor(0xc0, 0x1c, 0x1c));
    mProblemTxt->setPalette(palette);
    mProblemTxt->show();
}
