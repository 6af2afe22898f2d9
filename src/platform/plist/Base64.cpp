#include "platform/plist/Base64.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plist {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSpace = 0xFE;
constexpr std::uint8_t kPad = 0xFD;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    for (const char c : {' ', '\t', '\r', '\n'}) {
        table[static_cast<unsigned char>(c)] = kSpace;
    }
    table['='] = kPad;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

// For the bulk of a text: the sextet of each character already shifted to its place in a group of
// four (shift 18, 12, 6 or 0); a character outside the alphabet sets a bit above the group's 24.
constexpr std::uint32_t kNotAlphabet = 0x80000000u;

constexpr std::array<std::uint32_t, 256> makeShiftedTable(unsigned shift) {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = kDecode[c] < 64 ? std::uint32_t{kDecode[c]} << shift : kNotAlphabet;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kShifted0 = makeShiftedTable(18);
constexpr std::array<std::uint32_t, 256> kShifted1 = makeShiftedTable(12);
constexpr std::array<std::uint32_t, 256> kShifted2 = makeShiftedTable(6);
constexpr std::array<std::uint32_t, 256> kShifted3 = makeShiftedTable(0);

// The 24 bits of four alphabet characters, or a value with kNotAlphabet set.
inline std::uint32_t group(const unsigned char* in) {
    return kShifted0[in[0]] | kShifted1[in[1]] | kShifted2[in[2]] | kShifted3[in[3]];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VM_BASE64_AVX2 1

// Thirty-two alphabet characters at a time with AVX2 byte shuffles: each character is checked
// through two nibble tables, moved to its sextet by an offset chosen by its high nibble, and the
// sextets are packed into 24 bytes (and 8 more that the next block overwrites). Stops at the
// first block that holds anything else (white space, padding, an invalid character), leaving it
// to the caller.
__attribute__((target("avx2"))) void
decodeWideBlocks(const unsigned char*& in, const unsigned char* end, std::uint8_t*& out) {
    const __m256i low_table =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                  0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A));
    const __m256i high_table =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                                  0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
    const __m256i offsets = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pack_pairs = _mm256_set1_epi32(0x01400140);
    const __m256i pack_quads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    while (end - in >= 32) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
        const __m256i low = _mm256_and_si256(chars, nibble);
        const __m256i flags = _mm256_and_si256(_mm256_shuffle_epi8(low_table, low),
                                               _mm256_shuffle_epi8(high_table, high));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(flags, zero)) != -1) {
            break;
        }
        const __m256i is_slash = _mm256_cmpeq_epi8(chars, slash);
        const __m256i sextets =
            _mm256_add_epi8(chars, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(is_slash, high)));
        const __m256i pairs = _mm256_maddubs_epi16(sextets, pack_pairs);
        const __m256i quads = _mm256_madd_epi16(pairs, pack_quads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, order), join);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
        in += 32;
        out += 24;
    }
}

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

inline void putGroup(std::uint8_t* out, std::uint32_t bits) {
    out[0] = static_cast<std::uint8_t>(bits >> 16);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits);
}

void encodeGroup(char* out, const std::uint8_t* in, std::size_t count) {
    const std::uint32_t bits = (std::uint32_t{in[0]} << 16) |
                               (count > 1 ? std::uint32_t{in[1]} << 8 : 0) |
                               (count > 2 ? std::uint32_t{in[2]} : 0);
    out[0] = kAlphabet[(bits >> 18) & 0x3F];
    out[1] = kAlphabet[(bits >> 12) & 0x3F];
    out[2] = count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    out[3] = count > 2 ? kAlphabet[bits & 0x3F] : '=';
}

} // namespace

namespace {

void encodeRun(char* dest, const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; i += 3, dest += 4) {
        encodeGroup(dest, bytes + i, std::min<std::size_t>(3, length - i));
    }
}

} // namespace

std::size_t base64Length(std::size_t length) {
    return (length + 2) / 3 * 4;
}

std::size_t base64LinesLength(std::size_t length, std::size_t line_length,
                              std::size_t indent_length) {
    const std::size_t bytes_per_line = line_length / 4 * 3;
    const std::size_t lines = (length + bytes_per_line - 1) / bytes_per_line;
    return lines * (indent_length + 1) + base64Length(length);
}

char* writeBase64Lines(char* out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent) {
    const std::size_t bytes_per_line = line_length / 4 * 3;
    for (std::size_t start = 0; start < length; start += bytes_per_line) {
        const std::size_t end = std::min(length, start + bytes_per_line);
        out = std::copy(indent.begin(), indent.end(), out);
        out = writeBase64(out, bytes + start, end - start);
        *out++ = '\n';
    }
    return out;
}

char* writeBase64(char* out, const std::uint8_t* bytes, std::size_t length) {
    encodeRun(out, bytes, length);
    return out + base64Length(length);
}

void appendBase64Lines(std::string& out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent) {
    const std::size_t at = out.size();
    out.resize(at + base64LinesLength(length, line_length, indent.size()));
    writeBase64Lines(out.data() + at, bytes, length, line_length, indent);
}

void appendBase64(std::string& out, const std::uint8_t* bytes, std::size_t length) {
    const std::size_t at = out.size();
    out.resize(at + base64Length(length));
    writeBase64(out.data() + at, bytes, length);
}

std::size_t decodedSizeLimit(std::string_view text) {
    // Three bytes per group of four, the two or three of a last short group, and eight more that
    // blocks of characters write past their bytes.
    return text.size() / 4 * 3 + 3 + 8;
}

std::optional<std::size_t> decodeBase64(std::string_view text, std::uint8_t* const start) {
    std::uint8_t* out = start;
    std::uint32_t bits = 0;
    int pending = 0; // sextets in `bits`
    int padding = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = in + text.size();
    while (in < end) {
        // Whole groups of four alphabet characters, the bulk of any long text, go at once: in
        // blocks while they last, then one group at a time up to the next other character.
        if (pending == 0 && padding == 0) {
#ifdef VM_BASE64_AVX2
            if (hasAvx2()) {
                decodeWideBlocks(in, end, out);
            }
#endif
            while (end - in >= 16) {
                const std::uint32_t g0 = group(in);
                const std::uint32_t g1 = group(in + 4);
                const std::uint32_t g2 = group(in + 8);
                const std::uint32_t g3 = group(in + 12);
                if (((g0 | g1 | g2 | g3) & kNotAlphabet) != 0) {
                    break;
                }
                putGroup(out, g0);
                putGroup(out + 3, g1);
                putGroup(out + 6, g2);
                putGroup(out + 9, g3);
                out += 12;
                in += 16;
            }
            while (end - in >= 4) {
                const std::uint32_t g = group(in);
                if ((g & kNotAlphabet) != 0) {
                    break;
                }
                putGroup(out, g);
                out += 3;
                in += 4;
            }
            if (in == end) {
                break;
            }
        }
        // One character at a time: white space (a run at once), padding, and the characters of a
        // group that white space interrupts.
        const std::uint8_t value = kDecode[*in++];
        if (value == kSpace) {
            while (in < end && kDecode[*in] == kSpace) {
                ++in;
            }
            continue;
        }
        if (value == kInvalid || (padding > 0 && value != kPad)) {
            return std::nullopt;
        }
        if (value == kPad) {
            ++padding;
            continue;
        }
        bits = (bits << 6) | value;
        if (++pending == 4) {
            out[0] = static_cast<std::uint8_t>(bits >> 16);
            out[1] = static_cast<std::uint8_t>(bits >> 8);
            out[2] = static_cast<std::uint8_t>(bits);
            out += 3;
            bits = 0;
            pending = 0;
        }
    }
    if (pending == 1 || padding > 2 || (padding > 0 && pending + padding != 4)) {
        return std::nullopt;
    }
    if (pending == 2) {
        *out++ = static_cast<std::uint8_t>(bits >> 4);
    } else if (pending == 3) {
        *out++ = static_cast<std::uint8_t>(bits >> 10);
        *out++ = static_cast<std::uint8_t>(bits >> 2);
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace plist
