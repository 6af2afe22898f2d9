#include "framework/FolderItem.h"
#include "framework/ui/Application.h"
#include "framework/ui/WindowRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class StartupApp : public framework::Application {
public:
    void Event_Open() override { events.push_back("Open"); }
    void Event_NewDocument() override { events.push_back("NewDocument"); }
    void Event_OpenDocument(const framework::FolderItem& item) override {
        events.push_back("OpenDocument " + item.Name());
    }
    bool Event_CancelClose() override {
        events.push_back("CancelClose");
        return false;
    }
    void Event_Close() override { events.push_back("Close"); }
    std::vector<std::string> events;
};

TEST(ApplicationTest, StartsWithOpenThenOneEventPerDocument) {
    struct Case {
        QStringList documents;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{}, {"Open", "NewDocument"}},
        {{"/tmp/a.plist", "/tmp/b.app"}, {"Open", "OpenDocument a.plist", "OpenDocument b.app"}},
    };
    for (const Case& c : cases) {
        StartupApp app;
        app.Start(c.documents);
        EXPECT_EQ(app.events, c.events);
    }
}

TEST(ApplicationTest, WithNothingVisibleAfterStartUpTheProgramQuitsInOrder) {
    ASSERT_FALSE(framework::WindowRegistry::Instance().AnyVisible());
    StartupApp app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.events,
              (std::vector<std::string>{"Open", "NewDocument", "CancelClose", "Close"}));
}

} // namespace
