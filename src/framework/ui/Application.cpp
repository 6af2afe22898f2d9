#include "framework/ui/Application.h"

#include "framework/FolderItem.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace framework {

namespace {

Application* gInstance = nullptr;

// How long a session's end waits for a modal window or a handler's loop to finish, at most.
constexpr int kSessionEndRetryMilliseconds = 20;
constexpr int kSessionEndAttempts = 100;

} // namespace

Application::Application() {
    gInstance = this;
    MenuLayer::Instance().SetApplicationEnabler([this] { Event_EnableMenuItems(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lastState_ = QGuiApplication::applicationState();
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                &Application::OnApplicationStateChanged);
        connect(gui, &QGuiApplication::lastWindowClosed, this, Guarded([this] {
                    if (!quitting_ && !WindowRegistry::Instance().AnyVisible()) {
                        Event_NoVisibleWindow();
                    }
                }));
    }
}

Application::~Application() {
    MenuLayer::Instance().ClearApplicationBindings();
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

Application* Application::Instance() {
    return gInstance;
}

void Application::SetMenuBar(MenuBar* bar) {
    MenuLayer::Instance().Install(bar);
}

MenuBar* Application::InstalledMenuBar() const {
    return MenuLayer::Instance().Bar();
}

void Application::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
    MenuLayer::Instance().BindApplication(std::move(itemName), std::move(handler));
}

void Application::Start(const QStringList& documents) {
    Guard([this] { Event_Open(); });
    if (documents.isEmpty()) {
        Guard([this] { Event_NewDocument(); });
    }
    for (const QString& document : documents) {
        Guard([&] { Event_OpenDocument(FolderItem(document.toStdString())); });
    }
}

int Application::Run(const QStringList& documents) {
    Start(documents);
    if (!WindowRegistry::Instance().AnyVisible()) {
        Guard([this] { Event_NoVisibleWindow(); });
        if (quitting_) {
            return 0;
        }
    }
    return QApplication::exec();
}

bool Application::Quit() {
    if (quitting_) {
        return true;
    }
    // Set before the edits are committed: what fails from here on is reported by the quit.
    quitting_ = true;
    if (!QuitSequence()) {
        quitting_ = false;
        if (sessionEnding_) {
            // The session ends all the same: try again in a moment.
            RetrySessionEnd();
        }
        return false;
    }
    return true;
}

bool Application::QuitSequence() {
    if (GuardOr(false, [this] { return Event_CancelClose(); }) || !UnsavedChangesAllowQuit()) {
        return false;
    }
    // What the edits committed above had to say, before the windows it speaks of close.
    HeldMessages::ShowWaiting();
    for (QWidget* window : WindowRegistry::Instance().Windows()) {
        const QPointer<QWidget> alive(window);
        if (alive && !alive->close()) {
            return false;
        }
    }
    Guard([this] { Event_Close(); });
    QCoreApplication::quit();
    return true;
}

bool Application::UnsavedChangesAllowQuit() {
    for (QWidget* window : WindowRegistry::Instance().Windows()) {
        const QPointer<QWidget> alive(window);
        auto* const unsaved = dynamic_cast<UnsavedChangesWindow*>(window);
        if (!alive || unsaved == nullptr) {
            continue;
        }
        // A window that failed to answer keeps its changes, unless the session is ending.
        const bool mayQuit =
            GuardOr(false, [&] { return unsaved->SaveBeforeQuit(!sessionEnding_); });
        if (!mayQuit && !sessionEnding_) {
            return false;
        }
    }
    return true;
}

void Application::EndSession(const QString& why) {
    if (sessionEnding_) {
        return;
    }
    sessionEnding_ = true;
    Services::SystemLog(why + QStringLiteral(": quitting"));
    FinishSession();
}

void Application::FinishSession() {
    // A modal window would wait for an answer that never comes: it is cancelled.
    if (QWidget* const modal = QApplication::activeModalWidget()) {
        if (auto* const dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    if (quitting_) {
        // The quit under way goes on when the cancelled window's loop has returned.
        return;
    }
    // A handler running a loop of its own is still using its window: quitting waits for it.
    const bool busy = QApplication::activeModalWidget() != nullptr || GuardDepth() > 1;
    if (busy && RetrySessionEnd()) {
        return;
    }
    Quit();
}

bool Application::RetrySessionEnd() {
    if (++sessionEndAttempts_ >= kSessionEndAttempts) {
        return false;
    }
    QTimer::singleShot(kSessionEndRetryMilliseconds, this, Guarded([this] { FinishSession(); }));
    return true;
}

void Application::Event_NoVisibleWindow() {
    Quit();
}

void Application::OnApplicationStateChanged(Qt::ApplicationState state) {
    const bool wasActive = lastState_ == Qt::ApplicationActive;
    const bool isActive = state == Qt::ApplicationActive;
    lastState_ = state;
    if (isActive && !wasActive) {
        Guard([this] { Event_Activate(); });
    } else if (wasActive && !isActive) {
        Guard([this] { Event_Deactivate(); });
    }
}

} // namespace framework
