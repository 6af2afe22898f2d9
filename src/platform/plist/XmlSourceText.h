#pragma once
// What the XML reader learns of a document's text before the parser writes into it, and the
// line numbers of places in it afterwards. Parsing in place ends each name with a zero byte,
// which may stand where a line feed was (a tag broken after its name), and large base64 text is
// decoded over itself: counting the line feeds that remain would miss those.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plist {

class XmlSourceText {
public:
    // Reads the whole text once, before it is parsed.
    explicit XmlSourceText(std::string_view text);

    // At or before the first byte above 0x7F; npos when there is none.
    std::size_t firstHighByte() const { return first_high_; }
    bool hasZeroByte() const { return has_zero_; }
    // Whether a comment, CDATA section, processing instruction or declaration ("<!", "<?") comes
    // after the start of the first element: only then can blank text beside them inside an
    // element be part of its text.
    bool hasMarkupInElements(std::string_view text) const;

    // Before the bytes of part, which lies in text, are overwritten.
    void noteRewritten(std::string_view text, std::string_view part);
    // The line, from 1, of offset in text as it was read; text is what parsing left of it.
    std::size_t lineAt(std::string_view text, std::size_t offset) const;

private:
    struct Rewritten {
        std::size_t begin;
        std::size_t end;
        std::size_t line_feeds;
    };

    void markLineFeed(std::size_t at, std::size_t size);
    // The line feeds in [begin, end) as read, where nothing was rewritten.
    std::size_t lineFeeds(std::string_view text, std::size_t begin, std::size_t end) const;

    std::size_t first_high_;
    bool has_zero_ = false;
    std::size_t last_markup_ = std::string_view::npos; // the last "<!" or "<?"
    // One bit per byte: a line feed the parser may overwrite, which is one right after a byte
    // that can end a name (not '>' nor a blank). Made on the first such line feed.
    std::vector<std::uint64_t> overwritable_;
    std::vector<Rewritten> rewritten_; // in text order
};

} // namespace plist
