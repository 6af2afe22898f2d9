// Retain counts of the root class and the autorelease pool: scopes, and the drain once per pass
// of the event loop that spares what an outer loop's handler still uses.
#include "ObjCTestSupport.h"
#include "platform/objc/Owned.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

using objc::Id;

class AutoreleaseTest : public ObjCTest {};

TEST_F(AutoreleaseTest, RetainCountsAndDeallocAtZero) {
    const std::int64_t live = objc::LiveObjectCount();
    const Id object = New("NSObject");
    EXPECT_EQ(objc::LiveObjectCount(), live + 1);
    EXPECT_EQ(RetainCount(object), 1u);
    EXPECT_EQ(objc::Send<Id()>(object, "retain"), object);
    EXPECT_EQ(RetainCount(object), 2u);
    {
        objc::Owned copy = objc::Owned::Retain(object);
        objc::Owned second = copy;
        EXPECT_EQ(RetainCount(object), 4u);
    }
    objc::Send<void()>(object, "release");
    EXPECT_EQ(RetainCount(object), 1u);
    objc::Send<void()>(object, "release");
    EXPECT_EQ(objc::LiveObjectCount(), live);
}

TEST_F(AutoreleaseTest, ScopeReleasesWhatWasAutoreleasedInsideIt) {
    objc::Owned kept(New("NSObject"));
    const std::int64_t live = objc::LiveObjectCount();
    {
        objc::AutoreleasePool outer;
        objc::Send<Id()>(New("NSObject"), "autorelease");
        objc::Send<Id()>(objc::Send<Id()>(kept.get(), "retain"), "autorelease");
        {
            objc::AutoreleasePool inner;
            objc::Send<Id()>(New("NSObject"), "autorelease");
            EXPECT_EQ(objc::PendingAutoreleaseCount(), 3u);
        }
        EXPECT_EQ(objc::PendingAutoreleaseCount(), 2u);
        EXPECT_EQ(objc::LiveObjectCount(), live + 1);
        EXPECT_EQ(RetainCount(kept.get()), 2u);
    }
    EXPECT_EQ(objc::LiveObjectCount(), live);
    EXPECT_EQ(RetainCount(kept.get()), 1u);
}

TEST_F(AutoreleaseTest, CoreFoundationObjectsAreAutoreleasedToo) {
    CFStringRef string = MakeString("handed out");
    objc::AutoreleaseCF(CFRetain(string));
    EXPECT_EQ(CFGetRetainCount(string), 2);
    {
        objc::AutoreleasePool pool;
        objc::AutoreleaseCF(CFRetain(string));
    }
    EXPECT_EQ(CFGetRetainCount(string), 2);
    QCoreApplication::processEvents(); // a pass of the loop drains the rest
    EXPECT_EQ(CFGetRetainCount(string), 1);
    CFRelease(string);
}

// A pass of a nested (modal) loop drains only what was autoreleased inside it: the handler that
// opened it keeps its objects until its own loop's next pass.
TEST_F(AutoreleaseTest, LoopPassDrainsOnlyItsOwnLevel) {
    const std::int64_t live = objc::LiveObjectCount();
    std::int64_t liveInsideOuterHandler = -1;
    QEventLoop outer;
    QTimer::singleShot(0, [&] {
        objc::Send<Id()>(New("NSObject"), "autorelease"); // the outer handler's object
        QEventLoop inner;
        QTimer::singleShot(0, [&] {
            objc::Send<Id()>(New("NSObject"), "autorelease"); // the modal loop's object
            QTimer::singleShot(0, &inner, &QEventLoop::quit);
        });
        inner.exec();
        liveInsideOuterHandler = objc::LiveObjectCount();
        outer.quit();
    });
    outer.exec();
    EXPECT_EQ(liveInsideOuterHandler, live + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(objc::LiveObjectCount(), live);
    EXPECT_EQ(objc::PendingAutoreleaseCount(), 0u);
}

} // namespace
