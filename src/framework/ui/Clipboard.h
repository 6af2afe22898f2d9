#pragma once
// The system clipboard: plain text (UTF-8) and raw data under type names. Every Put replaces all
// the clipboard holds, so no flavour of an earlier copy survives beside the new one.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class Clipboard {
public:
    struct RawData {
        std::string type;
        std::string bytes;
    };

    static void Put(std::string_view text, const std::vector<RawData>& raw = {});
    // The clipboard's text; empty when it holds none.
    static std::string Text();
    // The same text written once into the bytes that `room` answers for its length, which it is
    // asked only for a text of one byte or more: a large text is neither copied twice nor
    // converted. Answers the length.
    static std::size_t TextInto(const std::function<char*(std::size_t length)>& room);
    // The bytes under the type, exactly; nothing when the clipboard holds none of that type.
    static std::optional<std::string> Raw(std::string_view type);
};

} // namespace framework
