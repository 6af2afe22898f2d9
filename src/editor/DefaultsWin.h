#pragma once
// The document window of one preference domain: the value list `lb` with the domain's keys, types
// and values, the filter field `filterEdit`, and the add and remove buttons below the list.
//
// App::HandleOpenID creates it (hidden) through the shell's window table and shows it. Opening
// reads the domain and the window's geometry; every activation re-reads the domain, one pass of
// the event loop later and never while a modal window is up or another handler is still running,
// so nothing rebuilds the list under code that is using its rows. Every change the list writes is
// synchronised at once (Save). A change that could not be written stays in memory, shown by the
// problem strip, and is written by the next Sync or activation; closing the window or quitting
// asks first whether to drop it (at the end of a session nothing asks: the log says what was
// lost). Closing empties the loaded domain and stores the geometry.
//
// Geometry: Width and Height are the content below the window's menu bar (606 × 408 for a new
// window), Top and Left the global position of the window's client area, as QWidget::geometry
// gives them. The settings keys are "DefaultsWin.*" for the first window and "DefaultsWin-N.*"
// for the N-th one open at once; the two column widths are shared by all windows.
//
// The command handlers and the timers' actions are in DefaultsWinCommands.cpp.

#include "app/ShellWindows.h"
#include "domains/DomainStore.h"
#include "framework/ui/Application.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/Services.h"
#include "framework/ui/Timer.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class DefaultsListBox;
class PrefsID;
class PrefsRoot;
class QAbstractButton;
class QLabel;
namespace Cocoa {
class NSSearchField;
}

class DefaultsWin : public framework::DocumentWindow,
                    public DomainWindow,
                    public framework::VisualBellWindow,
                    public framework::UnsavedChangesWindow {
    Q_OBJECT
public:
    // The form's content size, and its limits.
    static constexpr int kWidth = 606;
    static constexpr int kHeight = 408;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 100;
    static constexpr int kMaxSide = 32000;
    // How long the filter waits for typing to stop before it filters.
    static constexpr int kFilterPauseMilliseconds = 200;

    static constexpr const char* kCol0WidthKey = "DefaultsWin.Col0.Width";
    static constexpr const char* kCol1WidthKey = "DefaultsWin.Col1.Width";
    static constexpr const char* kSaveFailedMessage = "Save failed somehow";
    // Before a modal window closes (or a handler that waits for one returns), a pending reload
    // looks again this much later.
    static constexpr int kBusyRetryMilliseconds = 50;
    // How long the strip shows why a request was refused.
    static constexpr int kRefusalMilliseconds = 4000;

    // A hidden window on the domain; instanceNo is 1 + the number of domain windows open. The
    // store is the preferences store unless a test gives another. Throws when opening fails; no
    // part of the window remains then.
    DefaultsWin(std::shared_ptr<const PrefsID> id, std::int64_t instanceNo,
                std::shared_ptr<DomainStore> store = DomainStore::System());
    ~DefaultsWin() override;

    // Makes App::HandleOpenID open domains in these windows.
    static void Install();

    std::shared_ptr<const PrefsID> ID() const override { return mID; }

    // The controls, by their names on the form.
    DefaultsListBox* lb() const { return mLb; }
    Cocoa::NSSearchField* filterEdit() const { return mFilterEdit; }
    QAbstractButton* addBut() const { return mAddBut; }
    QAbstractButton* removeBut() const { return mRemoveBut; }
    // Says why the domain's file cannot be saved; hidden while it can.
    QLabel* problemTxt() const { return mProblemTxt; }
    // Shows why a request was refused, for a few seconds, over the problem strip; hidden else.
    QLabel* refusalTxt() const { return mRefusalTxt; }
    void ShowRefusal(const QString& reason) override;
    // Commits an open cell edit and synchronises what waits; when that fails, asks whether to quit
    // all the same (never with mayAsk false: the session ends, and the log says what was lost).
    bool SaveBeforeQuit(bool mayAsk) override;

    // 0 inactive, 1 activating (the reload pending), 2 activated, 3 settled: clicks in the list
    // count from 3 on.
    std::int64_t ActivationState() const { return mActivatitionState; }
    const std::string& FilterText() const { return mFilterText; }
    // How many times the list was brought up to date with the domain: rebuilt, or the rows of the
    // entries a change touched made again.
    std::int64_t Rebuilds() const { return mRebuilds; }
    const std::string& prefsPrefix() const { return mPrefsPrefix; }
    // The size of the content below the menu bar.
    QSize ContentSize() const;

    // Menu handlers; each answers true.
    bool _FileClose_Action();
    bool _FileSync_Action();
    bool _EditFilter_Action();
    bool _EditClearFilter_Action();
    // The list's own Undo and Redo, for when the command reaches the window first (the list
    // binds them too while it has the focus); either way one step is undone or redone.
    bool _EditUndo_Action();
    bool _EditRedo_Action();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class ListEvents;
    class FilterEvents;
    friend class ListEvents;
    friend class FilterEvents;

    // The form: window properties, then the controls in their order.
    void ApplyForm();
    void CreateControls();
    void PlaceControls();
    void BindMenuHandlers();
    // Undoes what construction did, so that a window whose opening failed leaves nothing behind.
    void Abandon() noexcept;

    void Event_Open();
    void Event_Activate();
    void Event_Deactivate();
    void Event_Close();
    void Event_Resizing();
    void Event_Restore();

    enum class Closing { Window, Quit, SessionEnd };
    // True when the window may go: nothing unsaved, the save now succeeded, or the user chose to
    // drop the changes.
    bool SaveBeforeClosing(Closing closing);
    static framework::Question UnsavedChangesQuestion(const QString& title,
                                                      const std::string& reason, Closing closing);

    std::shared_ptr<PrefsRoot> Root() const;
    void Save(bool rebuild);
    void Reload();
    // Synchronises the domain and shows or hides the problem notice; answers success. A failure's
    // reason stays in mSyncFailure.
    bool SyncDomain();
    void ShowProblem(const std::string& reason);
    void ElideProblem();
    void HideRefusal();
    // The deferred part of the activation: the reload and the move to state 2.
    void activationReload();
    static bool BusyElsewhere();

    void SetContentSize(const QSize& size);
    void StoreGeometry();

    // DefaultsWinCommands.cpp.
    void updateButtonState();
    void rebuildList();
    void filterChanged();
    void rebuildListDeferred(int period);
    void doAdd();
    void doRemove();

    void lb_Change();
    void lb_RowsChanged();
    void lb_Save(bool rebuild);
    void lb_SuppressReloads(bool suppress);
    void lb_CellLostFocus(std::int64_t row, std::int64_t column);
    void lb_CellGotFocus(std::int64_t row, std::int64_t column);
    bool lb_KeyDown(const std::string& key);
    bool lb_CellClick(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y);
    std::string lb_GetDomain();

    void filterEdit_Open();
    void filterEdit_TextChanged();
    void filterEdit_Action();
    void filterEdit_MoveFocus(bool forward);

    void focusOnListboxTimer_Action();
    void focusOnFilterTimer_Action();
    void activatitionTimer_Action();
    void filterChangedTimer_Action();
    void rebuildListTimer_Action();

    const std::shared_ptr<const PrefsID> mID;
    const std::shared_ptr<DomainStore> mStore;
    bool mSuppressActivateEvent = false;
    std::string mFilterText;
    std::int64_t mActivatitionState = 0;
    const std::string mPrefsPrefix;
    bool mClosed = false;
    // While the window closes (or asks whether to): a failed Save says nothing, the closing does.
    bool mClosing = false;
    std::string mSyncFailure;
    std::int64_t mRebuilds = 0;

    std::unique_ptr<ListEvents> mListEvents;
    std::unique_ptr<FilterEvents> mFilterEvents;
    QWidget* mContent = nullptr;
    QAbstractButton* mRemoveBut = nullptr;
    QAbstractButton* mAddBut = nullptr;
    DefaultsListBox* mLb = nullptr;
    Cocoa::NSSearchField* mFilterEdit = nullptr;
    QLabel* mProblemTxt = nullptr;
    QString mProblemText;
    QLabel* mRefusalTxt = nullptr;
    QString mRefusalText;
    QTimer mRefusalTimer;

    framework::Timer focusOnListboxTimer;
    framework::Timer focusOnFilterTimer;
    framework::Timer activatitionTimer;
    framework::Timer filterChangedTimer;
    framework::Timer rebuildListTimer;
    // Runs the reload that an activation asks for.
    framework::Timer activationReloadTimer;
};
