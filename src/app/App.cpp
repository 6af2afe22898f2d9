#include "app/App.h"

#include "app/MenuBar1.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

App::App() {
    QCoreApplication::setApplicationName(QStringLiteral("Vellumark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vellumark.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    SetMenuBar(&MenuBar1::Instance());
    BindMenuHandlers();
}

App::~App() {
    SetMenuBar(nullptr);
}

App& App::Instance() {
    auto* const app = dynamic_cast<App*>(framework::Application::Instance());
    if (app == nullptr) {
        throw framework::IllegalCastException("the application object is not an App");
    }
    return *app;
}

void App::BindMenuHandlers() {
    AddMenuHandler("HelpVisitWebSite", [this] { return _HelpVisitWebSite_Action(); });
}

bool App::Event_CancelClose() {
    // Taking the focus away ends a cell edit in progress, which commits it.
    if (QWidget* const focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    return false;
}

bool App::Event_UnhandledException(const framework::RuntimeException&) {
    framework::Services::MessageBox(QString::fromUtf8(kOopsMessage));
    return true;
}

void App::Event_EnableMenuItems() {
    if (framework::MenuItem* const updates = framework::FindMenuItem("FileCheckForUpdates")) {
        updates->SetEnabled(mSparkleReady);
    }
}

bool App::_HelpVisitWebSite_Action() {
    framework::Services::OpenUrl(QUrl(QString::fromUtf8(kWebPage)));
    return true;
}
