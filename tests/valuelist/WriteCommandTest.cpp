// Copy as Command's text: shell words, the argument of each stored type, the domain word, and
// every command run through bash against the defaults tool, where it must write exactly the
// copied value, type and all, and run nothing else.
#include "../framework/ScopedEnvironment.h"
#include "../framework/ScopedTimeZone.h"
#include "CFLiveObjects.h"
#include "PlistTestValues.h"
#include "ShellCommandRun.h"
#include "TemporaryStoreRoot.h"

#include "domains/PrefsFolders.h"
#include "framework/Date.h"
#include "valuelist/WriteCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace plisttest;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Seconds since 2001 of a moment in UTC.
double utc(std::int64_t year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    // UnixTime counts from 1970 and Core Foundation dates from 2001, so the constant, 978307200
    // seconds, is taken off. utc(2001, 1, 1) gives 0, and earlier moments come out negative.
    return framework::Date::FromComponents(year, month, day, hour, minute, second, 0).UnixTime() -
           kCFAbsoluteTimeIntervalSince1970;
}

std::string everyByte() {
    std::string bytes;
    // The counter is an int because a char could not reach 256 and the loop would not end. Byte 0
    // is in the result, so its length has to come from size(), not from a terminator.
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Nothing in the text that a terminal would act on: no C0, DEL or C1 character.
bool isOneQuietLine(const std::string& text) {
    // An empty text passes. A newline is below 0x20, so passing also means the text is a single
    // line.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // so every non-ASCII letter would be refused without this cast.
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8 the C1 characters are C2 80 to C2 9F. The mask keeps the top three bits of the
        // second byte, so 0x85 and 0x9B match, while 0xA0, the no-break space, does not. The size
        // test stops a C2 at the very end from reading past the text.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            return false;
        }
    }
    return true;
}

struct QuoteCase {
    std::string text;
    // An empty optional means that no shell word can carry the text. It differs from the word for
    // empty text, which is a pair of double quotes.
    std::optional<std::string> word;
};

// The expected form grows with what the text holds: bare, then double quotes for blanks and
// quotes, then single quotes once $, a backquote or ! would be acted on inside double quotes, then
// $'...' for control characters. NUL has no form, because a program's argument ends at the first
// one.
TEST(ShellQuote, ChoosesTheSimplestSafeForm) {
    // Within $'...' newline and tab have short escapes and other control bytes are written as
    // \xHH. An exclamation mark becomes \x21 there, so that an interactive shell finds no history
    // reference. The no-break space C2 A0 stays as it is, unlike the C1 characters beside it.
    const QuoteCase cases[] = {
        {"hello", "hello"},
        {"com.example.App-2/x:y,z+1_", "com.example.App-2/x:y,z+1_"},
        {"-leading", "-leading"},
        {"", "\"\""},
        {"hello world", "\"hello world\""},
        {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
        {"it's", "\"it's\""},
        {"Ünïcødé 😀", "\"Ünïcødé 😀\""},
        {"$HOME", "'$HOME'"},
        {"it's `x` $5!", R"('it'\''s `x` $5!')"},
        {"two\nlines", R"($'two\nlines')"},
        {"tab\tand\rreturn", R"($'tab\tand\x0Dreturn')"},
        {"\x1B[201~ paste end", R"($'\x1B[201~ paste end')"},
        {"erase\x15 del\x7F", R"($'erase\x15 del\x7F')"},
        {"c1 \xC2\x85 \xC2\x9B ok \xC2\xA0", "$'c1 \\xC2\\x85 \\xC2\\x9B ok \xC2\xA0'"},
        {"it's\\ a $(bang)!\n", R"($'it\'s\\ a $(bang)\x21\n')"},
        {"nul\0inside"s, std::nullopt},
    };
    for (const QuoteCase& c : cases) {
        EXPECT_EQ(shellQuote(c.text), c.word) << c.text;
    }
}

TEST(ShellQuote, GmtDateStrIsUtcWhateverTheZone) {
    // New York is five hours behind UTC on 5 March, before summer time starts, so 09:30 local must
    // print as 14:30. A formatter that used the local zone would be off by those hours.
    const ScopedTimeZone zone("America/New_York");
    const framework::Date local(2024, 3, 5, 9, 30, 15.75);
    // The .75 is dropped, not rounded: 15.75 seconds prints as 15.
    EXPECT_EQ(gmtDateStr(local), "2024-03-05 14:30:15 +0000");
    // Checked after the call, since a conversion to UTC made in place on the date would leave an
    // offset of 0 here.
    EXPECT_EQ(local.GMTOffset(), -5) << "the caller's date is left as it was";
}

struct ArgumentCase {
    const char* name;
    OwnedCF value;
    // The flag and its quoted word together, as they stand in the command. An empty optional means
    // the value cannot be written as an argument at all.
    std::optional<std::string> argument;
};

class WriteCommandTest : public CFLiveObjectsTest {};

TEST_F(WriteCommandTest, EachStoredTypeKeepsItsTypeInTheArgument) {
    // An offset with a half hour exposes any local formatting: 14:30:15 UTC would show as 20:00:15
    // in this zone.
    const ScopedTimeZone zone("Asia/Kolkata");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Simple values are expected with a type flag. XML takes over where a flag cannot carry the
    // value: containers, an integer above the signed 64-bit range, a year of five digits and half
    // a surrogate pair. Reals must keep enough digits to read back as the same number. The
    // references are decimal, so 0xD800 is &#55296; and 0xDC00 is &#56320;.
    const std::vector<ArgumentCase> cases = {
        {"Word", str("hello"), "-string hello"},
        {"Blank", str("hello world"), "-string \"hello world\""},
        {"QuotedText", str("'hello world'"), "-string \"'hello world'\""},
        {"Dollar", str("$HOME"), "-string '$HOME'"},
        {"EmptyString", str(""), "-string \"\""},
        {"True", boolean(true), "-bool YES"},
        {"False", boolean(false), "-bool NO"},
        {"Integer", num(42), "-int 42"},
        {"Negative", num(-7), "-int -7"},
        {"Int64Min", num(std::numeric_limits<SInt64>::min()), "-int -9223372036854775808"},
        {"Int64Max", num(std::numeric_limits<SInt64>::max()), "-int 9223372036854775807"},
        {"AboveInt64", unum(std::numeric_limits<UInt64>::max()),
         "\"<integer>18446744073709551615</integer>\""},
        {"WholeReal", real(3.0), "-float 3"},
        {"Tenth", real(0.1), "-float 0.1"},
        {"Eight digits", real(1.23456787), "-float 1.23456787"},
        {"Tiny", real(1e-300), "-float 1e-300"},
        {"NegativeZero", real(-0.0), "-float -0"},
        {"NaN", real(nan), std::nullopt},
        {"Infinity", real(inf), std::nullopt},
        {"MinusInfinity", real(-inf), std::nullopt},
        {"Date", date(utc(2024, 3, 5, 14, 30, 15.75)), "-date \"2024-03-05 14:30:15 +0000\""},
        {"YearOne", date(utc(1, 1, 1)), "-date \"0001-01-01 00:00:00 +0000\""},
        {"Year10000", date(utc(10000, 1, 1)), "\"<date>10000-01-01T00:00:00Z</date>\""},
        {"EndlessDate", date(inf), std::nullopt},
        {"Data", blob("\x01\x02\x03\x04\x05\xAB"), "-data 0102030405AB"},
        {"EmptyData", blob(""), "-data \"\""},
        {"Array", array(str("a"), str("b c"), num(1), boolean(true)),
         "\"<array><string>a</string><string>b c</string><integer>1</integer><true/></array>\""},
        {"Dictionary", dict("x y", real(1.5)), "\"<dict><key>x y</key><real>1.5</real></dict>\""},
        {"EmptyContainers", array(array(), dict()), "\"<array><array/><dict/></array>\""},
        {"NestedControlText", dict("k", str("a\nb")),
         R"($'<dict><key>k</key><string>a\nb</string></dict>')"},
        {"NestedNaN", array(num(1), real(nan)), std::nullopt},
        // Inside a property-list argument, a character reference carries what a shell word cannot.
        {"NestedNul", dict("k", str("a\0b"s)),
         "\"<dict><key>k</key><string>a&#0;b</string></dict>\""},
        {"NulKeyInside", dict("a\0b"s, num(1)),
         "\"<dict><key>a&#0;b</key><integer>1</integer></dict>\""},
        {"NulString", str("a\0b"s), std::nullopt},
        // Half a surrogate pair has no UTF-8 form the tool takes, but a reference carries it.
        {"HalfAPair", str16(u"a\xD800"), "\"<string>a&#55296;</string>\""},
        {"NestedHalfAPair", array(str16(u"\xDC00")),
         "\"<array><string>&#56320;</string></array>\""},
    };
    for (const ArgumentCase& c : cases) {
        // Both sides are optionals, so a refused value matches only an expected refusal, and a
        // wrong refusal shows up as a mismatch.
        EXPECT_EQ(cmdArgument(c.value.get()), c.argument) << c.name;
    }
}

// A domain identity made once the test's store root exists, and the file it names.
struct DomainCase {
    // Also the key into the expected words of the domain word test, where at() throws for a name
    // without an entry. A new domain needs a unique name and an entry there.
    const char* name;
    // Empty stands for the global domain, whose file has a fixed name instead of one built from
    // the identifier.
    std::string bundleID;
    PrefsID::Location where;
    std::string folderBelowRoot; // empty: the location's own folder
};

PrefsID makeDomain(const DomainCase& c, const TemporaryStoreRoot& root) {
    if (c.folderBelowRoot.empty()) {
        return PrefsID(c.bundleID, c.where, "");
    }
    // The folder must be given as a relative path: joining an absolute one would discard the root
    // and create folders outside the temporary store.
    const fs::path folder = root.Root() / c.folderBelowRoot;
    fs::create_directories(folder);
    return PrefsID(c.bundleID, c.where, folder.string());
}

// Works out the file independently of the command's text, so the run tests can compare what the
// tool changed with what the identity names.
fs::path domainFile(const PrefsID& id) {
    if (id.BundleID().empty()) {
        return fs::path(id.IsHost() ? PrefsFolders::SharedPath() : PrefsFolders::UserPath()) /
               ".GlobalPreferences.plist";
    }
    // The ending is joined as text. Replacing the extension instead would take .App in
    // com.example.App for one and cut it off.
    return fs::path(id.Path()) / (id.BundleID() + ".plist");
}

// Defined before kDomains, which copies it: objects at namespace scope in one source file are
// initialised from top to bottom.
const DomainCase kUserDomain{"User", "com.example.App", PrefsID::Location::User, ""};

// Besides the different locations, the list holds identifiers that the tool could take for an
// option or for a special domain, and ones that need quoting. The domain word test and the run
// test both go through it.
const std::vector<DomainCase> kDomains = {
    kUserDomain,
    {"Global", "", PrefsID::Location::User, ""},
    {"HostGlobal", "", PrefsID::Location::Host, ""},
    {"Host", "com.example.Host", PrefsID::Location::Host, ""},
    {"Sandbox", "com.example.Boxed", PrefsID::Location::Sandbox, ""},
    {"OtherFolder", "com.example.Odd", PrefsID::Location::Other, "odd folder/it's $HOME `x`!"},
    {"UserInAnotherFolder", "com.example.Moved", PrefsID::Location::User, "elsewhere"},
    {"NamedDashG", "-g", PrefsID::Location::User, ""},
    {"NamedGlobalDomain", "NSGlobalDomain", PrefsID::Location::User, ""},
    {"NamedDashGlobal", "-globalDomain", PrefsID::Location::User, ""},
    {"LeadingDash", "-currentHost", PrefsID::Location::User, ""},
    {"NamedAnyApplication", "kCFPreferencesAnyApplication", PrefsID::Location::User, ""},
    {"NamedCurrentApplication", "kCFPreferencesCurrentApplication", PrefsID::Location::User, ""},
    {"Blanks", "my prefs $x", PrefsID::Location::User, ""},
    {"ControlCharacters", "com.example.line\nbreak\x1B[2K", PrefsID::Location::User, ""},
};

TEST_F(WriteCommandTest, TheDomainWordNamesExactlyTheDomainsFile) {
    // The root comes first because the folder paths and the identities below are to be worked out
    // while it exists.
    const TemporaryStoreRoot root;
    const std::string user = PrefsFolders::UserPath();
    const std::string host = PrefsFolders::SharedPath();
    // A plain name is enough for a file in the user's own folder. Names such as -g or
    // NSGlobalDomain need the full path, or the tool would write the global domain. Paths leave
    // out the .plist ending. Those expected without quotes rely on the temporary root's path
    // having no character that needs quoting.
    const std::map<std::string, std::string> expected = {
        {"User", "com.example.App"},
        {"Global", "-g"},
        {"HostGlobal", host + "/.GlobalPreferences"},
        {"Host", host + "/com.example.Host"},
        {"Sandbox", PrefsFolders::SandboxPath("com.example.Boxed") + "/com.example.Boxed"},
        {"OtherFolder",
         "'" + root.Root().string() + "/odd folder/it'\\''s $HOME `x`!/com.example.Odd'"},
        {"UserInAnotherFolder", (root.Root() / "elsewhere/com.example.Moved").string()},
        {"NamedDashG", user + "/-g"},
        {"NamedGlobalDomain", user + "/NSGlobalDomain"},
        {"NamedDashGlobal", user + "/-globalDomain"},
        {"LeadingDash", user + "/-currentHost"},
        {"NamedAnyApplication", user + "/kCFPreferencesAnyApplication"},
        {"NamedCurrentApplication", user + "/kCFPreferencesCurrentApplication"},
        {"Blanks", "'my prefs $x'"},
        {"ControlCharacters", R"($'com.example.line\nbreak\x1B[2K')"},
    };
    for (const DomainCase& c : kDomains) {
        EXPECT_EQ(commandDomain(makeDomain(c, root)), expected.at(c.name)) << c.name;
    }
}

struct RunCase {
    std::string name;
    DomainCase domain;
    std::string key;
    // A function, so each run makes its own object and lets go of it at the end of that run,
    // instead of keeping it in the table.
    std::function<OwnedCF()> value;
};

std::vector<RunCase> hostileCases() {
    // Each touch would leave a file in the working folder if the shell ran it. Texts such as
    // <array/>, (a, b), {a = 1;} and 123 look like property lists or numbers, so they show whether
    // a string stays a string.
    const std::vector<std::string> texts = {
        "it's \"quoted\"",
        "$(touch made-by-substitution)",
        "`touch made-by-backquotes`",
        "!! and !-1 and !touch",
        "back\\slash\\",
        "new\nline",
        "carriage\rreturn",
        "escape \x1B[31mred\x1B[0m",
        "erase line\x15",
        "paste end \x1B[201~; touch made-after-paste",
        "-leading dash",
        "",
        "  spaces around  ",
        "semicolon; touch made-by-semicolon",
        "glob * ? [a] {a,b} ~ # a=b",
        "Ünïcødé ✓ 😀 \xC2\xA0",
        "c1 \xC2\x85 \xC2\x9B",
        "tab\tdel\x7F",
        "'hello world'",
        "-string",
        "<array/>",
        "(a, b)",
        "{a = 1;}",
        "123",
    };
    std::vector<RunCase> cases;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string text = texts[i];
        // Each text is tried twice, first as the key with a harmless value and then as the value
        // under a harmless key, so a failure tells which of the two words was quoted wrongly.
        cases.push_back({"Key" + std::to_string(i), kUserDomain, text, [] { return num(1); }});
        // The text is captured by copy, because the function is called after this loop and the
        // list of texts are gone.
        cases.push_back(
            {"String" + std::to_string(i), kUserDomain, "k", [text] { return str(text); }});
    }
    // Values at the edges of each type. 5e-324 is the smallest positive double. The date -0.25 is
    // 23:59:59.75 on 31 December 2000: dropping the fraction of its clock time gives -1, whereas
    // cutting the number toward zero would give 0 and move it into 2001.
    const std::vector<std::pair<std::string, std::function<OwnedCF()>>> values = {
        {"NestedNul", [] { return dict("a\0b"s, array(str("c\0d\x01"s))); }},
        {"HalfAPair", [] { return str16(u"lone \xD800, reversed \xDC00\xD800"); }},
        {"NestedHalfAPair", [] { return dict("k", array(str16(u"\xDBFF"), str16(u"\xDC00"))); }},
        {"Int64Min", [] { return num(std::numeric_limits<SInt64>::min()); }},
        {"Int64Max", [] { return num(std::numeric_limits<SInt64>::max()); }},
        {"AboveInt64", [] { return unum(std::numeric_limits<UInt64>::max()); }},
        {"Zero", [] { return num(0); }},
        {"Tenth", [] { return real(0.1); }},
        {"Tiny", [] { return real(1e-300); }},
        {"Denormal", [] { return real(5e-324); }},
        {"Largest", [] { return real(std::numeric_limits<double>::max()); }},
        {"WholeReal", [] { return real(3.0); }},
        {"NegativeZero", [] { return real(-0.0); }},
        {"Single", [] { return real32(0.2f); }},
        {"True", [] { return boolean(true); }},
        {"False", [] { return boolean(false); }},
        {"YearOne", [] { return date(utc(1, 1, 1)); }},
        {"Year4001", [] { return date(utc(4001, 1, 1, 12, 34, 56)); }},
        {"FractionBefore2001", [] { return date(-0.25); }},
        {"FractionAfter", [] { return date(utc(2024, 3, 5, 14, 30, 15.75)); }},
        {"Year10000", [] { return date(utc(10000, 6, 1)); }},
        {"YearZero", [] { return date(utc(0, 6, 1)); }},
        {"EveryByte", [] { return blob(everyByte()); }},
        {"EmptyData", [] { return blob(""); }},
        {"EmptyArray", [] { return array(); }},
        {"EmptyDictionary", [] { return dict(); }},
        {"EveryTypeNested",
         [] {
             // Keys and values alternate in the argument list. The whole tree travels as one XML
             // argument, so quoting, control characters, number limits and data are tested
             // together in that form, including an empty key and containers several levels deep.
             return dict(
                 "strings",
                 array(str("it's \"x\" $(touch made-inside) `y` !!"), str("line\nbreak\r\x1B[201~"),
                       str(""), str("  ")),
                 "numbers",
                 array(num(std::numeric_limits<SInt64>::min()),
                       unum(std::numeric_limits<UInt64>::max()), real(0.1), real(3.0), real(-0.0)),
                 "flags", array(boolean(true), boolean(false)), "dates",
                 array(date(utc(1, 1, 1)), date(utc(4001, 1, 1)), date(-0.25)), "bytes",
                 array(blob(everyByte()), blob("")), "key with\ncontrol \x15", num(1), "", dict(),
                 "deeper", array(dict("a", array(dict("b", array(str("bottom")))))));
         }},
    };
    for (const auto& [name, make] : values) {
        cases.push_back({name, kUserDomain, "k", make});
    }
    for (const DomainCase& domain : kDomains) {
        // The name is made a std::string first, since two character pointers cannot be joined with
        // a plus sign.
        cases.push_back({"Domain" + std::string(domain.name), domain, "k",
                         [] { return str("in that domain"); }});
    }
    return cases;
}

TEST_F(WriteCommandTest, EveryCommandWritesTheCopiedValueAndRunsNothingElse) {
    for (const RunCase& c : hostileCases()) {
        // A pasted line meets things a script does not: history expansion of ! and control bytes
        // that the line editor would take as keys.
        for (const ShellEntry entry : {ShellEntry::Script, ShellEntry::InteractivePaste}) {
            SCOPED_TRACE(c.name + (entry == ShellEntry::Script ? " (script)" : " (pasted)"));
            // A fresh store for each run, so that exactly one changed file and exactly one key in
            // it can be demanded below.
            const TemporaryStoreRoot root;
            const PrefsID id = makeDomain(c.domain, root);
            const OwnedCF value = c.value();
            const std::optional<std::string> command = defaultsWriteCommand(id, c.key, value.get());
            // Stops here on a refusal, because the lines below dereference the optional.
            ASSERT_TRUE(command);
            EXPECT_TRUE(isOneQuietLine(*command)) << *command;

            const ShellRun run = RunInShell(*command, root.Root(), entry);
            // The exit status is tested for scripts alone. For a pasted line the recorded
            // commands, the changed files and the stored value have to show success.
            if (entry == ShellEntry::Script) {
                EXPECT_EQ(run.status, 0) << run.errors;
            }
            // Has to stop the test, since the next line reads the first entry.
            ASSERT_EQ(run.commands.size(), 1u) << run.errors;
            EXPECT_TRUE(run.commands[0].starts_with("defaults write ")) << run.commands[0];
            // Comparing the whole list catches both a write to the wrong domain and an additional
            // file beside the right one.
            EXPECT_EQ(run.changedFiles, std::vector<fs::path>{domainFile(id)});
            EXPECT_FALSE(run.workingFolderTouched);

            const ReadResult stored = readPlist(readFile(domainFile(id).string()));
            ASSERT_TRUE(stored.value) << stored.description() << "\n" << *command;
            const auto domain = static_cast<CFDictionaryRef>(stored.value.get());
            // One entry shows that the key arrived as a single word, whatever blanks or quotes it
            // holds.
            EXPECT_EQ(CFDictionaryGetCount(domain), 1);
            // A command gives dates in whole seconds, so the original is brought to the same
            // precision first: 14:30:15.75 is expected back as 14:30:15.
            const OwnedCF expected = withWholeSecondDates(value.get());
            // An empty difference means equal. The digits in a command do not say how wide the
            // real was, so a value made from 0.2f may come back in another width. The temporary
            // key string lives until the whole expression is done, which keeps its pointer valid
            // for the lookup.
            EXPECT_EQ(difference(expected.get(), CFDictionaryGetValue(domain, str(c.key).get()),
                                 RealWidth::Any),
                      "")
                << *command;
        }
    }
}

TEST_F(WriteCommandTest, ACommandCopiedOnAStoreRootWritesThatStoreWhateverTheShellNames) {
    const std::string folderNames[] = {
        "plain",           "with spaces",
        "it's \"quoted\"", "$HOME `touch made-by-backquotes` !! $(touch made-by-substitution)",
        "new\nline",
    };
    for (const std::string& name : folderNames) {
        for (const ShellEntry entry : {ShellEntry::Script, ShellEntry::InteractivePaste}) {
            SCOPED_TRACE(name + (entry == ShellEntry::Script ? " (script)" : " (pasted)"));
            // The shell's own VELLUMARK_ROOT names another store, which the command must not
            // write.
            const TemporaryStoreRoot shellStore;
            // The copied store lies inside the shell's store, so one watch on the outer root
            // covers both, and a write to the wrong one would appear among the changed files.
            const fs::path copiedStore = shellStore.Root() / name;
            fs::create_directories(copiedStore);
            std::optional<std::string> command;
            fs::path file;
            {
                // The variable names the copied store just for this block. The identity and the
                // file path must be worked out inside it, and the block must end before the shell
                // runs, or the shell would inherit the very store the command has to name by
                // itself.
                const ScopedEnvironment program("VELLUMARK_ROOT", copiedStore.c_str());
                const PrefsID id = makeDomain(kUserDomain, shellStore);
                file = domainFile(id);
                command = defaultsWriteCommand(id, "k", str("v").get(), copiedStore.string());
                // The prefix comes from the fourth argument alone: with the variable set but no
                // root passed, the command stays plain.
                EXPECT_EQ(defaultsWriteCommand(id, "k", str("v").get()),
                          "defaults write com.example.App k -string v");
            }
            ASSERT_TRUE(command);
            // An assignment in front of a command holds for that command only and overrides the
            // shell's own value. The quoted path can be dereferenced because none of the folder
            // names holds a NUL.
            EXPECT_EQ(*command, "VELLUMARK_ROOT=" + *shellQuote(copiedStore.string()) +
                                    " defaults write com.example.App k -string v");
            EXPECT_TRUE(isOneQuietLine(*command)) << *command;

            const ShellRun run = RunInShell(*command, shellStore.Root(), entry);
            EXPECT_EQ(run.commands.size(), 1u) << run.errors;
            // The list must hold the file in the copied store and nothing else, which also proves
            // that the outer store was left alone.
            EXPECT_EQ(run.changedFiles, std::vector<fs::path>{file}) << run.errors;
            EXPECT_FALSE(run.workingFolderTouched);
            const ReadResult stored = readPlist(readFile(file.string()));
            ASSERT_TRUE(stored.value) << stored.description() << "\n" << *command;
            EXPECT_EQ(difference(str("v").get(), CFDictionaryGetValue(static_cast<CFDictionaryRef>(
                                                                          stored.value.get()),
                                                                      str("k").get())),
                      "");
        }
    }
}

TEST_F(WriteCommandTest, ACommandLineThatRunsMoreIsSeen) {
    // The checks above would notice a quoting fault: a command substitution shows as a command
    // of its own and leaves its file.
    const TemporaryStoreRoot root;
    // The output of printf goes to the file, so the substitution yields an empty word and the
    // defaults command looks ordinary. The additional command and the new file are what give it
    // away.
    const ShellRun run =
        RunInShell("defaults write d k \"$(printf x > made)\"", root.Root(), ShellEntry::Script);
    EXPECT_EQ(run.commands.size(), 2u);
    EXPECT_TRUE(run.workingFolderTouched);
}

// An array of one string whose XML argument is exactly bytes long.
OwnedCF arrayWithArgumentOf(std::size_t bytes) {
    // Measures the markup around an empty string, then fills up the rest. Each x adds exactly one
    // byte, since it needs no escaping in XML. The size asked for must not be below that of the
    // markup, or the unsigned subtraction wraps round to a huge length.
    const std::size_t markup = cmdArgValue(array(str("")).get())->size();
    return array(str(std::string(bytes - markup, 'x')));
}

TEST_F(WriteCommandTest, NoArgumentIsLongerThanAProgramMayReceive) {
    const std::size_t limit = kMaxArgumentBytes;
    struct Case {
        const char* name;
        std::string key;
        std::function<OwnedCF()> value;
        // Otherwise the exact size in bytes that the refusal must report.
        std::size_t tooLong; // 0: the command is made
        CommandPart part;
    };
    std::string twoByteText;
    // The limit is odd, 131071, so this makes 65536 characters of two bytes each: 131072 bytes,
    // one too many, though the count of characters is far below the limit.
    for (std::size_t i = 0; i < (limit + 1) / 2; ++i) {
        twoByteText += "é";
    }
    // Quotes are removed by the shell before the program starts, so they do not count. Data is
    // written as two hex digits a byte: 65535 bytes give 131070 digits and fit, while 65536 give
    // 131072 and do not. The functions refer to the locals above, so they must be called within
    // this test.
    const Case cases[] = {
        {"TextAtTheLimit", "k", [&] { return str(std::string(limit, 'x')); }, 0,
         CommandPart::Value},
        {"TextOneByteOver", "k", [&] { return str(std::string(limit + 1, 'x')); }, limit + 1,
         CommandPart::Value},
        {"BytesOfTextNotCharacters", "k", [&] { return str(twoByteText); }, limit + 1,
         CommandPart::Value},
        {"QuotesDoNotCount", "k", [&] { return str(std::string(limit, '\'')); }, 0,
         CommandPart::Value},
        {"DataAtTheLimit", "k", [&] { return blob(std::string(limit / 2, '\xAB')); }, 0,
         CommandPart::Value},
        {"DataOneByteOver", "k", [&] { return blob(std::string(limit / 2 + 1, '\xAB')); },
         limit + 1, CommandPart::Value},
        {"ArrayAtTheLimit", "k", [&] { return arrayWithArgumentOf(limit); }, 0, CommandPart::Value},
        {"ArrayOneByteOver", "k", [&] { return arrayWithArgumentOf(limit + 1); }, limit + 1,
         CommandPart::Value},
        {"KeyOneByteOver", std::string(limit + 1, 'k'), [] { return num(1); }, limit + 1,
         CommandPart::Key},
    };
    const TemporaryStoreRoot root;
    const PrefsID id = makeDomain(kUserDomain, root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedCF value = c.value();
        // This form is used because it tells why a command was refused, which part was at fault
        // and how long it was. The optional from defaultsWriteCommand cannot.
        const WriteCommandText command = writeCommandText(id, c.key, value.get());
        if (c.tooLong == 0) {
            EXPECT_EQ(command.problem, CommandProblem::None);
            EXPECT_FALSE(command.text.empty());
            EXPECT_EQ(command.Refusal(), "");
            continue;
        }
        EXPECT_EQ(command.problem, CommandProblem::ArgumentTooLong);
        EXPECT_EQ(command.problemPart, c.part);
        EXPECT_EQ(command.argumentBytes, c.tooLong);
        EXPECT_EQ(command.text, "") << "no part of a command";
        // The number is spelled out here, so a change to kMaxArgumentBytes has to be followed in
        // this text.
        EXPECT_EQ(command.Refusal(),
                  std::string("No command: ") +
                      (c.part == CommandPart::Key ? "the key" : "the value") +
                      " would be an argument of " + std::to_string(c.tooLong) +
                      " bytes, more than the 131071 a program takes (Argument list too long)");
        // The short form must refuse the same input, so that a caller using it does not get a
        // command that cannot run.
        EXPECT_FALSE(defaultsWriteCommand(id, c.key, value.get()));
    }
}

TEST_F(WriteCommandTest, ACommandAtTheArgumentLimitRunsAndOneByteMoreDoesNot) {
    const std::size_t limit = kMaxArgumentBytes;
    const TemporaryStoreRoot root;
    const PrefsID id = makeDomain(kUserDomain, root);
    // A run of x needs no quotes and no escapes, so the argument is exactly as long as the limit.
    const OwnedCF value = str(std::string(limit, 'x'));
    const std::optional<std::string> command = defaultsWriteCommand(id, "k", value.get());
    ASSERT_TRUE(command);
    // Pasted: a script would carry the whole command line in one argument of the shell.
    const ShellRun run = RunInShell(*command, root.Root(), ShellEntry::InteractivePaste);
    EXPECT_EQ(run.changedFiles, std::vector<fs::path>{domainFile(id)}) << run.errors;
    const ReadResult stored = readPlist(readFile(domainFile(id).string()));
    ASSERT_TRUE(stored.value) << stored.description();
    EXPECT_EQ(difference(value.get(),
                         CFDictionaryGetValue(static_cast<CFDictionaryRef>(stored.value.get()),
                                              str("k").get())),
              "");

    // The limit is the kernel's where a page is 4 KiB: one byte more and the tool never runs.
    if (sysconf(_SC_PAGESIZE) == 4096) {
        // Typed out by hand, since defaultsWriteCommand would refuse to make it. The kernel allows
        // 32 pages for one argument with its closing NUL: 131072 bytes with 4 KiB pages, so 131071
        // bytes of text fit and 131072 do not. Larger pages raise that limit, hence the condition.
        const ShellRun over =
            RunInShell("defaults write com.example.App k -string " + std::string(limit + 1, 'x'),
                       root.Root(), ShellEntry::InteractivePaste);
        EXPECT_NE(over.errors.find("Argument list too long"), std::string::npos) << over.errors;
    }
}

TEST_F(WriteCommandTest, ValuesThatCannotTravelGiveNoCommand) {
    const TemporaryStoreRoot root;
    const PrefsID id = makeDomain(kUserDomain, root);
    const OwnedCF fine = num(1);
    // The s suffix keeps the text behind the NUL. A plain literal would end there and turn this
    // into a harmless key.
    EXPECT_FALSE(defaultsWriteCommand(id, "nul\0key"s, fine.get()));
    const OwnedCF nulText = str("a\0b"s);
    EXPECT_FALSE(defaultsWriteCommand(id, "k", nulText.get()));
    // One such number anywhere inside a container is enough to refuse the whole value.
    const OwnedCF notANumber = dict("x", real(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(defaultsWriteCommand(id, "k", notANumber.get()));
    // A key holding half of a surrogate pair, as the value layer's text keeps it.
    const WriteCommandText halfAPairKey = writeCommandText(id, "a\xED\xA0\x80", fine.get());
    // The three bytes ED A0 80 are U+D800 in the UTF-8 bit pattern. A value with such a half can
    // still travel as an XML reference, but a key is a shell word of its own, outside any property
    // list, so it is refused.
    EXPECT_EQ(halfAPairKey.problem, CommandProblem::HalfSurrogatePair);
    EXPECT_EQ(halfAPairKey.Refusal(),
              "No command: the key holds half of a surrogate pair, which no shell word can carry");
    // The same domain and value with a plain key do give a command, so the refusals above come
    // from the texts and numbers themselves.
    EXPECT_TRUE(defaultsWriteCommand(id, "k", fine.get()));
}

} // namespace
