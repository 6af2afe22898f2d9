#include "platform/plist/Base64.h"

#include <array>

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

void appendBase64Lines(std::string& out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent) {
    const std::size_t bytes_per_line = line_length / 4 * 3;
    const std::size_t lines = (length + bytes_per_line - 1) / bytes_per_line;
    out.reserve(out.size() + lines * (indent.size() + 1) + (length + 2) / 3 * 4);
    for (std::size_t start = 0; start < length; start += bytes_per_line) {
        const std::size_t end = std::min(length, start + bytes_per_line);
        out += indent;
        const std::size_t at = out.size();
        out.resize(at + (end - start + 2) / 3 * 4);
        char* dest = out.data() + at;
        for (std::size_t i = start; i < end; i += 3, dest += 4) {
            encodeGroup(dest, bytes + i, std::min<std::size_t>(3, end - i));
        }
        out += '\n';
    }
}

std::optional<DecodedBytes> decodeBase64(std::string_view text) {
    DecodedBytes result;
    // Left uninitialised: a large document would otherwise be written twice.
    result.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(text.size() / 4 * 3 + 3);
    std::uint8_t* out = result.bytes.get();
    std::uint32_t bits = 0;
    int pending = 0; // sextets in `bits`
    int padding = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = in + text.size();
    while (in < end) {
        // Whole groups of four alphabet characters, the bulk of any long text, go at once.
        if (pending == 0 && padding == 0 && end - in >= 4) {
            const std::uint32_t a = kDecode[in[0]];
            const std::uint32_t b = kDecode[in[1]];
            const std::uint32_t c = kDecode[in[2]];
            const std::uint32_t d = kDecode[in[3]];
            if ((a | b | c | d) < 64) {
                const std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
                out[0] = static_cast<std::uint8_t>(group >> 16);
                out[1] = static_cast<std::uint8_t>(group >> 8);
                out[2] = static_cast<std::uint8_t>(group);
                out += 3;
                in += 4;
                continue;
            }
        }
        const std::uint8_t value = kDecode[*in++];
        if (value == kSpace) {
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
    result.size = static_cast<std::size_t>(out - result.bytes.get());
    return result;
}

} // namespace plist
