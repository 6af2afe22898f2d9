#pragma once
// One entry of the File menu's "Open Recent" submenu: the recent domain's title as its text and the
// domain itself as its tag. Choosing it opens the domain.

#include "framework/ui/MenuItem.h"

#include <memory>

class PrefsID;

class OpenRecentMenuItem : public framework::MenuItem {
public:
    explicit OpenRecentMenuItem(std::shared_ptr<const PrefsID> id);

    const std::shared_ptr<const PrefsID>& Tag() const { return mTag; }

    bool HasOwnAction() const override { return true; }
    // Brings the domain's window forward or opens it. Answers false; no other handler knows the
    // item, so the command ends here all the same.
    bool Event_Action() override;

private:
    std::shared_ptr<const PrefsID> mTag;
};
