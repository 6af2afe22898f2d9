#pragma once
// What the value list tells the window that holds it, beyond the list control's own events
// (ListboxOwner: the list raises KeyDown and CellClick first, before its own handling, and the
// cell focus events after it). Every call has a default for an owner that does not care.

#include "framework/ui/ListboxOwner.h"

#include <string>

class DefaultsListBoxOwner : public framework::ListboxOwner {
public:
    // At the end of every Rebuild.
    virtual void RowsChanged() {}
    // After each change written to the domain (true after a rename, insertion, deletion, paste,
    // undo or redo; false after an edit of a value). The owner synchronises the domain and
    // rebuilds the list on a later pass of the event loop.
    virtual void Save(bool /*rebuild*/) {}
    // True while a modal sheet of the list is up: meanwhile the owner neither reloads the domain
    // nor rebuilds the list.
    virtual void SuppressReloads(bool /*suppress*/) {}
    // The domain name that a copied command writes to.
    virtual std::string GetDomain() { return {}; }
};
