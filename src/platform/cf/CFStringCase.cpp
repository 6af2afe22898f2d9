// Simple (one unit to one unit) case mapping without a locale. It covers Basic Latin, Latin-1,
// Latin Extended-A, Greek, Cyrillic, Armenian, Latin Extended Additional and the fullwidth Latin
// letters; other characters, and mappings that change the length (such as the sharp s to "SS"),
// are left as they are.
#include "platform/cf/CFStringInternal.h"

namespace cf {
namespace {

struct Run {
    char16_t first_upper;
    char16_t last_upper;
    int delta; // lower = upper + delta for every letter of the run
    int step;  // 1: every unit of the run; 2: every other unit (alternating pairs)
};

// Upper-case runs whose lower-case partners follow a fixed offset.
constexpr Run kRuns[] = {
    {u'A', u'Z', 32, 1},     {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},  {0x0132, 0x0136, 1, 2},  {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},  {0x0179, 0x017D, 1, 2},  {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1}, {0x038C, 0x038C, 64, 1}, {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1}, {0x03A3, 0x03AB, 32, 1}, {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1}, {0x0460, 0x0480, 1, 2},  {0x048A, 0x04BE, 1, 2},
    {0x04C1, 0x04CD, 1, 2},  {0x04D0, 0x052E, 1, 2},  {0x0531, 0x0556, 48, 1},
    {0x1E00, 0x1E94, 1, 2},  {0x1EA0, 0x1EFE, 1, 2},  {0xFF21, 0xFF3A, 32, 1},
};

// Pairs outside the runs: {upper, lower}.
struct Pair {
    char16_t upper;
    char16_t lower;
};
constexpr Pair kPairs[] = {
    {0x0178, 0x00FF}, // Y with diaeresis
    {0x0130, 0x0069}, // capital I with dot above lowercases to i
    {0x04C0, 0x04CF}, // palochka
};
// Lower-case letters whose upper case is not their pair's partner.
constexpr Pair kUpperOnly[] = {
    {0x0049, 0x0131}, // dotless i
    {0x039C, 0x00B5}, // micro sign
    {0x03A3, 0x03C2}, // final sigma
    {0x0053, 0x017F}, // long s
};

bool inRun(const Run& run, char16_t upper) {
    return upper >= run.first_upper && upper <= run.last_upper &&
           (upper - run.first_upper) % run.step == 0;
}

} // namespace

char16_t lowercaseUnit(char16_t unit) {
    for (const Run& run : kRuns) {
        if (inRun(run, unit)) {
            return static_cast<char16_t>(unit + run.delta);
        }
    }
    for (const Pair& pair : kPairs) {
        if (pair.upper == unit) {
            return pair.lower;
        }
    }
    return unit;
}

char16_t uppercaseUnit(char16_t unit) {
    for (const Run& run : kRuns) {
        const int upper = unit - run.delta;
        if (upper >= 0 && inRun(run, static_cast<char16_t>(upper))) {
            return static_cast<char16_t>(upper);
        }
    }
    for (const Pair& pair : kPairs) {
        if (pair.lower == unit && pair.upper != 0x0130) {
            return pair.upper;
        }
    }
    for (const Pair& pair : kUpperOnly) {
        if (pair.lower == unit) {
            return pair.upper;
        }
    }
    return unit;
}

} // namespace cf
