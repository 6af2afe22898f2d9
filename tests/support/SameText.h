#pragma once
// Compares texts that may be long without printing them whole: a failure names their lengths, the
// first byte where they differ and a few characters on each side of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

inline ::testing::AssertionResult SameText(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto differ = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()),
                      expected.begin())
            .first -
        actual.begin());
    const std::size_t from = differ > 20 ? differ - 20 : 0;
    return ::testing::AssertionFailure()
           << "texts of " << actual.size() << " and " << expected.size()
           << " bytes differ from byte " << differ << ": \"" << actual.substr(from, 40)
           << "\" where \"" << expected.substr(from, 40) << "\" was expected";
}
