/*
 * Turns XML text into property list values in two passes over one buffer. read() first makes the
 * bytes fit for the parser, checks them and has pugixml parse them where they lie; then readValue
 * descends the tree, passing leaf text to the builder and collecting children before their
 * container is built. textOf either points into the parsed buffer or fills a scratch string with
 * decoded pieces. Since parsing overwrites the source, lines_ has to be set up before it, and
 * failAt relies on it to name a line.
 */
#include "platform/plist/XmlPlistReader.h"

#include "platform/cf/CFData.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/plist/Base64.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistDate.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace plist {

namespace {

// Neither parse_escapes nor parse_eol is set, so references and line ends reach textOf as written.
// Comments, processing instructions and the document type are not asked for either and leave no
// node, so the walk meets elements, text and CDATA alone. parse_fragment lets text without a root
// element through, to be refused by rootValue with its own message.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_fragment;
// Blank text is kept (it may be a string's whole text); where nothing but elements and text lies
// inside the elements, it is kept only as the whole text of an element, which spares the tree a
// node for every blank between two elements.
constexpr unsigned kAllBlankText = pugi::parse_ws_pcdata;
constexpr unsigned kWholeBlankText = pugi::parse_ws_pcdata_single;
constexpr std::string_view kNulReference = "&#0;";
constexpr std::size_t kShownTextLength = 40;

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isBlank(std::string_view text) {
    return trim(text).empty();
}

std::string quoted(std::string_view text) {
    std::size_t shown = std::min(text.size(), kShownTextLength);
    // text[shown] is the first byte left out. When it is a continuation byte (10xxxxxx) the cut
    // would fall inside a character, so it moves back: with a two-byte character at offsets 39 and
    // 40, shown goes from 40 to 39.
    while (shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) {
        --shown; // never cut a character in two
    }
    std::string result(1, '"');
    result.append(text.substr(0, shown));
    result.append(shown < text.size() ? "...\"" : "\"");
    return result;
}

// Sign and magnitude are kept apart because the accepted values run from -2^63 to 2^64-1, a range
// no single 64-bit type covers.
struct ParsedInteger {
    UInt64 magnitude;
    bool negative;
};

// Takes an optional sign, an optional 0x and then digits: "-0x10" gives magnitude 16 with negative
// set. A bare "0x" is too short to count as a prefix, so it is read in decimal, stops at the x and
// is refused.
std::optional<ParsedInteger> parseMagnitude(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    UInt64 magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Reading must reach the end of the text, so "12a" fails, and a magnitude above 2^64-1 comes
    // back as an error rather than wrapped.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return ParsedInteger{magnitude, negative};
}

std::optional<double> parseReal(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (lowered == "nan" || lowered == "+nan" || lowered == "-nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (lowered == "inf" || lowered == "+inf" || lowered == "infinity" || lowered == "+infinity") {
        return kInfinity;
    }
    if (lowered == "-inf" || lowered == "-infinity") {
        return -kInfinity;
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars would by itself accept further spellings such as nan(1), so a number has to begin
    // with a digit, a minus sign or a point.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '-' ||
                          text.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number out of double's range, such as 1e999, is an error here and does not become
    // infinity.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<char32_t> parseCharacterReference(std::string_view body) {
    // body is what stands between "&#" and ";".
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    std::uint32_t value = 0;
    // Eight digits of either base fit in 32 bits, so the conversion below cannot overflow. Leading
    // zeros count towards the eight.
    if (body.empty() || body.size() > 8) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, base);
    if (error != std::errc() || end != body.data() + body.size() || value > 0x10FFFF) {
        return std::nullopt;
    }
    // A surrogate goes into the text in the three-byte form of its value, which the conversion
    // to UTF-16 turns back into that unit.
    return static_cast<char32_t>(value);
}

} // namespace

XmlPlistReader::XmlPlistReader(XmlWorkspace workspace, PlistBuilder& builder)
    : workspace_(workspace), source_(workspace.text, workspace.size), builder_(builder) {}

bool XmlPlistReader::writesByteAfter(std::string_view text) {
    // The parser ends its buffer with a zero of its own in place of the last byte: a blank there
    // is nothing it needs, anything else gets a byte after it.
    return text.empty() || !isXmlSpace(text.back());
}

OwnedCF XmlPlistReader::read() {
    // Taken from the text while it is still untouched; later failures look up their line here.
    lines_.emplace(source_);
    if (lines_->hasZeroByte()) {
        // The XML parser cannot hold a raw U+0000; as a character reference it comes through.
        for (const char c : source_) {
            if (c == '\0') {
                buffer_ += kNulReference;
            } else {
                buffer_ += c;
            }
        }
        // The text now lies in buffer_, so the holder is dropped and decodeInPlace will decline.
        // Offsets have shifted by three bytes for each zero replaced, hence the new lines_ below.
        workspace_ = {buffer_.data(), buffer_.size(), nullptr};
        source_ = buffer_;
        lines_.emplace(source_);
    }
    const std::size_t check_from = lines_->firstHighByte();
    if (check_from < source_.size()) {
        if (const auto bad = findInvalidUtf8(source_.substr(check_from))) {
            failAt(static_cast<std::ptrdiff_t>(check_from + *bad), "Invalid UTF-8");
        }
    }
    if (isBlank(source_)) {
        failAt(0, "The document holds no property list");
    }
    std::size_t parsed_size = source_.size();
    if (writesByteAfter(source_)) {
        workspace_.text[parsed_size++] = '\0';
    }
    if (source_.size() >= 2 && source_.back() == '<' && isXmlSpace(source_[source_.size() - 2])) {
        // Where it keeps every blank, the parser takes a last '<' after blank text for the end of
        // that text; so it is where blanks between elements are left out.
        workspace_.text[source_.size() - 1] = '\0';
    }
    pugi::xml_document document;
    // Names and values in the tree point into the workspace instead of being copied, so its bytes
    // have to outlive document. Naming the encoding keeps pugixml from guessing it.
    const pugi::xml_parse_result result = document.load_buffer_inplace(
        workspace_.text, parsed_size,
        kParseOptions | (lines_->hasMarkupInElements(source_) ? kAllBlankText : kWholeBlankText),
        pugi::encoding_utf8);
    if (!result) {
        failAt(result.offset, std::string("Malformed XML (") + result.description() + ")");
    }
    // Depth counts the containers around a value: 0 here, and an outermost array or dictionary
    // becomes depth 1.
    return readValue(rootValue(document), 0);
}

// A root with another name than plist is taken as the value itself, so a document that is just a
// dict element is read as well.
pugi::xml_node XmlPlistReader::rootValue(const pugi::xml_document& document) const {
    const pugi::xml_node root =
        onlyElement(document, "outside the root element", "after the root element");
    if (!root) {
        failAt(0, "The document holds no property list");
    }
    if (std::strcmp(root.name(), "plist") != 0) {
        return root;
    }
    const pugi::xml_node value =
        onlyElement(root, "inside <plist>", "inside <plist> after its value");
    if (!value) {
        fail(root, "Encountered an empty <plist>");
    }
    return value;
}

pugi::xml_node XmlPlistReader::onlyElement(pugi::xml_node parent, const char* text_place,
                                           const char* second_place) const {
    pugi::xml_node element;
    for (const pugi::xml_node node : parent.children()) {
        if (isSkippable(node)) {
            continue;
        }
        if (node.type() != pugi::node_element) {
            fail(node, std::string("Unexpected text ") + text_place);
        }
        if (element) {
            fail(node, std::string("Unexpected <") + node.name() + "> " + second_place);
        }
        element = node;
    }
    return element;
}

// Judged on the raw text: a blank written as a character reference, or one inside CDATA, does not
// count as skippable.
bool XmlPlistReader::isSkippable(pugi::xml_node node) const {
    return node.type() == pugi::node_pcdata && isBlank(node.value());
}

OwnedCF XmlPlistReader::readValue(pugi::xml_node node, int depth) {
    const std::string_view name = node.name();
    if (name == "dict") {
        return readDictionary(node, depth + 1);
    }
    if (name == "array") {
        return readArray(node, depth + 1);
    }
    return readLeaf(node, name);
}

OwnedCF XmlPlistReader::readLeaf(pugi::xml_node node, std::string_view name) {
    // The text views below point either into the parsed buffer or into scratch, so scratch is
    // declared first and lives for the whole call. string and data take their text untrimmed; the
    // other kinds drop the blanks around it.
    std::string scratch;
    if (name == "string") {
        return builder_.string(textOf(node, scratch));
    }
    if (name == "integer") {
        const std::string_view text = trimmedTextOf(node, scratch);
        const std::optional<ParsedInteger> parsed = parseMagnitude(text);
        constexpr UInt64 kMaxSigned = std::numeric_limits<SInt64>::max();
        // Negative values reach one further than positive ones: -9223372036854775808 has magnitude
        // 2^63, which is kMaxSigned + 1. Subtracting from zero in unsigned arithmetic wraps
        // without overflow: 5 becomes 2^64-5, which the cast turns into -5. A larger negative
        // magnitude falls through to fail.
        if (parsed && parsed->negative && parsed->magnitude <= kMaxSigned + 1) {
            return builder_.integer(static_cast<SInt64>(0 - parsed->magnitude));
        }
        if (parsed && !parsed->negative) {
            return parsed->magnitude <= kMaxSigned
                       ? builder_.integer(static_cast<SInt64>(parsed->magnitude))
                       : builder_.unsignedInteger(parsed->magnitude);
        }
        fail(node, "Invalid <integer> " + quoted(text));
    }
    if (name == "real") {
        const std::string_view text = trimmedTextOf(node, scratch);
        const std::optional<double> value = parseReal(text);
        if (!value) {
            fail(node, "Invalid <real> " + quoted(text));
        }
        return builder_.real(*value);
    }
    if (name == "true" || name == "false") {
        if (!trimmedTextOf(node, scratch).empty()) {
            fail(node, "Unexpected text inside <" + std::string(name) + ">");
        }
        return builder_.boolean(name == "true");
    }
    if (name == "date") {
        const std::string_view text = trimmedTextOf(node, scratch);
        const std::optional<double> seconds = parseXmlDate(text);
        if (!seconds) {
            fail(node, "Invalid <date> " + quoted(text));
        }
        return builder_.date(*seconds);
    }
    if (name == "data") {
        std::string_view text = textOf(node, scratch);
        if (OwnedCF data = decodeInPlace(node, text)) {
            return data;
        }
        // Decoded straight into the data's own bytes.
        const auto decode = [](UInt8* bytes, void* context) -> CFIndex {
            const auto decoded = decodeBase64(*static_cast<std::string_view*>(context), bytes);
            return decoded ? static_cast<CFIndex>(*decoded) : -1;
        };
        OwnedCF data = builder_.filledData(decodedSizeLimit(text), decode, &text);
        if (!data) {
            fail(node, "Invalid base64 inside <data>");
        }
        return data;
    }
    if (name == "key") {
        fail(node, "Encountered <key> outside a dictionary");
    }
    fail(node, "Encountered unknown tag <" + std::string(name) + ">");
}

OwnedCF XmlPlistReader::decodeInPlace(pugi::xml_node node, std::string_view text) {
    // Worth it for large text that lies in the holder, which nothing reads again: the decoded
    // bytes, never longer than the text, overwrite it from its start and then move out.
    constexpr std::size_t kInPlaceMinimum = std::size_t{1} << 20;
    if (workspace_.holder == nullptr || text.size() < kInPlaceMinimum) {
        return {};
    }
    auto* const start = CFDataGetMutableBytePtr(workspace_.holder);
    auto* const at = reinterpret_cast<UInt8*>(const_cast<char*>(text.data()));
    // The function objects order pointers into different objects too, where the built-in operators
    // give no defined result. Text that textOf assembled in scratch lies elsewhere and is left to
    // the ordinary path.
    const bool inside = std::greater_equal<const UInt8*>()(at, start) &&
                        std::less<const UInt8*>()(at, start + CFDataGetLength(workspace_.holder));
    if (!inside) {
        return {};
    }
    // Comes before decoding, which destroys the line breaks inside text that later line numbers
    // need.
    lines_->noteRewritten(source_, text);
    const auto decoded = decodeBase64(text, at);
    // There is no way back to the ordinary path here: the base64 may already be partly
    // overwritten, so failure throws instead of returning nothing.
    if (!decoded) {
        fail(node, "Invalid base64 inside <data>");
    }
    return builder_.dataTakenFrom(workspace_.holder,
                                  CFRangeMake(at - start, static_cast<CFIndex>(*decoded)));
}

void XmlPlistReader::checkNestingDepth(pugi::xml_node node, int depth) const {
    // A depth equal to the limit still passes. The check runs on entry, before children are read,
    // which also bounds the recursion.
    if (depth > kCFPropertyListMaxDepth) {
        fail(node, tooDeepDescription());
    }
}

void XmlPlistReader::skipBlank(pugi::xml_node parent, pugi::xml_node child,
                               const char* place) const {
    if (!isSkippable(child)) {
        fail(child, std::string("Unexpected text inside <") + place + ">");
    }
    // The node is gone after this, so callers fetch the next sibling beforehand.
    parent.remove_child(child);
}

OwnedCF XmlPlistReader::readArray(pugi::xml_node node, int depth) {
    checkNestingDepth(node, depth);
    std::vector<OwnedCF> values;
    // Each child is let go once read, so that its part of the tree can be given back.
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element) {
            skipBlank(node, child, "array");
        } else {
            values.push_back(readValue(child, depth));
            node.remove_child(child);
        }
        child = next;
    }
    return builder_.array(values);
}

// Keys and values alternate, with pending_key as the state: null while a key is expected, set
// while its value is. Both vectors grow in step, so keys[i] belongs to values[i] and their lengths
// match at the end. A repeated key is not looked for; both pairs go to the builder.
OwnedCF XmlPlistReader::readDictionary(pugi::xml_node node, int depth) {
    checkNestingDepth(node, depth);
    std::vector<OwnedCF> keys;
    std::vector<OwnedCF> values;
    std::string scratch;
    // A key is let go with its value, each blank at once.
    pugi::xml_node pending_key;
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element) {
            skipBlank(node, child, "dict");
            child = next;
            continue;
        }
        const bool is_key = std::strcmp(child.name(), "key") == 0;
        if (!pending_key && !is_key) {
            fail(child,
                 std::string("Expected <key> inside <dict> but found <") + child.name() + ">");
        }
        if (pending_key && is_key) {
            fail(pending_key, "The key " + quoted(textOf(pending_key, scratch)) + " has no value");
        }
        if (is_key) {
            keys.push_back(builder_.key(textOf(child, scratch)));
            pending_key = child;
        } else {
            values.push_back(readValue(child, depth));
            node.remove_child(pending_key);
            node.remove_child(child);
            pending_key = pugi::xml_node();
        }
        child = next;
    }
    if (pending_key) {
        fail(pending_key, "The key " + quoted(textOf(pending_key, scratch)) + " has no value");
    }
    return builder_.dictionary(keys, values);
}

// Returns an empty view for no children, a view of the parsed buffer for one piece that needs no
// decoding, and otherwise a view of scratch. The last kind is good until scratch is next used, so
// two results sharing a scratch cannot be held at once.
std::string_view XmlPlistReader::textOf(pugi::xml_node node, std::string& scratch) const {
    const pugi::xml_node first = node.first_child();
    if (!first) {
        return {};
    }
    const bool single = !first.next_sibling();
    if (single && first.type() == pugi::node_cdata) {
        return first.value();
    }
    if (single && first.type() == pugi::node_pcdata) {
        // One pass finds both the end and whether there is an entity to decode.
        const char* value = first.value();
        const char* stop = ::strchrnul(value, '&');
        if (*stop == '\0') {
            return {value, static_cast<std::size_t>(stop - value)};
        }
    }
    // Text comes in several pieces around a CDATA section or a dropped comment. CDATA is added as
    // it stands, with no references decoded; the other pieces are decoded one by one.
    scratch.clear();
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_cdata) {
            scratch += child.value();
        } else if (child.type() == pugi::node_pcdata) {
            decodeEntities(child, child.value(), scratch);
        } else {
            fail(child,
                 std::string("Unexpected <") + child.name() + "> inside <" + node.name() + ">");
        }
    }
    return scratch;
}

std::string_view XmlPlistReader::trimmedTextOf(pugi::xml_node node, std::string& scratch) const {
    return trim(textOf(node, scratch));
}

// Copies up to each ampersand, then replaces the reference. In "a &amp; b" the ampersand is at 2,
// so "a " is copied; in what is left the semicolon is at 4, name is "amp", and five bytes are
// dropped. Decoded text is not scanned again, so "&amp;lt;" yields "&lt;".
void XmlPlistReader::decodeEntities(pugi::xml_node node, std::string_view raw,
                                    std::string& out) const {
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        out += raw.substr(0, amp);
        if (amp == std::string_view::npos) {
            return;
        }
        raw.remove_prefix(amp);
        const std::size_t semicolon = raw.find(';');
        if (semicolon == std::string_view::npos) {
            fail(node, "Unterminated entity reference " + quoted(raw));
        }
        const std::string_view name = raw.substr(1, semicolon - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (!name.empty() && name.front() == '#') {
            const std::optional<char32_t> code_point = parseCharacterReference(name.substr(1));
            if (!code_point) {
                fail(node, "Invalid character reference " + quoted(raw.substr(0, semicolon + 1)));
            }
            appendUtf8(out, *code_point);
        } else {
            fail(node, "Unknown entity " + quoted(raw.substr(0, semicolon + 1)));
        }
        raw.remove_prefix(semicolon + 1);
    }
}

// offset_debug gives the node's place in the parsed buffer, which matches source_ as parsing is in
// place; it is -1 when unknown, and failAt then counts it as offset 0.
void XmlPlistReader::fail(pugi::xml_node node, const std::string& what) const {
    failAt(node.offset_debug(), what);
}

void XmlPlistReader::failAt(std::ptrdiff_t offset, const std::string& what) const {
    const auto line =
        lines_->lineAt(source_, static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    throwCorrupt(what + " on line " + std::to_string(line));
}

} // namespace plist
