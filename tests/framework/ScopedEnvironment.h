#pragma once
// Sets (or unsets) one environment variable for the length of a test and restores it afterwards.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const char* value) : mName(std::move(name)) {
        if (const char* old = std::getenv(mName.c_str())) {
            mOld = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(mOld ? mOld->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const char* value) {
        if (value) {
            setenv(mName.c_str(), value, 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

    std::string mName;
    std::optional<std::string> mOld;
};
