// Strings: UTF-16 units, immutable and mutable, constant strings interned for the process.
#include "platform/cf/CFString.h"

#include "platform/cf/CFStringEncodings.h"
#include "platform/cf/CFStringInternal.h"

#include "platform/cf/AsciiBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>

// Keeps and serves string text in two layouts: an ordinary immutable string has its characters
// directly behind the object, as bytes when they all fit below 0x100 and as UTF-16 units
// otherwise, while a mutable one holds UTF-16 units in extra->units. Creation goes through
// makeString or makeStringFromLatin1 to allocateString, or through makeMutable. Operations on a
// string first check the reference, then mostly run a template through visitUnits, so results
// depend on unit values and not on the layout. Code that needs UTF-16 calls text(), which widens a
// narrow string once and keeps the copy in extra, so the view outlives the call.
std::u16string_view __CFString::text() const {
    if (mutable_object) {
        return extra->units;
    }
    if (!narrow()) {
        const std::span<const char16_t> units = wideUnits();
        return {units.data(), units.size()};
    }
    if (!extra) {
        auto made = std::make_unique<cf::StringExtra>();
        made->units.assign(narrowUnits().begin(), narrowUnits().end());
        extra = std::move(made);
    }
    return extra->units;
}

namespace cf {
namespace {

// A key of a dozen characters is one block of 48 bytes with its characters.
static_assert(sizeof(void*) != 8 || sizeof(__CFString) == 32);

// The bytes of a string object and, for an immutable one, its characters and the zero after them.
std::size_t allocationSize(bool is_mutable, CFIndex length, bool narrow) {
    // A mutable string can grow, so its characters live in extra->units and the block holds the
    // object alone; length and narrow play no part.
    if (is_mutable) {
        return sizeof(__CFString);
    }
    const std::size_t unit_size = narrow ? 1 : sizeof(char16_t);
    // The added 1 is the closing zero unit. With a 32-byte object, five characters take 32 + 6 =
    // 38 bytes when narrow and 32 + 12 = 44 when wide.
    return sizeof(__CFString) + (static_cast<std::size_t>(length) + 1) * unit_size;
}

// Frees what allocateString and makeMutable made: the object, and its characters with it.
struct StringDeleter {
    void operator()(__CFString* str) const {
        // The size is computed before the destructor runs, because it is read from the object's
        // own fields. It has to come from the same formula that was used to allocate the block.
        const std::size_t size = allocationSize(str->mutable_object, str->length(), str->narrow());
        str->~__CFString();
        freeObject(str, size);
    }
};
using StringMemory = std::unique_ptr<__CFString, StringDeleter>;

void destroyString(CFTypeRef cf) {
    auto* str = const_cast<__CFString*>(static_cast<const __CFString*>(cf));
    // The mark is written while the object still exists. The explicit reset below then frees the
    // block at once, so noteFinalized runs after the memory is gone.
    str->magic = kDeadMagic;
    StringMemory owner(str);
    owner.reset();
    noteFinalized();
}

// A new immutable string of `length` characters in one allocation with the object. fill writes
// the characters (bytes when narrow, UTF-16 units otherwise) at the pointer it is given.
template <class Fill>
CFStringRef allocateString(CFIndex length, bool narrow, bool ascii, Fill fill) {
    // Checked before any size is computed, so the size arithmetic works on a bounded length.
    if (length > __CFString::kMaxLength) {
        throwCapacity("CFStringCreate", __CFString::kMaxLength);
    }
    const std::size_t unit_size = narrow ? 1 : sizeof(char16_t);
    // A zero unit follows the characters, so an 8-bit string is also a C string.
    void* memory = allocateObject(allocationSize(false, length, narrow));
    char* chars = static_cast<char*>(memory) + sizeof(__CFString);
    // The characters go behind the object's own bytes, so they can be written before the object is
    // constructed. Nothing owns the memory yet, so fill must not throw.
    fill(chars);
    std::memset(chars + static_cast<std::size_t>(length) * unit_size, 0, unit_size);
    const auto* str = ::new (memory) __CFString(false, length, narrow, ascii);
    noteCreated();
    return str;
}

CFMutableStringRef makeMutable(std::u16string chars, CFIndex max_length) {
    // Owned from the start, so that the object is freed if allocating the StringExtra throws;
    // release() hands it to the caller only when it is complete.
    StringMemory memory(::new (allocateObject(allocationSize(true, 0, false)))
                            __CFString(true, 0, false, false));
    memory->extra = std::make_unique<StringExtra>(StringExtra{std::move(chars), max_length});
    noteCreated();
    return memory.release();
}

template <class Unit> std::u16string wideCopy(std::span<const Unit> units) {
    return std::u16string(units.begin(), units.end());
}

// Gives an independent UTF-16 copy of either layout. Narrow bytes widen to the unit of the same
// value, which is right because Latin-1 is the first 256 code points.
std::u16string wideCopy(const __CFString* str) {
    return visitUnits(str, [](auto units) { return wideCopy(units); });
}

// ORs all units together and tests the result once. This is exact only when limit is a power of
// two, as 0x80 and 0x100 are: with a limit of 3, the units 1 and 2 would OR to 3 and fail. An
// empty run of wide units gives 0 and passes.
template <class Unit> bool allBelow(std::span<const Unit> units, unsigned limit) {
    if constexpr (sizeof(Unit) == 1) {
        if (limit == 0x80) {
            return isAsciiBytes(units.data(), units.size());
        }
    }
    unsigned any = 0;
    for (const Unit unit : units) {
        any |= unit;
    }
    return any < limit;
}

// The sizes are compared first because std::equal reads b for as long as a lasts. Units of
// different width compare by value, so the byte 0xE9 equals the unit 0x00E9; this relies on the
// bytes being unsigned.
template <class A, class B> bool sameUnits(std::span<const A> a, std::span<const B> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Compares content only, so a mutable and an immutable string with the same units are equal.
// hashString has to give such strings the same hash.
bool equalStrings(CFTypeRef a, CFTypeRef b) {
    const auto* x = static_cast<CFStringRef>(a);
    const auto* y = static_cast<CFStringRef>(b);
    return visitUnits(
        x, [&](auto ux) { return visitUnits(y, [&](auto uy) { return sameUnits(ux, uy); }); });
}

// Four UTF-16 units as one word, the first in the low bits, whichever way they are stored.
std::uint64_t fourUnits(const UInt8* narrow) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, narrow, sizeof bytes);
    std::uint64_t word = bytes;
    if constexpr (std::endian::native == std::endian::little) {
        // Spreads four bytes into four 16-bit lanes in two steps. The bytes 61 62 63 64 load as
        // 0x64636261, become 0x0000646300006261 here and 0x0064006300620061 after the next line,
        // just what the wide overload gives for the same text.
        word = (word | (word << 16)) & 0x0000FFFF0000FFFFULL;
        word = (word | (word << 8)) & 0x00FF00FF00FF00FFULL;
    } else {
        // On a big-endian machine the loaded word has the first byte at the top, so the lanes are
        // built from the single bytes to keep the first unit in the low bits.
        word = std::uint64_t{narrow[0]} | std::uint64_t{narrow[1]} << 16 |
               std::uint64_t{narrow[2]} << 32 | std::uint64_t{narrow[3]} << 48;
    }
    return word;
}

std::uint64_t fourUnits(const char16_t* wide) {
    return std::uint64_t{wide[0]} | std::uint64_t{wide[1]} << 16 | std::uint64_t{wide[2]} << 32 |
           std::uint64_t{wide[3]} << 48;
}

// Over the UTF-16 units, four at a time: the same for a text kept in 8 or in 16 bits.
template <class Unit> std::uint64_t hashUnits(std::span<const Unit> units) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    // The length is part of the seed, so texts that differ only by trailing U+0000 units start
    // from different states.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ units.size();
    std::size_t i = 0;
    for (; i + 4 <= units.size(); i += 4) {
        h = (h ^ fourUnits(units.data() + i)) * kMultiplier;
        // A multiplication carries changes only towards the higher bits; this shift brings them
        // back down to the low ones.
        h ^= h >> 29;
    }
    // The last zero to three units are mixed one at a time, so nothing is read past the end. Six
    // units make one block of four and two single steps.
    for (; i < units.size(); ++i) {
        h = (h ^ static_cast<char16_t>(units[i])) * kMultiplier;
        h ^= h >> 29;
    }
    return h;
}

// The hash in the 32 bits a string keeps it in, never 0 (which means not computed yet).
std::uint32_t foldedHash(std::uint64_t h) {
    // Both halves take part in the result. When they are equal, as in 0x0000000500000005, the XOR
    // is 0 and 1 is returned instead.
    const auto folded = static_cast<std::uint32_t>(h ^ (h >> 32));
    return folded != 0 ? folded : 1;
}

CFHashCode hashString(CFTypeRef cf) {
    const auto* str = static_cast<CFStringRef>(cf);
    // A nonzero value is a hash kept by an earlier call. This function never stores one for a
    // mutable string, whose units may change, nor for an immortal one, which threads share and
    // where an unguarded write would be a data race.
    if (str->hash_code != 0) {
        return str->hash_code;
    }
    const std::uint32_t h =
        foldedHash(visitUnits(str, [](auto units) { return hashUnits(units); }));
    // An ordinary immutable string cannot change, and belongs to one thread: keep its hash.
    if (!str->mutable_object && !str->immortal) {
        str->hash_code = h;
    }
    return h;
}

} // namespace

// Gives the value hashString gives for a string of the same characters, so a key can be looked up
// by its bytes without making a string. Pair it with equalsASCII to confirm a match.
CFHashCode hashOfASCII(std::string_view ascii) {
    return foldedHash(hashUnits(
        std::span<const UInt8>(reinterpret_cast<const UInt8*>(ascii.data()), ascii.size())));
}

// Compares against the bytes in place, with no allocation, whichever layout the string has.
bool equalsASCII(const __CFString* str, std::string_view ascii) {
    const std::span<const UInt8> units(reinterpret_cast<const UInt8*>(ascii.data()), ascii.size());
    return visitUnits(str, [&](auto own) { return sameUnits(own, units); });
}

namespace {

std::string utf8Of(const __CFString* str) {
    // Wide text goes through the general converter, which can handle surrogates. A narrow string
    // is encoded below straight from its bytes, so no UTF-16 copy is made and left in extra.
    if (!str->isNarrow()) {
        return toUTF8(str->text());
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(str->length()));
    for (const UInt8 byte : str->narrowUnits()) {
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
        } else {
            // Characters from U+0080 to U+00FF take exactly two bytes in UTF-8: 0xE9 gives 0xC0 |
            // 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

std::string describeString(CFTypeRef cf) {
    return "{contents = \"" + utf8Of(static_cast<CFStringRef>(cf)) + "\"}";
}

const __CFString* checked(CFStringRef str, const char* function) {
    return as<__CFString>(str, kStringTypeID, function);
}

__CFString* checkedMutable(CFMutableStringRef str, const char* function) {
    return asMutable<__CFString>(str, kStringTypeID, function);
}

void appendChecked(__CFString* target, std::u16string_view chars, const char* function) {
    // The limit is tested before anything is appended, so a refused append leaves the target as it
    // was. A max_length of 0 means no limit, and reaching the limit exactly is allowed.
    const CFIndex new_length = static_cast<CFIndex>(target->extra->units.size() + chars.size());
    if (target->extra->max_length > 0 && new_length > target->extra->max_length) {
        throwCapacity(function, target->extra->max_length);
    }
    target->extra->units.append(chars);
}

// Encodings in which every character below U+0080 is the byte of the same value.
bool asciiCompatible(CFStringEncoding encoding) {
    return encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII ||
           encoding == kCFStringEncodingISOLatin1 || encoding == kCFStringEncodingMacRoman ||
           encoding == kCFStringEncodingWindowsLatin1;
}

// Whether the 8-bit characters are, byte for byte, their own encoding.
bool bytesAreEncoding(std::span<const UInt8> units, CFStringEncoding encoding) {
    // Latin-1 qualifies whatever the bytes are. The other compatible encodings qualify only for
    // pure ASCII, since they represent higher characters differently: 0xE9 alone is not the UTF-8
    // form of U+00E9.
    return encoding == kCFStringEncodingISOLatin1 ||
           (asciiCompatible(encoding) && allBelow(units, 0x80));
}

CFStringRef createFromBytes(std::string_view bytes, CFStringEncoding encoding, bool external) {
    const std::span<const UInt8> units(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
    // Bytes that already match the narrow layout are copied without decoding. The rest is decoded
    // to UTF-16, and bytes that cannot be decoded give a null result, not an exception.
    if (bytesAreEncoding(units, encoding)) {
        return makeStringFromLatin1(bytes);
    }
    const auto chars = decodeBytes(bytes, encoding, external);
    return chars ? makeString(*chars) : nullptr;
}

// Interned strings, found by the bytes of their literal. Both containers of objects are deques
// because appending to a deque does not move its elements: the pointers in by_bytes, and views of
// texts, stay valid as the table grows. The mutex guards all the members.
struct ConstantTable {
    std::mutex mutex;
    std::deque<std::u16string> texts;
    std::deque<__CFString> strings;
    std::unordered_map<std::string, const __CFString*> by_bytes;
};

} // namespace

// The functions the object system calls for a string. equalStrings and hashString must be changed
// together, since equal strings have to hash alike. constinit makes the record ready before any
// dynamic initialization runs.
constinit const ClassRecord kStringClass = {"CFString", destroyString, equalStrings, hashString,
                                            describeString};

CFStringRef makeString(std::u16string_view chars) {
    const auto length = static_cast<CFIndex>(chars.size());
    const std::span<const char16_t> units(chars.data(), chars.size());
    // Picks the smallest layout for the whole string: U+00E9 alone is kept as one byte, but a
    // single U+20AC makes every character take 16 bits. Empty text becomes narrow and ASCII. The
    // ASCII flag is settled here, so later questions about it need no scan.
    if (allBelow(units, 0x100)) {
        return allocateString(length, true, allBelow(units, 0x80), [&](char* out) {
            std::transform(units.begin(), units.end(), out,
                           [](char16_t unit) { return static_cast<char>(unit); });
        });
    }
    return allocateString(length, false, false, [&](char* out) {
        std::memcpy(out, chars.data(), chars.size() * sizeof(char16_t));
    });
}

CFStringRef makeStringFromLatin1(std::string_view latin1) {
    // Each byte is one character, so the bytes are stored unchanged and only the ASCII flag has to
    // be computed.
    const std::span<const UInt8> units(reinterpret_cast<const UInt8*>(latin1.data()),
                                       latin1.size());
    return allocateString(static_cast<CFIndex>(latin1.size()), true, allBelow(units, 0x80),
                          [&](char* out) { std::copy(latin1.begin(), latin1.end(), out); });
}

CFStringRef makeStringFromUTF8(std::string_view utf8) {
    const std::span<const UInt8> units(reinterpret_cast<const UInt8*>(utf8.data()), utf8.size());
    // ASCII is the same in UTF-8 and Latin-1, so it needs no decoding. Other text is decoded
    // first, and makeString may still store it narrow: the bytes C3 A9 end up as the single byte
    // E9.
    if (allBelow(units, 0x80)) {
        return makeStringFromLatin1(utf8);
    }
    return makeString(fromUTF8(utf8));
}

const __CFString* checkedString(CFStringRef str, const char* function) {
    return checked(str, function);
}

// The view belongs to the string: it must not be used after the string is freed, nor after a
// mutable string changes.
std::u16string_view stringChars(CFStringRef str, const char* function) {
    return checked(str, function)->text();
}

// A U+0000 in the string becomes a zero byte in the result, so use the size of the returned string
// and not a C-string length. A bad reference is reported under the name CFStringGetCString.
std::string utf8Text(CFStringRef str) {
    return utf8Of(checked(str, "CFStringGetCString"));
}

} // namespace cf

using namespace cf;

CFTypeID CFStringGetTypeID() {
    return kStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* c_str,
                                      CFStringEncoding encoding) {
    // Tested first because building a string_view from a null pointer is undefined.
    if (c_str == nullptr) {
        throwInvalid("CFStringCreateWithCString", "NULL C string");
    }
    return createFromBytes(std::string_view(c_str), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex num_bytes,
                                    CFStringEncoding encoding, Boolean is_external_representation) {
    // A NULL buffer is accepted only with a count of zero. Negative counts are refused before the
    // cast below, which would turn -1 into a huge size.
    if (num_bytes < 0 || (bytes == nullptr && num_bytes > 0)) {
        throwInvalid("CFStringCreateWithBytes", "bad byte buffer");
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes),
                                static_cast<size_t>(num_bytes));
    return createFromBytes(view, encoding, is_external_representation != 0);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex num_chars) {
    if (num_chars < 0 || (chars == nullptr && num_chars > 0)) {
        throwInvalid("CFStringCreateWithCharacters", "bad character buffer");
    }
    // Units are taken as given: surrogates are not checked for pairing, and zero units count as
    // characters.
    return makeString(std::u16string_view(reinterpret_cast<const char16_t*>(chars),
                                          static_cast<size_t>(num_chars)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
    const __CFString* source = checked(str, "CFStringCreateCopy");
    if (!source->mutable_object) {
        // An immutable string cannot change, so the copy may be the string itself.
        return static_cast<CFStringRef>(CFRetain(str));
    }
    // The source may change later, so the characters are copied. The copy can be narrower than the
    // source, since makeString chooses the layout anew.
    return makeString(source->text());
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex max_length) {
    if (max_length < 0) {
        throwInvalid("CFStringCreateMutable", "negative maximum length");
    }
    // max_length is kept as a limit for later appends; no room is reserved for it.
    return makeMutable(std::u16string(), max_length);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex max_length, CFStringRef str) {
    const __CFString* source = checked(str, "CFStringCreateMutableCopy");
    if (max_length < 0) {
        throwInvalid("CFStringCreateMutableCopy", "negative maximum length");
    }
    // The new string must obey its limit from the start, as appendChecked tests only what is added
    // later. Copying 5 characters with a limit of 4 throws; a limit of 5 or 0 is accepted.
    if (max_length > 0 && source->size() > max_length) {
        throwCapacity("CFStringCreateMutableCopy", max_length);
    }
    return makeMutable(wideCopy(source), max_length);
}

CFIndex CFStringGetLength(CFStringRef str) {
    return checked(str, "CFStringGetLength")->size();
}

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx) {
    const __CFString* source = checked(str, "CFStringGetCharacterAtIndex");
    // An index equal to the length is already outside, so an empty string has no valid index.
    if (idx < 0 || idx >= source->size()) {
        throwRange("CFStringGetCharacterAtIndex", "index " + std::to_string(idx) +
                                                      " outside a string of " +
                                                      std::to_string(source->size()));
    }
    return visitUnits(
        source, [&](auto units) { return static_cast<UniChar>(units[static_cast<size_t>(idx)]); });
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
    const __CFString* source = checked(str, "CFStringGetCharacters");
    checkRange(range, source->size(), "CFStringGetCharacters");
    // A NULL buffer is allowed when the range is empty, because nothing is written then.
    if (buffer == nullptr && range.length > 0) {
        throwInvalid("CFStringGetCharacters", "NULL buffer");
    }
    // The range was checked against the size above, which subspan requires. Narrow characters are
    // widened as they are copied.
    visitUnits(source, [&](auto units) {
        const auto part =
            units.subspan(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
        std::copy(part.begin(), part.end(), buffer);
    });
}

const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
    const __CFString* source = checked(str, "CFStringGetCStringPtr");
    // The pointer is given out only if the stored bytes need no conversion. A narrow string with
    // U+00E9 is usable as Latin-1, but not as UTF-8, where that character takes two bytes.
    const bool usable = source->isNarrow() && (encoding == kCFStringEncodingISOLatin1 ||
                                               (source->ascii() && asciiCompatible(encoding)));
    return usable ? static_cast<const char*>(source->characters()) : nullptr;
}

const UniChar* CFStringGetCharactersPtr(CFStringRef str) {
    const __CFString* source = checked(str, "CFStringGetCharactersPtr");
    if (source->isNarrow()) {
        return nullptr;
    }
    return reinterpret_cast<const UniChar*>(source->wideUnits().data());
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    CFIndex per_unit = 1;
    if (encoding == kCFStringEncodingUTF8) {
        per_unit = 3; // a surrogate pair takes 4 bytes for 2 units
    } else if (encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
               encoding == kCFStringEncodingUTF16LE) {
        per_unit = 2;
    }
    // Dividing the maximum avoids an overflow in the test itself. A negative length is answered
    // with kCFNotFound too; a length of 10 in UTF-8 gives 30.
    if (length < 0 || length > std::numeric_limits<CFIndex>::max() / per_unit) {
        return kCFNotFound;
    }
    return length * per_unit;
}

namespace {

// Encodes characters of a string: 8-bit characters that are their own encoding are copied as
// they are, everything else goes through the general encoder.
EncodeResult encodeRange(const __CFString* source, CFRange range, CFStringEncoding encoding,
                         UInt8 loss_byte, bool external, UInt8* out, CFIndex max_bytes) {
    const auto first = static_cast<size_t>(range.location);
    const auto count = static_cast<size_t>(range.length);
    if (source->isNarrow()) {
        const auto units = source->narrowUnits().subspan(first, count);
        if (bytesAreEncoding(units, encoding)) {
            // Without a buffer this only measures, so max_bytes is ignored. With one, the copy
            // stops at whichever is shorter, the range or the room.
            const CFIndex n = out == nullptr ? range.length : std::min(range.length, max_bytes);
            if (out != nullptr) {
                std::copy_n(units.begin(), n, out);
            }
            // One byte per character here, so the count of units and the count of bytes are the
            // same number.
            return EncodeResult{n, n};
        }
        // The encoder takes UTF-16 only, so the requested part, and not the whole string, is
        // widened into a temporary.
        return encodeChars(wideCopy(units), encoding, loss_byte, external, out, max_bytes);
    }
    const auto units = source->wideUnits().subspan(first, count);
    return encodeChars(std::u16string_view(units.data(), units.size()), encoding, loss_byte,
                       external, out, max_bytes);
}

} // namespace

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding) {
    const __CFString* source = checked(str, "CFStringGetCString");
    if (buffer == nullptr || buffer_size <= 0) {
        return false;
    }
    auto* out = reinterpret_cast<UInt8*>(buffer);
    // One byte is held back for the closing zero. "abc" in a buffer of 3 leaves room for 2 bytes,
    // so 2 of 3 units are converted and the call fails.
    const EncodeResult result = encodeRange(source, CFRangeMake(0, source->size()), encoding, 0,
                                            false, out, buffer_size - 1);
    // Partial text is not handed out: the buffer becomes an empty string instead. The encoding is
    // tested as well, because for an empty string the counts can match at 0 without anything
    // having been encoded.
    if (result.units_converted != source->size() || !isKnownEncoding(encoding)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[result.bytes] = '\0';
    return true;
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 loss_byte,
                         Boolean is_external_representation, UInt8* buffer, CFIndex max_buf_len,
                         CFIndex* used_buf_len) {
    const __CFString* source = checked(str, "CFStringGetBytes");
    checkRange(range, source->size(), "CFStringGetBytes");
    if (max_buf_len < 0) {
        throwInvalid("CFStringGetBytes", "negative buffer length");
    }
    // A short buffer or an unconvertible character is not an exception here: the returned count
    // tells how far the conversion got, so a caller can go on from there.
    const EncodeResult result = encodeRange(source, range, encoding, loss_byte,
                                            is_external_representation != 0, buffer, max_buf_len);
    if (used_buf_len != nullptr) {
        *used_buf_len = result.bytes;
    }
    return result.units_converted;
}

namespace {

template <class Unit> bool isDigit(Unit u) {
    return u >= '0' && u <= '9';
}

// The run of digits at units[i..], without its leading zeros (one zero stays).
template <class Unit>
std::span<const Unit> digitRun(std::span<const Unit> units, size_t i, size_t& end) {
    // end is set past all the digits, zeros included, so the caller can skip the whole run even
    // though the returned span is shorter. "007" gives "7" with end three further on, and "000"
    // gives "0".
    end = i;
    while (end < units.size() && isDigit(units[end])) {
        ++end;
    }
    std::span<const Unit> run = units.subspan(i, end - i);
    while (run.size() > 1 && run.front() == '0') {
        run = run.subspan(1);
    }
    return run;
}

// Compares runs of ASCII digits by their value, the rest unit by unit.
template <class A, class B>
CFComparisonResult compareUnits(std::span<const A> a, std::span<const B> b, bool fold,
                                bool numeric) {
    // The two positions are separate because equal numbers may have different lengths, as in "a01"
    // and "a1".
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (numeric && isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = 0;
            size_t ej = 0;
            const auto da = digitRun(a, i, ei);
            const auto db = digitRun(b, j, ej);
            // Without leading zeros the longer run is the larger number, so "file10" comes after
            // "file9". No integer is formed, so runs of any length compare without overflow.
            if (da.size() != db.size()) {
                return da.size() < db.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
            }
            // The runs have equal length here, so the first differing digit decides, and reading
            // db as far as da lasts is within bounds.
            const auto [pa, pb] = std::mismatch(da.begin(), da.end(), db.begin());
            if (pa != da.end()) {
                return *pa < *pb ? kCFCompareLessThan : kCFCompareGreaterThan;
            }
            // Equal values are skipped whole. So "a01" and "a1" compare as equal with the numeric
            // option, although equalStrings tells them apart.
            i = ei;
            j = ej;
            continue;
        }
        const auto ua = static_cast<char16_t>(a[i]);
        const auto ub = static_cast<char16_t>(b[j]);
        // Folding to lower case affects the order as well as equality: 'A' (0x41) sorts before '_'
        // (0x5F), but folded to 'a' (0x61) it sorts after it.
        const char16_t ca = fold ? lowercaseUnit(ua) : ua;
        const char16_t cb = fold ? lowercaseUnit(ub) : ub;
        if (ca != cb) {
            // The order is by code unit, not by code point: U+FF21 sorts after U+1F600, whose
            // first unit is 0xD83D.
            return ca < cb ? kCFCompareLessThan : kCFCompareGreaterThan;
        }
        ++i;
        ++j;
    }
    // One side has run out with no difference found, so the text that is a prefix of the other
    // comes first.
    const bool a_done = i == a.size();
    const bool b_done = j == b.size();
    if (a_done && b_done) {
        return kCFCompareEqualTo;
    }
    return a_done ? kCFCompareLessThan : kCFCompareGreaterThan;
}

} // namespace

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags flags) {
    const __CFString* x = checked(a, "CFStringCompare");
    const __CFString* y = checked(b, "CFStringCompare");
    const bool fold = (flags & kCFCompareCaseInsensitive) != 0;
    const bool numeric = (flags & kCFCompareNumerically) != 0;
    // The nested visits pick the template for the two layouts, so narrow and wide strings are
    // compared without converting either.
    return visitUnits(x, [&](auto ux) {
        return visitUnits(y, [&](auto uy) { return compareUnits(ux, uy, fold, numeric); });
    });
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended) {
    __CFString* target = checkedMutable(str, "CFStringAppend");
    // Copied first: appended may be str itself.
    const std::u16string chars = wideCopy(checked(appended, "CFStringAppend"));
    appendChecked(target, chars, "CFStringAppend");
}

void CFStringAppendCString(CFMutableStringRef str, const char* c_str, CFStringEncoding encoding) {
    __CFString* target = checkedMutable(str, "CFStringAppendCString");
    if (c_str == nullptr) {
        throwInvalid("CFStringAppendCString", "NULL C string");
    }
    const auto chars = decodeBytes(std::string_view(c_str), encoding, false);
    // There is no result to return as NULL, so undecodable bytes throw. Decoding is finished
    // before the append, so the target is unchanged then.
    if (!chars) {
        throwInvalid("CFStringAppendCString", "bytes not valid in the encoding");
    }
    appendChecked(target, *chars, "CFStringAppendCString");
}

void CFStringLowercase(CFMutableStringRef str, CFLocaleRef) {
    std::u16string& units = checkedMutable(str, "CFStringLowercase")->extra->units;
    // Each unit maps to one unit, so the work is done in place and the length limit needs no new
    // check.
    std::transform(units.begin(), units.end(), units.begin(), lowercaseUnit);
}

void CFStringUppercase(CFMutableStringRef str, CFLocaleRef) {
    std::u16string& units = checkedMutable(str, "CFStringUppercase")->extra->units;
    // Lowercasing afterwards need not restore the text: dotless i (U+0131) becomes 'I', which
    // lowercases to 'i'.
    std::transform(units.begin(), units.end(), units.begin(), uppercaseUnit);
}

CFStringRef __CFStringMakeConstantString(const char* c_str) {
    if (c_str == nullptr) {
        throwInvalid("CFSTR", "NULL C string");
    }
    static Immortal<ConstantTable> table;
    // Held through both the search and the insertion, so threads asking for the same literal at
    // once get the same pointer.
    const std::lock_guard lock(table->mutex);
    const std::string key(c_str);
    const auto found = table->by_bytes.find(key);
    if (found != table->by_bytes.end()) {
        return found->second;
    }
    // Literals are UTF-8; a byte that is not read as Latin-1 so no text is refused.
    auto chars = decodeBytes(key, kCFStringEncodingUTF8, false);
    if (!chars) {
        chars = decodeBytes(key, kCFStringEncodingISOLatin1, false);
    }
    // The text is moved into the table first and the string is made from that stored copy, because
    // the local chars ends with this call.
    const std::u16string& text = table->texts.emplace_back(std::move(*chars));
    const __CFString* string = &table->strings.emplace_back(std::u16string_view(text));
    table->by_bytes.emplace(key, string);
    return string;
}
