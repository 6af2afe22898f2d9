#pragma once
// Widths of texts in one font, for sizing a column to its widest text. Measuring a text exactly
// costs its shaping, so the widest of many texts is found from cheap estimates (the sum of the
// widths of its characters, each measured once): texts of Latin letters and common punctuation
// take their estimate, others are measured exactly where they could be the widest.

#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace framework {

class TextWidths {
public:
    // Widths as text drawn on device (nullptr: the screen) in font.
    TextWidths(const QFont& font, const QPaintDevice* device);

    double Exact(std::string_view text) const;
    // The sum of the characters' own widths; a text with control characters (whose width depends
    // on where they stand) counts as wider than any other, so that it is measured exactly.
    double Estimate(std::string_view text);
    // The same, and whether every character is one that shaping leaves alone: the estimate of
    // such a simple text is its width.
    double Estimate(std::string_view text, bool& simple);
    // The widest of these ASCII characters: a text of n of them is at most n times as wide.
    double WidestOf(std::string_view characters) const;
    // A text's estimate exceeds its width by less than this factor: a text whose estimate is
    // below a width by it is narrower than that width.
    static constexpr double kMargin = 1.25;
    // The width of the widest text (0 for none).
    double Widest(std::span<const std::string_view> texts);

private:
    double CharacterWidth(char32_t character);

    QFontMetricsF mMetrics;
    std::array<double, 128> mAscii{};
    std::unordered_map<char32_t, double> mOthers;
};

} // namespace framework
