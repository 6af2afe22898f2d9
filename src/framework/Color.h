#pragma once
// The framework's colour value: red, green, blue and alpha, 8 bits each. Its packed value holds red
// in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha in 24 to 31.

#include <cstdint>

namespace framework {

class Color {
public:
    constexpr Color() = default;

    // Components outside 0..255 are clamped into it.
    static constexpr Color RGB(int64_t red, int64_t green, int64_t blue, int64_t alpha = 0) {
        return Color(Clamp(red), Clamp(green), Clamp(blue), Clamp(alpha));
    }
    static constexpr Color FromValue(uint32_t value) {
        return Color(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 24));
    }

    constexpr uint8_t Red() const { return mRed; }
    constexpr uint8_t Green() const { return mGreen; }
    constexpr uint8_t Blue() const { return mBlue; }
    constexpr uint8_t Alpha() const { return mAlpha; }
    constexpr uint32_t Value() const {
        return uint32_t{mAlpha} << 24 | uint32_t{mRed} << 16 | uint32_t{mGreen} << 8 | mBlue;
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;

private:
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
    static constexpr uint8_t Clamp(int64_t v) {
        return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    uint8_t mRed = 0;
    uint8_t mGreen = 0;
    uint8_t mBlue = 0;
    uint8_t mAlpha = 0;
};

} // namespace framework
