#include "framework/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace framework {

namespace {

// The C.UTF-8 locale gives the lower-case mapping of every code point, independent of the
// process's own locale. Without it, only ASCII letters are folded.
locale_t UnicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Decodes one code point at text[i]; answers its length in bytes, or 0 when the bytes there are
// not a valid UTF-8 sequence.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return (cp < min || cp > 0x10FFFF || surrogate) ? 0 : length;
}

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t LowerCodePoint(char32_t cp) {
    const locale_t locale = UnicodeLocale();
    if (locale == locale_t{}) {
        return cp < 0x80 ? static_cast<char32_t>(AsciiLower(static_cast<char>(cp))) : cp;
    }
    const wint_t lower = towlower_l(static_cast<wint_t>(cp), locale);
    // A mapping into the surrogate range or beyond Unicode would not encode back; keep the
    // original then.
    return (lower > 0x10FFFF || (lower >= 0xD800 && lower <= 0xDFFF))
               ? cp
               : static_cast<char32_t>(lower);
}

} // namespace

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (IsAscii(text)) {
        std::transform(text.begin(), text.end(), std::back_inserter(out), AsciiLower);
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += AsciiLower(text[i]);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            out += text[i];
            ++i;
            continue;
        }
        EncodeUtf8(LowerCodePoint(cp), out);
        i += length;
    }
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (IsAscii(a) && IsAscii(b)) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    }
    return FoldCase(a) == FoldCase(b);
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    // The ASCII start of both texts is compared in place; folding works code point by code point,
    // so from the first other byte on, the folded rests decide.
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x >= 0x80 || y >= 0x80) {
            break;
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (i == a.size() || i == b.size()) {
        return a.size() == b.size() ? 0 : (i == a.size() ? -1 : 1);
    }
    // std::string compares as unsigned bytes, which for UTF-8 is code point order.
    const int c = FoldCase(a.substr(i)).compare(FoldCase(b.substr(i)));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ContainsFolded(std::string_view text, std::string_view foldedPart) {
    if (!IsAscii(text)) {
        return FoldCase(text).find(foldedPart) != std::string::npos;
    }
    if (foldedPart.empty()) {
        return true;
    }
    if (foldedPart.size() > text.size()) {
        return false;
    }
    // An ASCII text folds byte by byte to its lower-case letters.
    const char first = foldedPart.front();
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
    const std::string_view rest = foldedPart.substr(1);
    for (std::size_t i = 0; i + foldedPart.size() <= text.size(); ++i) {
        if ((text[i] == first || text[i] == firstUpper) &&
            std::equal(rest.begin(), rest.end(), text.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       [](char f, char t) { return f == AsciiLower(t); })) {
            return true;
        }
    }
    return false;
}

} // namespace framework
