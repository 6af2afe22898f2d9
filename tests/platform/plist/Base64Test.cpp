// Base64 of <data>: decoding agrees with the encoder for every length and layout, takes white
// space anywhere, and refuses any foreign character wherever it stands (the bulk of a long text is
// decoded in blocks, so position matters).

#include "platform/plist/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using plist::appendBase64Lines;
using plist::decodeBase64;
using plist::decodedSizeLimit;

// Round-trips pseudo-random bytes through the encoder and decoder, then damages the text to see it
// refused. The generators have fixed seeds, so a failure repeats with the same data. Most checks
// go through encoded and decoded, which wrap the library calls in owning containers; the in-place
// test calls decodeBase64 directly because there source and destination are the same memory.
std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

std::string encoded(const std::vector<std::uint8_t>& bytes, std::size_t line_length,
                    std::string_view indent) {
    std::string text;
    appendBase64Lines(text, bytes.data(), bytes.size(), line_length, indent);
    return text;
}

// Decodes into a buffer of exactly the promised size, so writing past it is caught.
std::optional<std::vector<std::uint8_t>> decoded(std::string_view text) {
    std::vector<std::uint8_t> out(decodedSizeLimit(text));
    const auto size = decodeBase64(text, out.data());
    if (!size) {
        return std::nullopt;
    }
    // Checked before the resize, which would otherwise grow the vector and hide a size beyond the
    // promised limit.
    EXPECT_LE(*size, out.size());
    out.resize(*size);
    return out;
}

TEST(Base64Test, DecodesWhatItEncodesAtEveryLengthAndLayout) {
    std::mt19937 random(17);
    std::vector<std::size_t> lengths;
    // Every length up to 130 covers all three remainders of a division by 3, and so no, one or two
    // padding characters, at many text lengths.
    for (std::size_t n = 0; n <= 130; ++n) {
        lengths.push_back(n);
    }
    lengths.insert(lengths.end(), {1000, 4095, 65537});
    for (const std::size_t length : lengths) {
        const auto bytes = randomBytes(random, length);
        // A line of 4 holds a single group, while 1 << 20 exceeds the longest text here (65537
        // bytes make 87384 characters), leaving it unbroken.
        for (const std::size_t line : {4, 8, 68, 76, 1 << 20}) {
            for (const std::string_view indent : {"", "\t", "\t\t\t"}) {
                SCOPED_TRACE(std::to_string(length) + " bytes, lines of " + std::to_string(line));
                EXPECT_EQ(decoded(encoded(bytes, line, indent)), bytes);
            }
        }
    }
}

TEST(Base64Test, WhiteSpaceMayStandAnywhereAndPaddingMayBeLeftOut) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const auto bytes = randomBytes(random, random() % 200);
        std::string text = encoded(bytes, 1 << 20, "");
        if (!text.empty()) {
            text.pop_back(); // the newline
        }
        // Even rounds lose their padding, odd rounds keep it, so both forms meet the scattered
        // white space.
        if (round % 2 == 0) {
            while (!text.empty() && text.back() == '=') {
                text.pop_back();
            }
        }
        for (int spaces = static_cast<int>(random() % 6); spaces > 0; --spaces) {
            // The position may be the very end, and may split a group or its padding. The index
            // stays below 4, which keeps the literal's closing NUL out.
            text.insert(random() % (text.size() + 1), 1, " \t\r\n"[random() % 4]);
        }
        EXPECT_EQ(decoded(text), bytes) << text;
    }
}

TEST(Base64Test, RefusesAForeignCharacterAtAnyPosition) {
    std::mt19937 random(9);
    const auto bytes = randomBytes(random, 150);
    const std::string text = encoded(bytes, 1 << 20, "");
    // '@', '[', '`' and '{' are the direct neighbours of the letter ranges, where a range check
    // off by one would let them in; '-' and '_' belong to the URL variant of Base64.
    for (const char foreign : {'!', '-', '_', '@', '[', '`', '{', '\0', '\x7F', '\x80', '\xFF'}) {
        // 7 shares no factor with 4 or any power of two, so the steps reach every place within a
        // group and shift against any such block size.
        for (std::size_t at = 0; at < text.size(); at += 7) {
            std::string changed = text;
            changed[at] = foreign;
            EXPECT_FALSE(decoded(changed)) << "at " << at << ": " << int(foreign);
        }
    }
}

TEST(Base64Test, RefusesMisplacedPaddingAndIncompleteGroups) {
    // A lone last character carries only 6 bits and cannot make a byte, so "Q" and "QUJDR" fail.
    // The long text hides its '=' between whole groups.
    for (const char* text : {"QQ=A", "Q===", "QUJD=", "Q", "QUJDR", "=QUJD", "QUJD====",
                             "QUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJD=QUJDQUJDQUJDQUJDQUJDQUJD"}) {
        EXPECT_FALSE(decoded(text)) << text;
    }
    EXPECT_EQ(decoded("QQ=="), std::vector<std::uint8_t>{'A'});
    EXPECT_EQ(decoded("QUI="), (std::vector<std::uint8_t>{'A', 'B'}));
    EXPECT_EQ(decoded(""), std::vector<std::uint8_t>{});
}

TEST(Base64Test, DecodesInPlaceOverItsOwnText) {
    std::mt19937 random(23);
    for (const std::size_t length : {0, 1, 2, 3, 47, 48, 49, 1000, 70001}) {
        const auto bytes = randomBytes(random, length);
        for (const std::size_t line : {4, 76, 1 << 20}) {
            std::string text = encoded(bytes, line, "\t");
            auto* at = reinterpret_cast<std::uint8_t*>(text.data());
            // Four characters become three bytes, so the output can stay behind the text still to
            // be read; a block write running ahead would spoil it.
            const auto size = decodeBase64(text, at);
            ASSERT_TRUE(size);
            EXPECT_EQ(std::vector<std::uint8_t>(at, at + *size), bytes) << length << ", " << line;
        }
    }
}

} // namespace
