/*
 * Checks the string, boolean, null and error wrappers against the platform objects they hold. Most
 * string tests turn text into a wrapper and read it back, either as UTF-8 through StringValue or
 * as raw UTF-16 units through Characters, so a mistake in one direction can't be cancelled out by
 * the opposite one on the way back. Where text can't express the content wanted, a platform
 * reference is created first and handed to a wrapper; the bool beside it says whether the wrapper
 * takes over its retain. Nil wrappers are checked to give neutral answers.
 */
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CoreFoundation;
using namespace std::string_literals;

namespace {

// Reads the units straight from the platform without going through StringValue, which makes it an
// independent check on the conversions. The text must hold a real string, since CFStringGetLength
// needs a non-null reference.
std::u16string Characters(const std::shared_ptr<CFString>& text) {
    const auto str = static_cast<CFStringRef>(text->Reference());
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(str)), u'\0');
    // Exactly the requested range is written, with no terminator, so the buffer needs the full
    // length beforehand. The cast is possible because UniChar and char16_t are both 16 bits wide.
    CFStringGetCharacters(str, ::CFRangeMake(0, CFStringGetLength(str)),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

// ---- strings -----------------------------------------------------------------------------------

TEST_F(ValueTest, TextSurvivesTheTripThroughAPlatformString) {
    // The samples cover UTF-8 sequences of one to four bytes; each emoji also takes two UTF-16
    // units.
    for (const std::string& text : {""s, "plain"s, "Grüße, déjà vu"s, "日本語のキー"s,
                                    "emoji 🙂👍"s, "tab\tnew\nline"s}) {
        SCOPED_TRACE(text);
        const auto wrapper = MakeCFString(text);
        EXPECT_FALSE(IsNil(wrapper));
        EXPECT_EQ(wrapper->StringValue(), text);
        EXPECT_EQ(wrapper->VariantValue().StringValue(), text);
    }
}

TEST_F(ValueTest, ZeroCharactersAreKeptInBothDirections) {
    // The s suffix keeps all 12 characters, with the zero at index 6; a plain C string would end
    // after "before".
    const std::string text = "before\0after"s;
    const auto wrapper = MakeCFString(text);
    EXPECT_EQ(Characters(wrapper), u"before\0after"s);
    EXPECT_EQ(wrapper->StringValue(), text);

    const UniChar units[] = {'k', 0, 'y'};
    const CFString fromPlatform(CFStringCreateWithCharacters(kCFAllocatorDefault, units, 3), true);
    EXPECT_EQ(fromPlatform.StringValue(), "k\0y"s);
    // Both free functions read the reference that the wrapper still owns, and both have to go by
    // the string's length and not stop at the zero.
    EXPECT_EQ(NotRetainedStringValue(fromPlatform.Reference()), "k\0y"s);
    EXPECT_EQ(RetainedStringValue(fromPlatform.Reference()), "k\0y"s);
}

TEST_F(ValueTest, KeysThatDifferOnlyAfterAZeroStayApart) {
    // All three keys agree up to the zero. If keys were cut there, the second SetCFValue would
    // replace the first entry, Count would be 1 and "key" would be found.
    const auto dictionary = std::make_shared<CFMutableDictionary>();
    dictionary->SetCFValue(MakeCFString("key\0one"s), MakeCFString("1"));
    dictionary->SetCFValue(MakeCFString("key\0two"s), MakeCFString("2"));
    EXPECT_EQ(dictionary->Count(), 2);
    EXPECT_FALSE(dictionary->HasKey(MakeCFString("key")));
    std::vector<std::string> keys;
    for (const auto& key : dictionary->Keys()) {
        keys.push_back(std::dynamic_pointer_cast<CFString>(key)->StringValue());
    }
    // The order is left open because a platform dictionary promises none for its keys.
    EXPECT_THAT(keys, ::testing::UnorderedElementsAre("key\0one"s, "key\0two"s));
}

// The third sample puts the low half before the high one, so its two units form no pair either.
// The literals are split before the b because a hex escape takes every hex digit that follows, and
// b is one.
TEST_F(ValueTest, UnpairedSurrogatesSurviveTheTripThroughText) {
    // An emoji cut in half, as truncated UTF-16 text in binary property lists holds them.
    const std::u16string halves[] = {u"a\xD83D"
                                     "b"s,
                                     u"a\xDE42"
                                     "b"s,
                                     u"\xDE42\xD83D"s, u"\xD83D"s};
    std::vector<std::string> texts;
    for (const std::u16string& units : halves) {
        const auto original = std::make_shared<CFString>(
            CFStringCreateWithCharacters(kCFAllocatorDefault,
                                         reinterpret_cast<const UniChar*>(units.data()),
                                         static_cast<CFIndex>(units.size())),
            true);
        const std::string text = original->StringValue();
        EXPECT_FALSE(text.empty());
        const auto back = MakeCFString(text);
        // Stops here on nil, because Characters below needs a real string.
        ASSERT_FALSE(IsNil(back));
        EXPECT_EQ(Characters(back), units);
        EXPECT_TRUE(back->Equals(original));
        texts.push_back(text);
    }
    // Sorting puts equal texts side by side, where adjacent_find sees them. Replacing each half
    // with one substitute character would fail here: the first two samples, which differ only in
    // the half they hold, would read the same.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end())
        << "different strings read as different texts";
    // ED A0 BD is D83D and ED B9 82 is DE42, each written as a three-byte sequence. Joined, they
    // give 0x10000 + (0x3D << 10) + 0x242 = 0x1F642, whose UTF-8 form is F0 9F 99 82.
    EXPECT_EQ(MakeCFString("a\xED\xA0\xBD\xED\xB9\x82")->StringValue(), "a\xF0\x9F\x99\x82")
        << "two halves that make a pair are the whole character";
}

// A dictionary's key found by the text it reads as: the dictionary's own string for ASCII keys
// and others alike, unpaired surrogates included; an absent key comes back made, with no value.
TEST_F(ValueTest, KeysAreFoundByTheTextTheyReadAs) {
    const cf::Owned<CFMutableDictionaryRef> dictionary(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const std::u16string half = u"a\xD83D";
    const cf::Owned<CFStringRef> halfKey(CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(half.data()), static_cast<CFIndex>(half.size())));
    std::vector<cf::Owned<CFStringRef>> keys;
    keys.emplace_back(detail::CreatePlatformString("plain", kCFStringEncodingUTF8));
    // The copy may be the same object with one more retain, so this entry and halfKey each release
    // their own.
    keys.emplace_back(CFStringCreateCopy(nullptr, halfKey.get()));
    keys.emplace_back(detail::CreatePlatformString("caf\xC3\xA9", kCFStringEncodingUTF8));
    // Each value is its key's index, which lets the lookup show that it found the right entry. The
    // dictionary's callbacks retain key and value, so the number wrapper can go at the end of each
    // pass.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto number = MakeCFNumber(static_cast<double>(i));
        CFDictionarySetValue(dictionary.get(), keys[i].get(), number->Reference());
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string text = detail::ReadPlatformString(keys[i].get());
        // Both settings of the flag are run before the lookup, which must still find the right key
        // and value afterwards.
        detail::PrefetchKeyOfText(dictionary.get(), text, false);
        detail::PrefetchKeyOfText(dictionary.get(), text, true);
        const detail::KeyAndValue found = detail::FindKeyOfText(dictionary.get(), text);
        ASSERT_NE(found.value, nullptr) << text;
        EXPECT_TRUE(CFEqual(found.key.get(), keys[i].get())) << text;
        EXPECT_TRUE(CFEqual(found.value, MakeCFNumber(static_cast<double>(i))->Reference()));
    }
    // Compares addresses, where the loop above used CFEqual: an equal string newly made from the
    // text would pass there but not here.
    EXPECT_EQ(detail::FindKeyOfText(dictionary.get(), "plain").key.get(), keys[0].get())
        << "the dictionary's own string";
    // The second text ends in è (C3 A8) while the stored key ends in é (C3 A9), so a near match
    // differing in the last byte must not count.
    for (const std::string absent : {"absent", "caf\xC3\xA8"}) {
        const detail::KeyAndValue found = detail::FindKeyOfText(dictionary.get(), absent);
        EXPECT_EQ(found.value, nullptr);
        ASSERT_TRUE(found.key);
        EXPECT_EQ(detail::ReadPlatformString(found.key.get()), absent);
    }
}

TEST_F(ValueTest, EmptyTextIsAnEmptyStringNotNil) {
    const auto wrapper = MakeCFString("");
    EXPECT_FALSE(IsNil(wrapper));
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(wrapper->Reference())), 0);
    EXPECT_EQ(wrapper->StringValue(), "");
}

// The byte E9 is é in Latin-1, while Mac Roman has é at 8E and ü at 9F. The same letter from two
// different bytes shows that the encoding argument decides the result.
TEST_F(ValueTest, TextInAnotherEncodingComesBackAsTheSameCharactersInUtf8) {
    const auto latin1 = CFString::FromEncodedText("caf\xE9", kCFStringEncodingISOLatin1);
    EXPECT_EQ(latin1->StringValue(), "café");
    const auto macRoman = CFString::FromEncodedText("\x8E\x9F", kCFStringEncodingMacRoman);
    EXPECT_EQ(macRoman->StringValue(), "éü");
}

// A nil wrapper also reads as "", so only IsNil tells failed text from empty text. The byte FF
// can't occur anywhere in UTF-8.
TEST_F(ValueTest, TextWithoutAnEncodingOrNotUtf8GivesANilWrapper) {
    const auto unmarked = CFString::FromEncodedText("abc", kCFStringEncodingInvalidId);
    EXPECT_TRUE(IsNil(unmarked));
    EXPECT_EQ(unmarked->StringValue(), "");
    EXPECT_TRUE(IsNil(MakeCFString("\xFF\xFE broken")));
}

TEST_F(ValueTest, ReadingANonStringRaisesWithTheTypeDescription) {
    const auto number = MakeCFNumber(std::int64_t{4});
    try {
        NotRetainedStringValue(number->Reference());
        ADD_FAILURE() << "no exception";
    } catch (const framework::TypeMismatchException& e) {
        const std::string message = e.Message();
        // rfind with position 0 can match only at the start, so this is a prefix test. The address
        // after it changes from run to run and is left unchecked.
        EXPECT_EQ(message.rfind("CFTypeRef &h", 0), 0u) << message;
        EXPECT_NE(message.find(" has unexpected type " +
                               CFType::TypeDescription(CFNumberGetTypeID()) + "."),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.back(), '.');
    }
    // The exception must leave the count balanced; a retain taken before the throw and not given
    // back would show here.
    EXPECT_EQ(number->RefCount(), 1);
}

TEST_F(ValueTest, RetainedStringValueLeavesTheRetainCountAsItWas) {
    const auto text = MakeCFString("borrowed");
    EXPECT_EQ(RetainedStringValue(text->Reference()), "borrowed");
    EXPECT_EQ(text->RefCount(), 1);
    // Null is not a type mismatch: both functions answer empty text for it and do not throw.
    EXPECT_EQ(RetainedStringValue(nullptr), "");
    EXPECT_EQ(NotRetainedStringValue(nullptr), "");
}

TEST_F(ValueTest, MutableStringAppendsAndMapsCase) {
    CFMutableString text("Déjà");
    text.Append(" Vu 5");
    EXPECT_EQ(text.StringValue(), "Déjà Vu 5");
    // Accented letters have to change too; mapping only ASCII would give "DéJà VU 5".
    text.ToUppercase();
    EXPECT_EQ(text.StringValue(), "DÉJÀ VU 5");
    text.ToLowercase();
    EXPECT_EQ(text.StringValue(), "déjà vu 5");
    text.Append("\xFF"); // not UTF-8: nothing is appended
    EXPECT_EQ(text.StringValue(), "déjà vu 5");

    // A length of zero makes a real, empty string, unlike the null reference below, which makes a
    // nil wrapper.
    CFMutableString empty(std::int64_t{0});
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.StringValue(), "");
    CFMutableString nil(nullptr, true);
    // Changing a nil wrapper does nothing, and in particular doesn't create a string to append to.
    nil.Append("ignored");
    nil.ToUppercase();
    EXPECT_TRUE(IsNil(nil));
}

// ---- booleans ----------------------------------------------------------------------------------

TEST_F(ValueTest, BooleansAreTwoSharedObjectsThatMapByValue) {
    // Comparing shared pointers compares wrapper addresses, so these lines require one wrapper
    // object per truth value, not merely equal ones.
    EXPECT_EQ(CFBoolean::GetTrue(), CFBoolean::GetTrue());
    EXPECT_EQ(MakeCFBoolean(true), CFBoolean::GetTrue());
    EXPECT_EQ(MakeCFBoolean(false), CFBoolean::GetFalse());
    EXPECT_NE(CFBoolean::GetTrue(), CFBoolean::GetFalse());
    EXPECT_EQ(CFBoolean::GetTrue()->Reference(), kCFBooleanTrue);
    EXPECT_EQ(CFBoolean::GetFalse()->Reference(), kCFBooleanFalse);
    EXPECT_TRUE(CFBoolean::GetTrue()->BooleanValue());
    EXPECT_FALSE(CFBoolean::GetFalse()->BooleanValue());
    EXPECT_EQ(CFBoolean::GetTrue()->VariantValue(), framework::Variant(true));
    EXPECT_EQ(CFBoolean::GetFalse()->VariantValue(), framework::Variant(false));
    EXPECT_EQ(CFBoolean::GetTrue()->Operator_Compare(MakeCFBoolean(true)), 0);
}

TEST_F(ValueTest, ABooleanWrapperHoldingNilIsFalse) {
    const CFBoolean nil(nullptr, false);
    EXPECT_FALSE(nil.BooleanValue());
    EXPECT_EQ(nil.VariantValue(), framework::Variant(false));
}

// ---- null --------------------------------------------------------------------------------------

TEST_F(ValueTest, NullWrapperAnswersThePlatformNullAndIsNotNil) {
    const auto null = CFType::NewObject(kCFNull, false, 0);
    ASSERT_NE(std::dynamic_pointer_cast<CFNull>(null), nullptr);
    EXPECT_EQ(null->Reference(), kCFNull);
    EXPECT_TRUE(CFEqual(null->Reference(), kCFNull));
    // The platform's null is an object, so the wrapper isn't nil even though its variant is.
    EXPECT_FALSE(IsNil(null));
    EXPECT_TRUE(null->VariantValue().IsNil());
    EXPECT_EQ(std::dynamic_pointer_cast<CFPropertyList>(null), nullptr);
    // Whatever the wrapper itself holds, it answers the platform's null.
    EXPECT_EQ(CFNull(nullptr, false).Reference(), kCFNull);
}

// ---- errors ------------------------------------------------------------------------------------

TEST_F(ValueTest, ErrorWrapperReadsCodeDomainAndDescription) {
    const void* keys[] = {kCFErrorDescriptionKey};
    const void* values[] = {CFSTR("The file is damaged.")};
    const CFDictionaryRef info =
        CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks);
    const CFError error(CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainCocoa, 3840, info), true);
    // The error keeps what it needs of the dictionary, so the test gives up its own retain before
    // reading.
    CFRelease(info);
    EXPECT_EQ(error.Code(), 3840);
    EXPECT_EQ(error.Domain(), RetainedStringValue(kCFErrorDomainCocoa));
    // Guards the comparison above, which would also pass if both sides failed and read as empty.
    EXPECT_FALSE(error.Domain().empty());
    EXPECT_EQ(error.Description(), "The file is damaged.");
}

// Code 0 and empty texts stand for no error object; none of the three reads may pass the null on
// to a platform call that needs an error.
TEST_F(ValueTest, ErrorWrapperHoldingNilAnswersNothing) {
    const CFError nil(nullptr, true);
    EXPECT_EQ(nil.Code(), 0);
    EXPECT_EQ(nil.Domain(), "");
    EXPECT_EQ(nil.Description(), "");
}

} // namespace
