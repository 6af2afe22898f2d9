/*
 * Scans a document before an in-place parse and keeps what is needed to rebuild line numbers
 * afterwards: a bitmap of line feeds the parser may turn into zero bytes, and line feed counts for
 * ranges about to be decoded over. The constructor must see the untouched text, noteRewritten must
 * run before the bytes change, and lineAt then adds up both records and the line feeds still
 * standing. The text is not kept here, so the later calls must be given the same buffer.
 */
#include "platform/plist/XmlSourceText.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plist {

namespace {

constexpr std::size_t kWordBits = 64;

bool startsName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Whether a line feed after this byte can be the end of a name, which the parser overwrites.
bool mayEndName(char before) {
    return before != '>' && before != ' ' && before != '\t' && before != '\r' && before != '\n';
}

} // namespace

XmlSourceText::XmlSourceText(std::string_view text) : first_high_(std::string_view::npos) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    const auto noteLineFeed = [&](std::size_t at) {
        if (at > 0 && mayEndName(text[at - 1])) {
            markLineFeed(at, size);
        }
    };
#ifdef __SSE2__
    // Blocks of 32 bytes: the line feeds and markup starts of a block are few, each looked at
    // alone.
    const __m128i zero = _mm_setzero_si128();
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i open = _mm_set1_epi8('<');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i question = _mm_set1_epi8('?');
    const auto mask = [](__m128i low, __m128i high) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
               (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
    };
    // Gathers the zero-byte matches of all blocks, so that one test after the loop settles
    // has_zero_.
    __m128i zeros = zero;
    std::uint32_t open_before = 0; // whether the block before ended in '<'
    for (; i + 32 <= size; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 16));
        zeros = _mm_or_si128(zeros, _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)));
        // Only the block's start is kept, up to 31 bytes early: a first high byte at 40 gives 32.
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0 && first_high_ == std::string_view::npos) {
            first_high_ = i;
        }
        // Clearing the lowest set bit each time visits the line feeds in text order.
        for (std::uint32_t feeds = mask(_mm_cmpeq_epi8(a, line_feed), _mm_cmpeq_epi8(b, line_feed));
             feeds != 0; feeds &= feeds - 1) {
            noteLineFeed(i + static_cast<std::size_t>(std::countr_zero(feeds)));
        }
        const std::uint32_t opens = mask(_mm_cmpeq_epi8(a, open), _mm_cmpeq_epi8(b, open));
        const std::uint32_t marks =
            mask(_mm_or_si128(_mm_cmpeq_epi8(a, bang), _mm_cmpeq_epi8(a, question)),
                 _mm_or_si128(_mm_cmpeq_epi8(b, bang), _mm_cmpeq_epi8(b, question)));
        // The shift puts each '<' on the bit of the byte after it, and open_before carries one
        // over the block edge. With '<' at 31 and '!' at 32, bit 0 of the second block is set and
        // last_markup_ becomes 32 + 0 - 1 = 31.
        if (const std::uint32_t markup = ((opens << 1) | open_before) & marks; markup != 0) {
            // The '<' stands just before the last of them.
            last_markup_ = i + static_cast<std::size_t>(31 - std::countl_zero(markup)) - 1;
        }
        open_before = opens >> 31;
    }
    has_zero_ = _mm_movemask_epi8(zeros) != 0;
#endif
    // Takes the bytes left after the last full block, or the whole text without SSE2. Looking back
    // at text[i - 1] also finds a pair split between the last block and this tail.
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 && first_high_ == std::string_view::npos) {
            first_high_ = i;
        }
        has_zero_ = has_zero_ || byte == 0;
        if (byte == '\n') {
            noteLineFeed(i);
        }
        if ((byte == '!' || byte == '?') && i > 0 && text[i - 1] == '<') {
            last_markup_ = i - 1;
        }
    }
}

bool XmlSourceText::hasMarkupInElements(std::string_view text) const {
    if (last_markup_ == std::string_view::npos) {
        return false;
    }
    // The first '<' before a name starts the first element (or lies in something before it,
    // which only moves the start earlier).
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        // "<?", "<!" and "</" do not pass startsName. In "<?xml?><plist><!---->" the element
        // starts at 7 and the last markup at 14, so the answer is true. Knowing the last one is
        // enough: if any comes after the start, it does.
        if (text[at] == '<' && startsName(text[at + 1])) {
            return last_markup_ > at;
        }
    }
    return false;
}

void XmlSourceText::markLineFeed(std::size_t at, std::size_t size) {
    if (overwritable_.empty()) {
        // One bit per byte of text, 64 to a word: offset 130 is bit 2 of word 2.
        overwritable_.assign(size / kWordBits + 1, 0);
    }
    overwritable_[at / kWordBits] |= std::uint64_t{1} << (at % kWordBits);
}

void XmlSourceText::noteRewritten(std::string_view text, std::string_view part) {
    const auto begin = static_cast<std::size_t>(part.data() - text.data());
    const std::size_t end = begin + part.size();
    // The count has to be taken now, while the line feeds are still there. Parts must be noted in
    // text order, because lineAt stops at the first one that begins at or after its offset.
    rewritten_.push_back({begin, end, lineFeeds(text, begin, end)});
}

std::size_t XmlSourceText::lineFeeds(std::string_view text, std::size_t begin,
                                     std::size_t end) const {
    auto count =
        static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(begin),
                                            text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    // An empty range must leave here, since end - 1 below would wrap round for end 0.
    if (overwritable_.empty() || begin >= end) {
        return count;
    }
    // Those the parser overwrote are zero now.
    for (std::size_t word = begin / kWordBits; word <= (end - 1) / kWordBits; ++word) {
        for (std::uint64_t bits = overwritable_[word]; bits != 0; bits &= bits - 1) {
            const std::size_t at =
                word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
            // A marked line feed that survived is already in count, so only zero bytes are added.
            // The first and last words can also hold bits outside the range.
            if (at >= begin && at < end && text[at] == '\0') {
                ++count;
            }
        }
    }
    return count;
}

std::size_t XmlSourceText::lineAt(std::string_view text, std::size_t offset) const {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t from = 0;
    for (const Rewritten& part : rewritten_) {
        if (part.begin >= offset) {
            break;
        }
        // With a part at [100, 200) that had 3 line feeds, offset 250 gives 1 + those in [0, 100)
        // + 3 + those in [200, 250). An offset inside a part takes all of its line feeds, as the
        // decoded bytes no longer show where they stood.
        line += lineFeeds(text, from, part.begin) + part.line_feeds;
        from = std::max(from, part.end);
    }
    if (from < offset) {
        line += lineFeeds(text, from, offset);
    }
    return line;
}

} // namespace plist
