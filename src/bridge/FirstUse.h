#pragma once
// A class-level value made on first use and kept for the process (a class looked up by name, a
// shared wrapper, a class made at run time). The attempt is recorded before the value is made,
// so a failed attempt is never repeated: its exception goes to that first caller, and every later
// call answers the empty value.
//
//     static FirstUse<objc::Class> cls;
//     return cls.Get([] { return ClassFromName("NSNotification"); });

#include <utility>

namespace Cocoa {

template <class T> class FirstUse {
public:
    template <class Make> const T& Get(Make&& make) {
        if (!mAttempted) {
            mAttempted = true;
            mValue = std::forward<Make>(make)();
        }
        return mValue;
    }

private:
    bool mAttempted = false;
    T mValue{};
};

} // namespace Cocoa
