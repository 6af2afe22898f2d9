#pragma once
// The framework's application object. The program derives its own class and handles the events
// it needs by overriding the Event_ methods; the framework raises them from Qt (start-up,
// documents, activation, quit, unhandled exceptions, the enabling pass), each inside the guard.
//
// Run raises Event_Open, then Event_NewDocument (no documents) or Event_OpenDocument once per
// document, and enters the event loop. Quit asks Event_CancelClose, closes every window front to
// back, raises Event_Close and leaves the loop.

#include "framework/RuntimeException.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>

namespace framework {

class FolderItem;
class MenuBar;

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
    // The quit sequence; answers false when a window or Event_CancelClose refused.
    bool Quit();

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
    void OnApplicationStateChanged(Qt::ApplicationState state);
    Qt::ApplicationState lastState_ = Qt::ApplicationInactive;
    bool quitting_ = false;
};

} // namespace framework
