#include "valuelist/UniqueKey.h"

#include "framework/TextTrim.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kSeparator = " - ";

// The next count after a canonical positive decimal number; nothing for anything else and for a
// number whose successor a 64-bit integer cannot hold.
std::optional<std::string> NextCount(std::string_view count) {
    if (count.empty() || count.front() < '1' || count.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
    if (error != std::errc() || end != count.data() + count.size() ||
        value >= static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return std::to_string(value + 1);
}

// Where the last part starts when the key is split at every " - " from the left; npos when it has
// no separator.
std::size_t LastPart(std::string_view key) {
    std::size_t last = std::string_view::npos;
    for (std::size_t at = key.find(kSeparator); at != std::string_view::npos;
         at = key.find(kSeparator, at + kSeparator.size())) {
        last = at + kSeparator.size();
    }
    return last;
}

} // namespace

std::string UniqueKey(const std::function<bool(const std::string&)>& taken, std::string key) {
    if (framework::Trim(key).empty()) {
        key = "New item";
    }
    while (taken(key)) {
        const std::size_t last = LastPart(key);
        const std::optional<std::string> next = last == std::string::npos
                                                    ? std::nullopt
                                                    : NextCount(std::string_view(key).substr(last));
        if (next) {
            key.replace(last, std::string::npos, *next);
        } else {
            key += kSeparator;
            key += '2';
        }
    }
    return key;
}
