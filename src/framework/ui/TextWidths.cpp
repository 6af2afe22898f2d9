#include "framework/ui/TextWidths.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <functional>
#include <utility>

namespace framework {

namespace {

// kMargin: a text whose estimate is below the widest width by this factor is not measured:
// shaping narrows texts (ligatures, joined forms, most kerning) far more often than it widens them,
// and never by this much.

// Characters that shaping leaves as they are, apart from kerning: Latin letters with their
// accented forms and the common punctuation (dashes, quotes, the ellipsis).
bool IsSimple(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x0300) || (c >= 0x2010 && c <= 0x2027);
}

// The code point at text[i] and the number of its bytes; a byte that starts no valid sequence
// stands for itself (as U+FFFD would).
char32_t Decode(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) {
        length = 1;
    }
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return length == 1 && lead >= 0x80 ? char32_t{0xFFFD} : code;
}

} // namespace

TextWidths::TextWidths(const QFont& font, const QPaintDevice* device)
    : mMetrics(font, const_cast<QPaintDevice*>(device)) {
    for (std::size_t c = 0x20; c < mAscii.size(); ++c) {
        mAscii[c] = mMetrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }
}

double TextWidths::Exact(std::string_view text) const {
    return mMetrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

double TextWidths::WidestOf(std::string_view characters) const {
    double widest = 0;
    for (const char character : characters) {
        const auto byte = static_cast<unsigned char>(character);
        widest = std::max(widest, byte < mAscii.size() ? mAscii[byte] : 0.0);
    }
    return widest;
}

double TextWidths::CharacterWidth(char32_t character) {
    const auto found = mOthers.find(character);
    if (found != mOthers.end()) {
        return found->second;
    }
    // As a string, so that a character the font lacks is measured in the font that draws it.
    const double width = mMetrics.horizontalAdvance(QString::fromUcs4(&character, 1));
    mOthers.emplace(character, width);
    return width;
}

double TextWidths::Estimate(std::string_view text) {
    bool simple = true;
    return Estimate(text, simple);
}

double TextWidths::Estimate(std::string_view text, bool& simple) {
    double width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            simple = false;
            return std::numeric_limits<double>::infinity();
        }
        if (byte < 0x80) {
            width += mAscii[byte];
            ++i;
        } else {
            const char32_t character = Decode(text, i);
            simple = simple && IsSimple(character);
            width += CharacterWidth(character);
        }
    }
    return width;
}

double TextWidths::Widest(std::span<const std::string_view> texts) {
    // Texts of simple characters are as wide as their characters: shaping only kerns them, by a
    // pixel here and there. The others are measured where they could be the widest.
    double widest = 0;
    std::vector<std::pair<double, std::size_t>> others;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        bool simple = true;
        const double estimate = Estimate(texts[i], simple);
        if (simple) {
            widest = std::max(widest, estimate);
        } else {
            others.emplace_back(estimate, i);
        }
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    for (const auto& [estimate, i] : others) {
        if (estimate * kMargin < widest) {
            break;
        }
        widest = std::max(widest, Exact(texts[i]));
    }
    return widest;
}

} // namespace framework
