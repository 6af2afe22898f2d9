// System bundles and their exported constants; number formatting under fixed locales.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Looks up system bundles by identifier and reads constants and functions from them by name, then
// formats numbers under fixed locales and under the one named by the environment. Hidden symbols,
// registered functions and LC_ALL are process-wide state, so each test that changes them puts them
// back before it ends. The formatter tests go through locale, formatter and string in turn, each
// owned by the test that creates it.
class BundleTest : public CFLiveObjectsTest {};

// The bundle comes from a Get function, so the caller receives no retain and must not release it.
CFBundleRef bundle(const char* id) {
    const auto name = str(id);
    return CFBundleGetBundleWithIdentifier(name.get());
}

// Returns the address of the exported symbol. For a constant such as kCFNull this is the address
// of the variable, so callers dereference once to reach the object; for a callbacks structure it
// is the structure itself.
void* data(CFBundleRef b, const char* name) {
    return CFBundleGetDataPointerForName(b, str(name).get());
}

TEST_F(BundleTest, SystemBundlesAreImmortalAndFoundByIdentifier) {
    const CFBundleRef cf = bundle("com.apple.CoreFoundation");
    const CFBundleRef carbon = bundle("com.apple.Carbon");
    ASSERT_NE(cf, nullptr);
    ASSERT_NE(carbon, nullptr);
    EXPECT_NE(cf, carbon);
    EXPECT_EQ(cf, bundle("com.apple.CoreFoundation"));
    EXPECT_EQ(CFGetTypeID(cf), CFBundleGetTypeID());
    EXPECT_EQ(text(CFBundleGetIdentifier(carbon)), "com.apple.Carbon");
    EXPECT_EQ(bundle("com.example.missing"), nullptr);
    // A balanced pair, which must leave the shared bundle as it was.
    CFRelease(CFRetain(cf));
}

TEST_F(BundleTest, ExportedConstantsReadBackAsTheLibrarysOwn) {
    for (const char* id : {"com.apple.Carbon", "com.apple.CoreFoundation"}) {
        SCOPED_TRACE(id);
        const CFBundleRef b = bundle(id);
        EXPECT_EQ(*static_cast<CFBooleanRef*>(data(b, "kCFBooleanTrue")), kCFBooleanTrue);
        EXPECT_EQ(*static_cast<CFBooleanRef*>(data(b, "kCFBooleanFalse")), kCFBooleanFalse);
        EXPECT_EQ(*static_cast<CFNullRef*>(data(b, "kCFNull")), kCFNull);
        // Seconds from the start of 1904 and of 1970 to the start of 2001, where CFAbsoluteTime
        // begins: 35,430 and 11,323 days of 86,400 seconds.
        EXPECT_EQ(*static_cast<double*>(data(b, "kCFAbsoluteTimeIntervalSince1904")), 3061152000.0);
        EXPECT_EQ(*static_cast<double*>(data(b, "kCFAbsoluteTimeIntervalSince1970")), 978307200.0);
        EXPECT_EQ(*static_cast<CFNumberRef*>(data(b, "kCFNumberNaN")), kCFNumberNaN);
        EXPECT_EQ(*static_cast<CFNumberRef*>(data(b, "kCFNumberNegativeInfinity")),
                  kCFNumberNegativeInfinity);
        EXPECT_EQ(*static_cast<CFNumberRef*>(data(b, "kCFNumberPositiveInfinity")),
                  kCFNumberPositiveInfinity);
        EXPECT_EQ(data(b, "kCFTypeArrayCallBacks"), &kCFTypeArrayCallBacks);
        EXPECT_EQ(data(b, "kCFTypeDictionaryKeyCallBacks"), &kCFTypeDictionaryKeyCallBacks);
        EXPECT_EQ(data(b, "kCFTypeDictionaryValueCallBacks"), &kCFTypeDictionaryValueCallBacks);
        EXPECT_EQ(*static_cast<CFStringRef*>(data(b, "kCFNumberFormatterExponentSymbol")),
                  kCFNumberFormatterExponentSymbol);
        EXPECT_EQ(*static_cast<CFStringRef*>(data(b, "kCFNumberFormatterMaxFractionDigits")),
                  kCFNumberFormatterMaxFractionDigits);
        for (const char* scope :
             {"kCFPreferencesAnyHost", "kCFPreferencesCurrentApplication",
              "kCFPreferencesCurrentUser", "kCFPreferencesCurrentHost", "kCFPreferencesAnyUser"}) {
            const auto value = static_cast<CFStringRef*>(data(b, scope));
            // ASSERT, not EXPECT: the next line dereferences the pointer.
            ASSERT_NE(value, nullptr) << scope;
            EXPECT_EQ(text(*value), scope);
        }
        EXPECT_EQ(data(b, "kCFNoSuchSymbol"), nullptr);
    }
    EXPECT_EQ(kCFPreferencesAnyApplication, kCFPreferencesAnyApplication);
    EXPECT_EQ(text(kCFPreferencesAnyApplication), "kCFPreferencesAnyApplication");
}

TEST_F(BundleTest, HiddenSymbolsAreNotFoundUntilShownAgain) {
    const CFBundleRef carbon = bundle("com.apple.Carbon");
    // Hiding names no bundle and lasts for the rest of the process, so it has to be undone here or
    // later lookups of kCFNull would fail.
    _CFBundleSetSymbolHidden("kCFNull", true);
    EXPECT_EQ(data(carbon, "kCFNull"), nullptr);
    _CFBundleSetSymbolHidden("kCFNull", false);
    EXPECT_NE(data(carbon, "kCFNull"), nullptr);
}

int answer() {
    return 42;
}

TEST_F(BundleTest, RegisteredFunctionsAreFoundInTheirBundleOnly) {
    const CFBundleRef carbon = bundle("com.apple.Carbon");
    const auto name = str("_TestAnswer");
    EXPECT_EQ(CFBundleGetFunctionPointerForName(carbon, name.get()), nullptr);
    _CFBundleRegisterFunction("com.apple.Carbon", "_TestAnswer", reinterpret_cast<void*>(&answer));
    // The lookup returns an untyped pointer, so the cast has to match the signature of answer
    // exactly.
    const auto fn =
        reinterpret_cast<int (*)()>(CFBundleGetFunctionPointerForName(carbon, name.get()));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle("com.apple.CoreFoundation"), name.get()),
              nullptr);
    // Hiding covers registered functions as well. The symbol is shown again before null is
    // registered, so that the last lookup fails because the function is gone and not because it is
    // hidden.
    _CFBundleSetSymbolHidden("_TestAnswer", true);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(carbon, name.get()), nullptr);
    _CFBundleSetSymbolHidden("_TestAnswer", false);
    _CFBundleRegisterFunction("com.apple.Carbon", "_TestAnswer", nullptr);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(carbon, name.get()), nullptr);
}

class FormatterTest : public CFLiveObjectsTest {};

// How the value layer shows a real: scientific outside 1e-4 .. 1e11, "e" as exponent symbol,
// at most 12 fraction digits, the locale's separators.
std::string localeText(double value, const char* locale_id) {
    // The cast cuts towards zero. 5e10 gives 10.69, so 10 and decimal; 2e11 gives 11.3, so 11 and
    // scientific. 5e-4 gives -3.3, so -3 and decimal; 5e-5 gives -4.3, so -4 and scientific. For
    // 0.0001 the quotient falls just short of -4 and is cut to -3, which is why it is expected in
    // plain form.
    const long long exponent = static_cast<long long>(std::log(value) / std::log(10.0));
    const CFNumberFormatterStyle style = exponent > 10 || exponent < -3
                                             ? kCFNumberFormatterScientificStyle
                                             : kCFNumberFormatterDecimalStyle;
    const Owned<CFLocaleRef> locale(CFLocaleCreate(nullptr, str(locale_id).get()));
    const Owned<CFNumberFormatterRef> formatter(
        CFNumberFormatterCreate(nullptr, locale.get(), style));
    CFNumberFormatterSetProperty(formatter.get(), kCFNumberFormatterExponentSymbol, str("e").get());
    // The decimal style otherwise stops at three fraction digits, and 1/3 would show as 0.333.
    // Twelve digits are still few enough to hide the binary error in 0.1 + 0.2.
    CFNumberFormatterSetProperty(formatter.get(), kCFNumberFormatterMaxFractionDigits,
                                 num(12).get());
    const Owned<CFStringRef> result(
        CFNumberFormatterCreateStringWithNumber(nullptr, formatter.get(), real(value).get()));
    return text(result.get());
}

struct Formatted {
    double value;
    const char* locale;
    const char* expected;
};

TEST_F(FormatterTest, RealsAsTheValueLayerShowsThem) {
    // French groups digits with U+202F, a narrow no-break space, and not with an ordinary one. The
    // POSIX locale does not group at all, and in German the comma also appears in the scientific
    // form.
    const std::vector<Formatted> cases = {
        {2e11, "en_US", "2e11"},
        {5e10, "en_US", "50,000,000,000"},
        {5e-4, "en_US", "0.0005"},
        {5e-5, "en_US", "5e-5"},
        {0.5, "en_US", "0.5"},
        {0.0001, "en_US", "0.0001"},
        {0.0, "en_US", "0e0"},
        {1.0 / 3.0, "en_US", "0.333333333333"},
        {0.1 + 0.2, "en_US", "0.3"},
        {123456789012.0, "en_US", "1.23456789012e11"},
        {-0.25, "en_US", "-2.5e-1"},
        {1234.5, "en_GB", "1,234.5"},
        {1234.5, "de_DE", "1.234,5"},
        {1234567.25, "fr_FR", "1\u202f234\u202f567,25"},
        {1234.5, "en_US_POSIX", "1234.5"},
        {2.5e15, "de_DE", "2,5e15"},
        {0.125, "de_DE", "0,125"},
    };
    for (const Formatted& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + c.locale);
        EXPECT_EQ(localeText(c.value, c.locale), c.expected);
    }
}

TEST_F(FormatterTest, DefaultsRoundHalfEvenAndIntegersKeepEveryDigit) {
    const Owned<CFLocaleRef> locale(CFLocaleCreate(nullptr, str("en_US").get()));
    const Owned<CFNumberFormatterRef> decimal(
        CFNumberFormatterCreate(nullptr, locale.get(), kCFNumberFormatterDecimalStyle));
    const auto format = [&](CFNumberRef n) {
        const Owned<CFStringRef> s(
            CFNumberFormatterCreateStringWithNumber(nullptr, decimal.get(), n));
        return text(s.get());
    };
    // 2.0625 is exact in binary and lies halfway between 2.062 and 2.063, so it goes to the even
    // digit 2. For 2.0635 the even neighbour is 2.064.
    EXPECT_EQ(format(real(2.0625).get()), "2.062");
    EXPECT_EQ(format(real(2.0635).get()), "2.064");
    // Rounding carries into a fourth integer digit, which then needs a separator.
    EXPECT_EQ(format(real(999.9996).get()), "1,000");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ(format(real(-0.0001).get()), "0");
    // Written as a subtraction because 9223372036854775808 does not fit in a signed 64-bit
    // literal.
    EXPECT_EQ(format(num(-9223372036854775807LL - 1).get()), "-9,223,372,036,854,775,808");
    // This value is above the signed 64-bit range. A detour through double, with its 53 bits of
    // precision, would lose the last digits.
    const Owned<CFNumberRef> big(_CFNumberCreateWithUInt64(nullptr, 18446744073709551615ULL));
    EXPECT_EQ(format(big.get()), "18,446,744,073,709,551,615");
    EXPECT_EQ(format(kCFNumberNaN), "NaN");
    CFNumberFormatterSetProperty(decimal.get(), kCFNumberFormatterMinFractionDigits, num(2).get());
    EXPECT_EQ(format(num(7).get()), "7.00");
}

TEST_F(FormatterTest, CurrentLocaleComesFromTheEnvironment) {
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, as setenv may invalidate the pointer that getenv returned. After this, saved
    // is only compared with null.
    const std::string old = saved != nullptr ? saved : "";
    // The encoding after the dot and the modifier after the @ are dropped, and both C and POSIX
    // map to en_US_POSIX.
    const std::vector<std::pair<const char*, const char*>> cases = {{"de_DE.UTF-8", "de_DE"},
                                                                    {"C", "en_US_POSIX"},
                                                                    {"POSIX", "en_US_POSIX"},
                                                                    {"fr_FR@euro", "fr_FR"}};
    for (const auto& [value, id] : cases) {
        setenv("LC_ALL", value, 1);
        // LC_ALL changes on each pass, so the current locale has to be worked out again at every
        // call. The check is an EXPECT, so a mismatch does not skip the restoring below.
        const Owned<CFLocaleRef> locale(CFLocaleCopyCurrent());
        EXPECT_EQ(text(CFLocaleGetIdentifier(locale.get())), id) << value;
    }
    // A variable that was not set is removed again, since an empty LC_ALL is not the same as none.
    if (saved != nullptr) {
        setenv("LC_ALL", old.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

} // namespace
