// "NSNotification": a name, an object and a user-info dictionary, each retained for the
// notification's life and lent to whoever asks.
//
//   +notificationWithName:object:           +notificationWithName:object:userInfo:
//   -initWithName:object:userInfo:          -name  -object  -userInfo  -description

#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Runtime.h"

namespace objc::internal {

namespace {

// Kept for Dealloc's super call: the search for the next dealloc must start above this class, not
// above the receiver's own class, or an instance of a subclass would find this Dealloc again and
// recurse.
Class gNotificationClass = nullptr;
// The offsets stay -1 until MakeNotificationClass has run, so the accessors below are usable only
// after that.
std::ptrdiff_t gNameOffset = -1;
std::ptrdiff_t gObjectOffset = -1;
std::ptrdiff_t gUserInfoOffset = -1;

// Returns a reference into the instance's own memory, so the same accessor serves for reading and
// for storing.
CFStringRef& NameOf(Id self) {
    return IvarAt<CFStringRef>(self, gNameOffset);
}
Id& ObjectOf(Id self) {
    return IvarAt<Id>(self, gObjectOffset);
}
CFTypeRef& UserInfoOf(Id self) {
    return IvarAt<CFTypeRef>(self, gUserInfoOffset);
}

// Stores over the slots without releasing what they held, so it must run once, on a freshly
// allocated instance.
Id InitWithNameObjectUserInfo(Id self, Sel, CFStringRef name, Id object, CFTypeRef userInfo) {
    NameOf(self) = name ? static_cast<CFStringRef>(CFRetain(name)) : nullptr;
    // No nil check is needed here: a message to nil answers nil, which is then stored. CFRetain
    // has no such rule, hence the tests around it.
    ObjectOf(self) = Send<Id()>(object, "retain");
    UserInfoOf(self) = userInfo ? CFRetain(userInfo) : nullptr;
    return self;
}

Id NotificationWithNameObjectUserInfo(Id self, Sel, CFStringRef name, Id object,
                                      CFTypeRef userInfo) {
    // The receiver is the class that got the message, so a subclass makes an instance of itself.
    // The retain that alloc gives is handed to Autorelease at the end, so the caller owns nothing.
    const Id notification = Send<Id()>(self, "alloc");
    Send<Id(CFStringRef, Id, CFTypeRef)>(notification, "initWithName:object:userInfo:", name,
                                         object, userInfo);
    return Autorelease(notification);
}

Id NotificationWithNameObject(Id self, Sel, CFStringRef name, Id object) {
    // The null selector is harmless, as the called function leaves that parameter unnamed and
    // never reads it.
    return NotificationWithNameObjectUserInfo(self, nullptr, name, object, nullptr);
}

CFStringRef Name(Id self, Sel) {
    return NameOf(self);
}

Id Object(Id self, Sel) {
    return ObjectOf(self);
}

CFTypeRef UserInfo(Id self, Sel) {
    return UserInfoOf(self);
}

CFStringRef Description(Id self, Sel) {
    return AutoreleasedString("<NSNotification: " + Address(self) +
                              "> {name = " + ReadString(NameOf(self)) + "}");
}

// The three members must be released before the super call, because the root's dealloc disposes of
// the memory that holds their slots.
void Dealloc(Id self, Sel selector) {
    if (NameOf(self)) {
        CFRelease(NameOf(self));
    }
    Send<void()>(ObjectOf(self), "release");
    if (UserInfoOf(self)) {
        CFRelease(UserInfoOf(self));
    }
    SendSuper<void()>(self, gNotificationClass, selector);
}

} // namespace

void MakeNotificationClass() {
    gNotificationClass = MakeClassNow({
        .name = "NSNotification",
        .instanceMethods =
            {
                {"initWithName:object:userInfo:", AsImp(&InitWithNameObjectUserInfo), "@@:@@@"},
                {"name", AsImp(&Name), "@@:"},
                {"object", AsImp(&Object), "@@:"},
                {"userInfo", AsImp(&UserInfo), "@@:"},
                {"description", AsImp(&Description), "@@:"},
                {"dealloc", AsImp(&Dealloc), "v@:"},
            },
        .classMethods =
            {
                {"notificationWithName:object:", AsImp(&NotificationWithNameObject), "@#:@@"},
                {"notificationWithName:object:userInfo:",
                 AsImp(&NotificationWithNameObjectUserInfo), "@#:@@@"},
            },
        .ivars =
            {
                {"_name", sizeof(CFStringRef), alignof(CFStringRef), "@"},
                {"_object", sizeof(Id), alignof(Id), "@"},
                {"_userInfo", sizeof(CFTypeRef), alignof(CFTypeRef), "@"},
            },
    });
    // The names must match the ivars listed above exactly: a misspelt one gives -1, and the
    // accessor would then address the byte before the instance.
    gNameOffset = IvarOffset(gNotificationClass, "_name");
    gObjectOffset = IvarOffset(gNotificationClass, "_object");
    gUserInfoOffset = IvarOffset(gNotificationClass, "_userInfo");
}

} // namespace objc::internal
