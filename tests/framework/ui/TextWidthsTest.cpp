/*
 * Checks the quicker measurements of TextWidths against its own Exact(), using the application
 * font. Widest() and Estimate() may fall at most 0.5 short of the exact width and run at most 2.0
 * over it, so the tests accept an uneven band instead of equality. The font comes from
 * QGuiApplication, which has to exist before the tests run.
 */
#include "framework/ui/TextWidths.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using framework::TextWidths;

TEST(TextWidthsTest, TheWidestTextIsFoundWhateverItsScript) {
    const QFont font = QGuiApplication::font();
    TextWidths widths(font, nullptr);
    const std::vector<std::vector<std::string>> sets = {
        {"short", "a somewhat longer text", "mid text"},
        {"plain ASCII", "Ünïcödé wîth áccents and more", "x"},
        {"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", "ab"},
        {"tab\tinside", "a text without one"},
        {"\u2026 (300 bytes total)>", "<0B30557A>"},
        {},
    };
    for (const auto& texts : sets) {
        double expected = 0;
        for (const std::string& text : texts) {
            expected = std::max(expected, widths.Exact(text));
        }
        // Latin and punctuation take the widths of their characters: kerning apart, their width.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        // The views point into texts, which outlives the call. For the empty set expected stays 0,
        // and the messages below must not touch texts[0].
        const double widest = widths.Widest(views);
        EXPECT_GE(widest, expected - 0.5) << (texts.empty() ? "" : texts[0]);
        EXPECT_LE(widest, expected + 2.0) << (texts.empty() ? "" : texts[0]);
    }
}

TEST(TextWidthsTest, TheEstimateOfPlainTextIsItsWidthBeforeKerning) {
    const QFont font = QGuiApplication::font();
    TextWidths widths(font, nullptr);
    for (const char* text : {"value number 12345 of the benchmark", "<01020304 05>", "WAVE"}) {
        EXPECT_GE(widths.Estimate(text), widths.Exact(text) - 0.5) << text;
        EXPECT_LE(widths.Estimate(text), widths.Exact(text) + 2.0) << text;
    }
    // A line break gives no finite estimate, so such a text cannot be held to the band above.
    EXPECT_TRUE(std::isinf(widths.Estimate("line\nbreak"))) << "measured exactly, always";
}

} // namespace
