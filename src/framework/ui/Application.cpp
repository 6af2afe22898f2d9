#include "framework/ui/Application.h"

#include "framework/FolderItem.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace framework {

namespace {

Application* gInstance = nullptr;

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
    if (GuardOr(false, [this] { return Event_CancelClose(); })) {
        return false;
    }
    quitting_ = true;
    for (QWidget* window : WindowRegistry::Instance().Windows()) {
        const QPointer<QWidget> alive(window);
        if (alive && !alive->close()) {
            quitting_ = false;
            return false;
        }
    }
    Guard([this] { Event_Close(); });
    QCoreApplication::quit();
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
