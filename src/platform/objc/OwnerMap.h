#pragma once
// Finds the C++ owner of a native object from inside a method implementation: the run time hands
// the method its receiver, and the map answers the owner that entered it, or nothing once the
// owner has gone. Owners enter themselves when they adopt a native object and remove themselves
// when they go, so the map never keeps an owner alive and never answers a destroyed one.
//
//     void TextDidChange(objc::Id self, objc::Sel, objc::Id notification) {
//         if (SearchField* field = Fields().Find(self)) { field->TextChanged(notification); }
//     }

#include "platform/objc/ObjCTypes.h"

#include <cstddef>
#include <unordered_map>

namespace objc {

template <class Owner> class OwnerMap {
public:
    // Maps object to owner, replacing an earlier entry; nil is never entered.
    void Enter(Id object, Owner* owner) {
        if (object != nullptr) {
            mOwners[object] = owner;
        }
    }
    // Removes the entry when it still maps object to owner.
    void Remove(Id object, const Owner* owner) {
        const auto entry = mOwners.find(object);
        if (entry != mOwners.end() && entry->second == owner) {
            mOwners.erase(entry);
        }
    }
    // The owner of object; null when there is none.
    Owner* Find(Id object) const {
        const auto entry = mOwners.find(object);
        return entry != mOwners.end() ? entry->second : nullptr;
    }
    bool Contains(Id object) const { return mOwners.contains(object); }
    std::size_t Count() const { return mOwners.size(); }

private:
    std::unordered_map<Id, Owner*> mOwners;
};

} // namespace objc
