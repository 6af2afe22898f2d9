#pragma once
// The program's one application object. It installs the menu bar and binds the application's menu
// handlers when it is created, handles the application's events and owns the state that lives as
// long as the process.

#include "framework/ui/Application.h"

class App : public framework::Application {
    Q_OBJECT
public:
    static constexpr const char* kOopsMessage = "Oops! That last operation failed.";
    // The product's web page; the About window's link shows the same address.
    static constexpr const char* kWebPage = "https://vellumark.com/Vellumark/";

    App();
    ~App() override;

    // The one application object; IllegalCastException when it is not an App or there is none.
    static App& Instance();

    bool Event_CancelClose() override;
    bool Event_UnhandledException(const framework::RuntimeException& error) override;
    void Event_EnableMenuItems() override;

    bool _HelpVisitWebSite_Action();

    bool SparkleReady() const { return mSparkleReady; }

private:
    void BindMenuHandlers();

    bool mSparkleReady = false;
};
