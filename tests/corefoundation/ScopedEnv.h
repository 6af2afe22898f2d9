#pragma once
// Sets an environment variable for the length of a scope and restores it afterwards.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* previous = std::getenv(name)) {
            mPrevious = previous;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (mPrevious) {
            setenv(mName.c_str(), mPrevious->c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mPrevious;
};
