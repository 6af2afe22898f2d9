#pragma once
// A new, empty machine root for one test: VELLUMARK_ROOT names a fresh temporary folder, which is
// removed afterwards, and the preferences store forgets its domains before and after, so no test
// sees another's files or unsynchronised values. Create it after the live-object baseline (a
// fixture member or a local), so the domains it drops are counted out again.

#include "framework/StoreRoot.h"
#include "platform/prefstore/CFPreferences.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

class TemporaryStoreRoot {
public:
    TemporaryStoreRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vm-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        mRoot = std::filesystem::canonical(pattern);
        if (const char* old = std::getenv("VELLUMARK_ROOT")) {
            mOldRoot = old;
        }
        setenv("VELLUMARK_ROOT", mRoot.c_str(), 1);
        framework::StoreRoot::ResetForTests();
        _CFPreferencesResetForTests();
    }
    ~TemporaryStoreRoot() {
        _CFPreferencesResetForTests();
        if (mOldRoot) {
            setenv("VELLUMARK_ROOT", mOldRoot->c_str(), 1);
        } else {
            unsetenv("VELLUMARK_ROOT");
        }
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }
    TemporaryStoreRoot(const TemporaryStoreRoot&) = delete;
    TemporaryStoreRoot& operator=(const TemporaryStoreRoot&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    std::filesystem::path Home() const {
        return mRoot / "Users" / framework::StoreRoot::LoginName();
    }
    std::filesystem::path UserPreferences() const { return Home() / "Library" / "Preferences"; }
    std::filesystem::path HostPreferences() const { return mRoot / "Library" / "Preferences"; }
    std::filesystem::path ContainerPreferences(const std::string& id) const {
        return Home() / "Library" / "Containers" / id / "Data" / "Library" / "Preferences";
    }

private:
    std::filesystem::path mRoot;
    std::optional<std::string> mOldRoot;
};
