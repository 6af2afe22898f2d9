#pragma once
// The framework's application object. The program derives its own class and handles the events
// it needs by overriding the Event_ methods; the framework raises them from Qt (start-up,
// documents, activation, quit, unhandled exceptions, the enabling pass), each inside the guard.
//
// Run raises Event_Open, then Event_NewDocument (no documents) or Event_OpenDocument once per
// document, and enters the event loop. Quit asks Event_CancelClose, then every window that may
// hold unsaved changes (UnsavedChangesWindow) to save them, closes every window front to back,
// raises Event_Close and leaves the loop. EndSession does the same when the session ends (a
// termination signal): nothing asks the user then, and no message box waits for an answer.

#include "framework/RuntimeException.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>

namespace framework {

class FolderItem;
class MenuBar;

// A window that may hold changes that are not saved yet. Before quitting closes any window, each
// such window is asked to save them, so that a window kept open keeps every other window open too.
class UnsavedChangesWindow {
public:
    // True when the quit may go on: nothing waits, the save succeeded, or the user chose to quit
    // without it. With mayAsk false (the session is ending) it asks nothing and answers true.
    virtual bool SaveBeforeQuit(bool mayAsk) = 0;

protected:
    ~UnsavedChangesWindow() = default;
};

class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object; nullptr while none exists.
    static Application* Instance();

    // Installs the menu bar (not owned) for menus, shortcuts and lookups by name.
    void SetMenuBar(MenuBar* bar);
    MenuBar* InstalledMenuBar() const;
    // Binds an application-level menu handler to the item of that name.
    void AddMenuHandler(std::string itemName, std::function<bool()> handler);

    // Start-up events, then the event loop; answers the loop's exit code.
    int Run(const QStringList& documents = {});
    // Raises the start-up events without entering the loop.
    void Start(const QStringList& documents);
    // The quit sequence; answers false when Event_CancelClose, a window with unsaved changes or a
    // window's close refused. A quit already under way answers true.
    bool Quit();
    // The session is ending (why: "SIGTERM", say): the quit sequence, asking nothing. A modal
    // window that is up is cancelled first, and the quit waits until the code that opened it has
    // taken the answer. Later calls do nothing; a quit under way finishes without asking.
    void EndSession(const QString& why);
    // From the start of the quit sequence until it is refused (or the program ends).
    bool Quitting() const { return quitting_; }
    // From EndSession on: nothing may wait for the user any more.
    bool SessionEnding() const { return sessionEnding_; }

    // Events. Each runs inside the guard; the defaults do nothing.
    virtual void Event_Open() {}
    virtual void Event_NewDocument() {}
    virtual void Event_OpenDocument(const FolderItem& /*item*/) {}
    virtual void Event_Activate() {}
    virtual void Event_Deactivate() {}
    // True cancels quitting.
    virtual bool Event_CancelClose() { return false; }
    virtual void Event_Close() {}
    // True when the exception has been dealt with; false lets the framework log it.
    virtual bool Event_UnhandledException(const RuntimeException& /*error*/) { return false; }
    virtual void Event_EnableMenuItems() {}
    // No window of the program is visible any more (there is no menu bar without one on
    // Linux): after start-up, or when the last visible window went away. The default quits.
    virtual void Event_NoVisibleWindow();

private:
    // Quit's steps up to leaving the loop; false when one refused.
    bool QuitSequence();
    bool UnsavedChangesAllowQuit();
    // EndSession's quit, once no modal window and no handler's own loop stands in the way (or
    // when waiting has lasted too long).
    void FinishSession();
    // Runs FinishSession again a moment later; false when it has been tried long enough.
    bool RetrySessionEnd();
    void OnApplicationStateChanged(Qt::ApplicationState state);
    Qt::ApplicationState lastState_ = Qt::ApplicationInactive;
    bool quitting_ = false;
    bool sessionEnding_ = false;
    int sessionEndAttempts_ = 0;
};

} // namespace framework
