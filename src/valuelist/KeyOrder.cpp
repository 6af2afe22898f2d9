#include "valuelist/KeyOrder.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/TextCase.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Whether folding leaves the text as it is (nothing but ASCII without capitals).
bool FoldsToItself(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
    });
}

// The first 8 bytes from from on, as a big-endian number padded with zeros: such numbers order
// as the bytes do wherever they differ.
std::uint64_t HeadOf(std::string_view text, std::size_t from) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = from + i;
        head = (head << 8) | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0U);
    }
    return head;
}

// A key on its way to its place: most keys differ in their first 16 bytes ignoring case, compared
// as two numbers side by side in one array, which a sort walks far faster than the keys.
struct Keyed {
    std::uint64_t head[2];
    // The key ignoring case: lent by the key itself where folding leaves it as it is.
    std::string_view sortKey;
    std::uint32_t place;
};

} // namespace

std::vector<std::uint32_t> KeyOrder(std::span<const void* const> keys) {
    // Folded texts, where the key cannot lend its own; a deque keeps each where it was put.
    std::deque<std::string> folded;
    std::vector<Keyed> keyed;
    keyed.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CFTypeRef key = keys[i];
        const std::optional<std::string_view> ascii =
            CFGetTypeID(key) == CFStringGetTypeID()
                ? CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(key))
                : std::nullopt;
        std::string_view sortKey;
        if (ascii && FoldsToItself(*ascii)) {
            sortKey = *ascii;
        } else {
            sortKey = folded.emplace_back(framework::FoldCase(ascii ? *ascii : KeyText(key)));
        }
        keyed.push_back(
            {{HeadOf(sortKey, 0), HeadOf(sortKey, 8)}, sortKey, static_cast<std::uint32_t>(i)});
    }
    // A total order (the exact key, then the place, decide among keys equal ignoring case), so
    // that a sort without a buffer of its own puts them as a stable one would.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
        if (x.head[0] != y.head[0]) {
            return x.head[0] < y.head[0];
        }
        if (x.head[1] != y.head[1]) {
            return x.head[1] < y.head[1];
        }
        if (const int byCase = x.sortKey.compare(y.sortKey); byCase != 0) {
            return byCase < 0;
        }
        if (const int exact = KeyView(keys[x.place]).View().compare(KeyView(keys[y.place]).View());
            exact != 0) {
            return exact < 0;
        }
        return x.place < y.place;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keyed.size());
    for (const Keyed& each : keyed) {
        order.push_back(each.place);
    }
    return order;
}
