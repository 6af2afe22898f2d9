// The defaults command, run as its own process over a temporary root: value forms land with the
// right type (read back with Python's plistlib), values arrive exactly, invalid commands write
// nothing, and several writers of one domain lose nothing.
#include "DefaultsCommand.h"
#include "ProgramRun.h"
#include "StoreTestSupport.h"
#include "TestFileClock.h"

#include "platform/prefstore/DomainFile.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the tool as a child process on the store under mRoot and then examines the files it left,
// so a test sees what another program would see.
class DefaultsToolTest : public StoreTest {
protected:
    // Takes the words by value because the tool's own path is put in front. They go on as a list,
    // which is why the tests can pass quotes, dollar signs and line breaks unescaped.
    static ProgramRun Defaults(std::vector<std::string> words) {
        words.insert(words.begin(), VM_DEFAULTS_TOOL);
        return RunProgram(words);
    }

    // Tests that check values through plistlib call this first and skip themselves where the
    // interpreter is absent, since their comparisons would otherwise fail for a reason unrelated
    // to the tool.
    static bool HavePython() { return RunProgram({"python3", "-c", "pass"}).status == 0; }

    // The key's value as plistlib reads the file: "<type name>:<repr>".
    static std::string PythonValue(const std::filesystem::path& file, const std::string& key) {
        // File and key arrive as arguments and are not pasted into the script, so a key with
        // quotes needs no escaping. If the file or the key is missing, Python raises an error and
        // prints no value, and the caller's comparison fails.
        const char* script = "import plistlib, sys\n"
                             "v = plistlib.load(open(sys.argv[1], 'rb'))[sys.argv[2]]\n"
                             "print(type(v).__name__ + ':' + repr(v), end='')\n";
        return RunProgram({"python3", "-c", script, file.string(), key}).out;
    }

    // Whether the key's value, as plistlib reads it, is exactly the text.
    static bool PythonStringIs(const std::filesystem::path& file, const std::string& key,
                               const std::string& expected) {
        // The comparison happens inside Python, so no text has to survive printing and quoting on
        // its way back; just the word True or False does.
        const char* script = "import plistlib, sys\n"
                             "v = plistlib.load(open(sys.argv[1], 'rb'))[sys.argv[2]]\n"
                             "print(v == sys.argv[3], end='')\n";
        return RunProgram({"python3", "-c", script, file.string(), key, expected}).out == "True";
    }

    // Where a domain lands when no container holds it. The default is the domain most tests write.
    std::filesystem::path File(const std::string& domain = "com.example.App") const {
        return mRoot.UserPreferences() / (domain + ".plist");
    }
};

// One way to give a value on the command line and what plistlib must find. The type name is part
// of the expectation because a right-looking value of the wrong type is the mistake to catch.
struct FormCase {
    std::vector<std::string> value;
    std::string python; // type name and repr
};

TEST_F(DefaultsToolTest, EachValueFormLandsWithItsType) {
    if (!HavePython()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // In the typed forms a flag decides the type: "42" after -string stays text, and -float turns
    // -3 into -3.0. Inside -array and -dict a flag applies to the one value after it. Old-style
    // text has no numbers, so the 1 in the parenthesised list is a string. The date with +0200 is
    // stored in UTC: 05:04:05 becomes 03:04:05.
    const std::vector<FormCase> cases = {
        {{"-string", "hello"}, "str:'hello'"},
        {{"-string", "42"}, "str:'42'"},
        {{"-int", "-42"}, "int:-42"},
        {{"-integer", "9223372036854775807"}, "int:9223372036854775807"},
        {{"-float", "1.5"}, "float:1.5"},
        {{"-float", "-3"}, "float:-3.0"},
        {{"-bool", "YES"}, "bool:True"},
        {{"-bool", "no"}, "bool:False"},
        {{"-boolean", "True"}, "bool:True"},
        {{"-bool", "0"}, "bool:False"},
        {{"-date", "2024-01-02 03:04:05 +0000"}, "datetime:datetime.datetime(2024, 1, 2, 3, 4, 5)"},
        {{"-date", "2024-01-02T03:04:05Z"}, "datetime:datetime.datetime(2024, 1, 2, 3, 4, 5)"},
        {{"-date", "2024-01-02 05:04:05 +0200"}, "datetime:datetime.datetime(2024, 1, 2, 3, 4, 5)"},
        {{"-data", "0102ABCD 0e0f"}, "bytes:b'\\x01\\x02\\xab\\xcd\\x0e\\x0f'"},
        {{"-data", ""}, "bytes:b''"},
        {{"-array", "a", "-int", "2", "-bool", "yes"}, "list:['a', 2, True]"},
        {{"-array"}, "list:[]"},
        {{"-dict", "k", "-float", "2.5", "other", "text"}, "dict:{'k': 2.5, 'other': 'text'}"},
        {{"plain words"}, "str:'plain words'"},
        {{"(1, 'a b', <ff>)"}, "list:['1', 'a b', b'\\xff']"},
        {{"{a = (x); \"b c\" = {}; }"}, "dict:{'a': ['x'], 'b c': {}}"},
        {{"<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>5</integer><true/>"
          "</array></plist>"},
         "list:[5, True]"},
        // Old-style text first: a quoted string is that string, comments are blanks.
        {{"\"hello world\""}, "str:'hello world'"},
        {{"\"\""}, "str:''"},
        {{"'it\\'s'"}, "str:\"it's\""},
        {{"/* note */ 'x' // more"}, "str:'x'"},
        {{"<string>x</string>"}, "str:'x'"},
        {{"say \"hi\""}, "str:'say \"hi\"'"},
    };
    // The cases share one key, so each write must also replace a value of another type left by the
    // case before it. Nothing is deleted in between.
    for (const FormCase& c : cases) {
        std::vector<std::string> words = {"write", "com.example.App", "key"};
        words.insert(words.end(), c.value.begin(), c.value.end());
        const ProgramRun run = Defaults(words);
        EXPECT_EQ(run.status, 0) << c.value.front() << ": " << run.err;
        EXPECT_EQ(PythonValue(File(), "key"), c.python) << c.value.front();
    }
}

// A chain of writes to one key, where each step builds on what the previous one left. The rows
// cannot be reordered or run alone.
TEST_F(DefaultsToolTest, ArrayAddAndDictAddExtendTheKeysValue) {
    const auto write = [](std::vector<std::string> value) {
        std::vector<std::string> words = {"write", "com.example.App", "k"};
        words.insert(words.end(), value.begin(), value.end());
        return Defaults(words);
    };
    const auto read = [] { return Defaults({"read", "com.example.App", "k"}).out; };
    struct Step {
        std::vector<std::string> value;
        int status;
        // What reading the key prints after the step. In a step with status 1 it repeats the
        // previous text, since a refused command must leave the value as it was.
        std::string after;
    };
    // Adding to an array appends: a, then b and 2. Adding to a dictionary merges by key: y goes
    // from 2 to 3, x stays and z is new. Adding nothing succeeds without a change. Adding to a
    // value of the other kind, or a key without its value, is refused. A true value prints as 1.
    const std::vector<Step> steps = {
        {{"-array-add", "a"}, 0, "(\n    a\n)\n"}, // a missing key starts an empty array
        {{"-array-add", "b", "-int", "2"}, 0, "(\n    a,\n    b,\n    2\n)\n"},
        {{"-array-add"}, 0, "(\n    a,\n    b,\n    2\n)\n"},
        {{"-dict-add", "x", "1"}, 1, "(\n    a,\n    b,\n    2\n)\n"}, // not a dictionary
        {{"-dict", "x", "1", "y", "2"}, 0, "{\n    x = 1;\n    y = 2;\n}\n"},
        {{"-dict-add", "y", "3", "z", "-bool", "yes"},
         0,
         "{\n    x = 1;\n    y = 3;\n    z = 1;\n}\n"},
        {{"-array-add", "c"}, 1, "{\n    x = 1;\n    y = 3;\n    z = 1;\n}\n"},
        {{"-dict-add", "lonely"}, 1, "{\n    x = 1;\n    y = 3;\n    z = 1;\n}\n"},
        {{"text"}, 0, "text\n"},
        {{"-array-add", "c"}, 1, "text\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.value));
        const ProgramRun run = write(step.value);
        EXPECT_EQ(run.status, step.status) << run.err;
        EXPECT_EQ(read(), step.after);
    }
    // The key holds the string "text" after the last steps, so the message has to name the type
    // that is there and the type the command needs.
    const ProgramRun wrong = write({"-array-add", "c"});
    EXPECT_THAT(wrong.err, testing::HasSubstr("is a string, not an array"));
    // For a missing key, -dict-add without pairs still succeeds and stores an empty dictionary.
    ASSERT_EQ(Defaults({"write", "com.example.App", "d", "-dict-add"}).status, 0);
    EXPECT_EQ(Defaults({"read", "com.example.App", "d"}).out, "{}\n");
}

TEST_F(DefaultsToolTest, TrickyTextArrivesExactly) {
    if (!HavePython()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // Texts that a shell, an option parser or a property list parser would be tempted to
    // interpret: quotes, substitutions, line breaks, a word that looks like a flag, outer blanks
    // and the empty string. Each must be stored unchanged.
    const std::vector<std::string> texts = {
        "say \"hi\" and 'bye'",
        "$HOME ${PATH} `date` $(rm -rf /)",
        "line one\nline two\n",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "back\\slash \\n not a line break",
        "-string",
        "  blanks around  ",
        "",
        "; semicolons & ampersands | pipes > redirects",
    };
    for (const std::string& text : texts) {
        // Each text goes in once after -string and once bare. The bare form is harder, because the
        // tool also accepts property list text there and must fall back to the literal words
        // without trimming or unescaping them.
        for (const bool bare : {false, true}) {
            if (bare && (text.empty() || text.front() == '-')) {
                continue; // bare, these read as something else
            }
            std::vector<std::string> words = {"write", "com.example.App", "k"};
            if (!bare) {
                words.push_back("-string");
            }
            words.push_back(text);
            ASSERT_EQ(Defaults(words).status, 0) << text;
            EXPECT_TRUE(PythonStringIs(File(), "k", text)) << text;
            // A string read on its own is printed raw, without the quotes it would have inside a
            // dictionary, and followed by one line end. A text that already ends in a line break
            // therefore prints two.
            EXPECT_EQ(Defaults({"read", "com.example.App", "k"}).out, text + "\n");
        }
    }
}

// The domain name also becomes the file name, so its blank and its accented letter have to reach
// the file system unchanged; File(domain) looks for precisely that name.
TEST_F(DefaultsToolTest, TrickyKeysAndDomainsArriveExactly) {
    if (!HavePython()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string key = "key with \"quotes\", $dollar and caf\xc3\xa9";
    const std::string domain = "com.example.caf\xc3\xa9 one";
    ASSERT_EQ(Defaults({"write", domain, key, "-int", "1"}).status, 0);
    EXPECT_EQ(PythonValue(File(domain), key), "int:1");
}

TEST_F(DefaultsToolTest, AnInvalidCommandWritesNothing) {
    // The rows go from wrong command shapes through values that do not fit their flag to unusable
    // domain names and deletions of what is not there. Among the values are an integer too large
    // for 64 bits, 30 February, an odd number of hex digits and a bad element inside -array, which
    // must stop the whole command.
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"bogus"},
        {"domains", "extra"},
        {"read"},
        {"write", "com.example.App", "k"},
        {"write", "com.example.App", "k", "-int"},
        {"write", "com.example.App", "k", "-int", "twelve"},
        {"write", "com.example.App", "k", "-int", "1", "2"},
        {"write", "com.example.App", "k", "-int", "99999999999999999999"},
        {"write", "com.example.App", "k", "-float", "1.5x"},
        {"write", "com.example.App", "k", "-bool", "maybe"},
        {"write", "com.example.App", "k", "-date", "yesterday"},
        {"write", "com.example.App", "k", "-date", "2024-02-30 00:00:00 +0000"},
        {"write", "com.example.App", "k", "-data", "abc"},
        {"write", "com.example.App", "k", "-data", "zz"},
        {"write", "com.example.App", "k", "-array", "-int", "x"},
        {"write", "com.example.App", "k", "-dict", "lonely"},
        {"write", "com.example.App", "k", "two", "words"},
        {"write", "com.example.App", "k", "{a = b"},
        {"write", "com.example.App", "k", "(a, b"},
        {"write", "com.example.App", "k", "<plist><dict>"},
        {"write", "", "k", "v"},
        {"write", "a/b", "k", "v"},
        {"write", "..", "k", "v"},
        {"write", "/outside/the/root", "k", "v"},
        {"delete", "com.example.App"},
        {"delete", "com.example.App", "k"},
    };
    for (const auto& words : commands) {
        const ProgramRun run = Defaults(words);
        // Accepts any nonzero status, because what matters here is that the command fails and says
        // something.
        EXPECT_NE(run.status, 0) << testing::PrintToString(words);
        EXPECT_FALSE(run.err.empty());
    }
    // Looks for the top directory instead of the domain's file: a refused command may not even
    // create the folders on the way. This holds only while nothing earlier in the test writes
    // successfully.
    EXPECT_FALSE(std::filesystem::exists(mRoot.Home() / "Library"));
    EXPECT_THAT(Defaults({"write", "com.example.App"}).err, testing::HasSubstr("usage:"));
}

// The library sets its value before the two commands run and synchronizes after them. At that
// moment the file holds keys it had not seen, so the synchronization has to merge its change into
// them instead of writing its own older picture.
TEST_F(DefaultsToolTest, TwoCommandsAndTheLibraryWritingOneDomainLoseNothing) {
    const TestDomain domain("com.example.App");
    domain.Set("library", num(1).get());
    ASSERT_EQ(Defaults({"write", "com.example.App", "first", "-int", "2"}).status, 0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "second", "-int", "3"}).status, 0);
    ASSERT_TRUE(domain.Sync());
    const auto stored = ReadPlistFile(File());
    for (const char* key : {"library", "first", "second"}) {
        EXPECT_TRUE(HasKey(stored.get(), key)) << key;
    }
    // After synchronizing, the library must also see what the other process wrote, not just keep
    // it in the file.
    EXPECT_TRUE(CFEqual(domain.Copy("second").get(), num(3).get()));
    // The opposite direction: a command that follows must keep the key the library stored.
    ASSERT_EQ(Defaults({"write", "com.example.App", "third", "x"}).status, 0);
    EXPECT_EQ(Defaults({"read", "com.example.App", "library"}).out, "1\n");
}

// Each command reads the file, adds one key and writes the result. If two of them started from the
// same content, the later write would drop the other's key and the count would fall below 8, so
// the writers have to take turns across processes.
TEST_F(DefaultsToolTest, ManyCommandsAtOnceLoseNothing) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing its own while the
        // threads run. Each thread waits for its own child process.
        threads.emplace_back([i] {
            Defaults(
                {"write", "com.example.App", "key" + std::to_string(i), "-int", std::to_string(i)});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(CFDictionaryGetCount(ReadPlistFile(File()).get()), 8);
}

// The keys are written as name, list, bytes and when, but expected in alphabetical order, so the
// output does not depend on the order of writing. A false value prints as 0, a string gets quotes
// where it contains a blank, and a date given without a time is midnight UTC.
TEST_F(DefaultsToolTest, ReadPrintsTheDomainAsText) {
    ASSERT_EQ(Defaults({"write", "com.example.App", "name", "two words"}).status, 0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "list", "-array", "a", "-bool", "no"}).status,
              0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "bytes", "-data", "00ff"}).status, 0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "when", "-date", "2001-01-01"}).status, 0);
    const ProgramRun run = Defaults({"read", "com.example.App"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\n"
                       "    bytes = <00ff>;\n"
                       "    list = (\n"
                       "        a,\n"
                       "        0\n"
                       "    );\n"
                       "    name = \"two words\";\n"
                       "    when = \"2001-01-01 00:00:00 +0000\";\n"
                       "}\n");
    // Printed alone, the list starts at the left margin instead of keeping the indentation it had
    // inside the domain.
    EXPECT_EQ(Defaults({"read", "com.example.App", "list"}).out, "(\n    a,\n    0\n)\n");
    const ProgramRun missing = Defaults({"read", "com.example.Other"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, testing::HasSubstr("does not exist"));
}

TEST_F(DefaultsToolTest, DomainsAreListedOnOneLine) {
    // An empty store still prints its line end and succeeds in finding no domains.
    EXPECT_EQ(Defaults({"domains"}).out, "\n");
    // Written as b before a, to show that the list is sorted. The global domain is written as well
    // and must not appear in it.
    for (const char* domain : {"com.b", "com.a", "-g"}) {
        ASSERT_EQ(Defaults({"write", domain, "k", "v"}).status, 0);
    }
    // The content is no property list. The domain is listed all the same, so the listing must go
    // by file names and not fail on a file it could not parse.
    WriteBytes(mRoot.ContainerPreferences("com.sand") / "com.sand.plist", "x");
    EXPECT_EQ(Defaults({"domains"}).out, "com.a, com.b, com.sand\n");
}

// The short flag and the long name must lead to the same domain: the value is written through -g
// and read through NSGlobalDomain.
TEST_F(DefaultsToolTest, TheGlobalDomainAndPathsAreDomainsToo) {
    ASSERT_EQ(Defaults({"write", "-g", "k", "-int", "1"}).status, 0);
    EXPECT_TRUE(
        HasKey(ReadPlistFile(mRoot.UserPreferences() / ".GlobalPreferences.plist").get(), "k"));
    EXPECT_EQ(Defaults({"read", "NSGlobalDomain", "k"}).out, "1\n");
    // A domain can also be given as the path of its file. The write names the file with its ending
    // and the read leaves the ending out; both must reach the same file.
    const std::filesystem::path file = mRoot.ContainerPreferences("com.sand") / "com.sand.plist";
    ASSERT_EQ(Defaults({"write", file.string(), "k", "v"}).status, 0);
    EXPECT_EQ(Defaults({"read", file.parent_path() / "com.sand", "k"}).out, "v\n");
}

// The first deletion takes one key of two, so the file remains. The second names no key and must
// remove the file itself, not leave an empty dictionary.
TEST_F(DefaultsToolTest, DeleteRemovesAKeyOrTheDomain) {
    ASSERT_EQ(Defaults({"write", "com.example.App", "a", "1"}).status, 0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "b", "2"}).status, 0);
    ASSERT_EQ(Defaults({"delete", "com.example.App", "a"}).status, 0);
    EXPECT_FALSE(HasKey(ReadPlistFile(File()).get(), "a"));
    ASSERT_EQ(Defaults({"delete", "com.example.App"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// Starts once from an XML file and once from a binary one. With a single format the test could not
// tell keeping the format from always writing that one.
TEST_F(DefaultsToolTest, AnEditKeepsTheFilesFormat) {
    WritePlistFile(File(), Dict({{"old", num(1).get()}}).get(), kCFPropertyListXMLFormat_v1_0);
    ASSERT_EQ(Defaults({"write", "com.example.App", "new", "x"}).status, 0);
    EXPECT_EQ(FileBytes(File()).substr(0, 5), "<?xml");
    const std::filesystem::path other = File("com.example.Binary");
    WritePlistFile(other, Dict({{"old", num(1).get()}}).get());
    ASSERT_EQ(Defaults({"write", "com.example.Binary", "new", "x"}).status, 0);
    EXPECT_EQ(FileBytes(other).substr(0, 8), "bplist00");
}

// Each command parses the domain's file once. Where the file's times cannot tell a change made
// since (the same whole second), a command that writes reads its bytes once more, to confirm them.
TEST_F(DefaultsToolTest, EachCommandReadsTheDomainsFileOnce) {
    // Run in this process, as a new one would start: with the store knowing nothing.
    const struct {
        std::vector<std::string> words;
        // How many extra reads the command needs when the file was written in the current second.
        // Commands that end up writing need one; reading, or deleting a key that is not there,
        // changes nothing and needs none.
        std::uint64_t confirmedInTheSameSecond;
    } commands[] = {
        {{"read", "com.example.App"}, 0},
        {{"read", "com.example.App", "k"}, 0},
        {{"read", "com.example.App", "missing"}, 0},
        {{"write", "com.example.App", "k", "w"}, 1},
        {{"write", "com.example.App", "list", "-array-add", "b"}, 1},
        {{"delete", "com.example.App", "k"}, 1},
        {{"delete", "com.example.App", "missing"}, 0},
    };
    // The array made in place and the string it points to last until the end of this statement.
    // That is enough, because the list retains its elements.
    const Owned<CFArrayRef> list(CFArrayCreate(
        nullptr, std::array<const void*, 1>{str("a").get()}.data(), 1, &kCFTypeArrayCallBacks));
    for (const bool timesTell : {true, false}) {
        for (const auto& [words, confirmedInTheSameSecond] : commands) {
            SCOPED_TRACE(words[0] + " " + words.back() +
                         (timesTell ? "" : ", in the second the file was written"));
            // Drops what the previous round left in memory, so each command has to go to the file
            // as a fresh process would.
            _CFPreferencesResetForTests();
            TestFileClock clock; // the file written in this whole second
            // Written anew in each round, so a command finds the same two keys whatever the one
            // before it changed or deleted. The clock has to exist before this write, which takes
            // its time from it.
            WritePlistFile(File(), Dict({{"k", str("v").get()}, {"list", list.get()}}).get());
            if (timesTell) {
                clock.Settle();
            }
            // The counters run on for the whole process, so the test takes their values before the
            // command and compares the differences. This is also why the command runs in this
            // process: a child's counts would be out of reach.
            const std::uint64_t reads = prefstore::DomainFile::ReadCount();
            const std::uint64_t confirmed = prefstore::DomainFile::ConfirmCount();
            std::ostringstream out;
            std::ostringstream err;
            defaults::Run(words, out, err);
            // Holds for all the commands, writing ones included: they work on the content they
            // parsed first instead of parsing it again before saving.
            EXPECT_EQ(prefstore::DomainFile::ReadCount() - reads, 1u) << err.str();
            EXPECT_EQ(prefstore::DomainFile::ConfirmCount() - confirmed,
                      timesTell ? 0u : confirmedInTheSameSecond);
        }
    }
}

// A file that cannot be parsed may still be of use to its owner, so no command may overwrite or
// remove it. Treating it as an empty domain would lose its content at the next write.
TEST_F(DefaultsToolTest, ADamagedFileIsLeftAlone) {
    WriteBytes(File(), "damaged");
    const ProgramRun run = Defaults({"write", "com.example.App", "k", "v"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::HasSubstr("Could not write"));
    EXPECT_EQ(FileBytes(File()), "damaged");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"read", "com.example.App"},
          std::vector<std::string>{"read", "com.example.App", "k"},
          std::vector<std::string>{"delete", "com.example.App"},
          std::vector<std::string>{"delete", "com.example.App", "k"}}) {
        // The word count tells the form for a whole domain (2) from the form for one key (3) in a
        // failure message.
        SCOPED_TRACE(words.front() + " " + std::to_string(words.size()));
        const ProgramRun read = Defaults(words);
        EXPECT_EQ(read.status, 1);
        EXPECT_THAT(read.err, testing::HasSubstr("cannot be read"));
        EXPECT_EQ(FileBytes(File()), "damaged");
    }
}

TEST_F(DefaultsToolTest, FailuresSayTheirCause) {
    // Appended to the string, not joined as a path: a root "/r" gives "/r-outside.plist", a
    // neighbour of the root. The operator / would put the file inside it.
    const std::filesystem::path outside = mRoot.Root().string() + "-outside.plist";
    WritePlistFile(outside, Dict({{"k", num(1).get()}}).get());
    // Has the header of a binary file but no usable content after it, so the damage shows only
    // when the tool reads on. The zero bytes are added as counted strings, since a plain literal
    // would end at the first one.
    WriteBytes(File("com.example.Damaged"),
               "bplist00" + std::string(24, '\0') + "\x78\x01" + std::string(22, '\0'));
    // The link stands where the domain's own file would be, so the name looks ordinary and the
    // target has to be checked.
    std::filesystem::create_symlink(outside, File("com.example.Link"));
    // File systems commonly allow 255 bytes for a name, so the system itself reports this failure
    // and its reason must reach the user.
    const std::string longName(300, 'n');
    // Each row pairs a command with a part of the message that names the real cause. The last two
    // give arguments of more than 100 characters with a line break in them, to test how an
    // argument is quoted back.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"write", "com.example.Damaged", "k", "v"}, "is damaged: "},
        {{"read", "com.example.Damaged"}, "cannot be read ("},
        {{"write", "com.example.Link", "k", "v"}, "outside the store root"},
        {{"write", longName, "k", "v"}, "File name too long"},
        {{"write", "com.example.App", "k", "-int", "12" + std::string(100, '3') + "\nline two"},
         "Not a whole number (64 bits): 12333"},
        {{"write", "com.example.App", "k", "{ unclosed = \"" + std::string(100, 'x') + "\"\n"},
         "Could not parse: { unclosed"},
    };
    for (const auto& [words, cause] : cases) {
        SCOPED_TRACE(words.front() + " " + words[1].substr(0, 20));
        const ProgramRun run = Defaults(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, testing::HasSubstr(cause));
        // The vague wording would be a guess, and here the cause is known in each case.
        EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("may be damaged or not writable")));
        // The arguments with a line break must not split the message: it has to stay a single
        // line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Picks out the two rows with the long arguments. The limit leaves room for the
        // explanation but not for an argument repeated at length.
        if (words.front() == "write" && words[1] == "com.example.App") {
            EXPECT_LT(run.err.size(), 250U) << "an argument is shortened in the message";
        }
    }
    // The refused write must not have passed through the link: the outside file still holds its
    // old number.
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(ReadPlistFile(outside).get(), str("k").get()), num(1).get()));
}

TEST_F(DefaultsToolTest, DeletingADamagedDomainSaysHowToRemoveItsFileByHand) {
    // The apostrophe is there on purpose, because it is the character that ends a quoted shell
    // word and so the hardest one for the suggested command.
    const std::filesystem::path file = File("com.example.it's");
    WriteBytes(file, "damaged");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"delete", "com.example.it's"},
          std::vector<std::string>{"delete", "com.example.it's", "k"}}) {
        const ProgramRun run = Defaults(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, testing::HasSubstr(file.string()));
        EXPECT_THAT(run.err, testing::HasSubstr("Nothing was changed"));
        // The command to copy: the path quoted for the shell.
        const std::string quoted =
            "'" + mRoot.UserPreferences().string() + "/com.example.it'\\''s.plist'";
        // An apostrophe cannot be escaped inside single quotes, so the quotes are closed, an
        // escaped one is added and they are opened again: it's becomes 'it'\''s'. Pasted into a
        // shell, the command then names this one file.
        EXPECT_THAT(run.err, testing::HasSubstr("rm " + quoted)) << run.err;
        EXPECT_EQ(FileBytes(file), "damaged");
    }
}

TEST_F(DefaultsToolTest, AStoreRootThatDoesNotExistIsRefusedWithoutMakingIt) {
    // Two levels are missing, so creating even the first of them would show in the check at the
    // end.
    const std::filesystem::path missing = mRoot.Root() / "nonexistent" / "zz";
    // The tool learns its root from this variable, which the child processes inherit. The three
    // runs are collected while it points to the missing directory.
    setenv("VELLUMARK_ROOT", missing.c_str(), 1);
    std::vector<ProgramRun> runs;
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"write", "com.example.App", "k", "v"},
          std::vector<std::string>{"read", "com.example.App"},
          std::vector<std::string>{"domains"}}) {
        runs.push_back(Defaults(words));
    }
    // Put back before the results are examined, so the help command below and the rest of the test
    // program work with the real root again.
    setenv("VELLUMARK_ROOT", mRoot.Root().c_str(), 1);
    for (const ProgramRun& run : runs) {
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, testing::HasSubstr(missing.string() + " does not exist"));
    }
    // Checks the upper of the two missing levels, which would remain even if the lower one could
    // not be made.
    EXPECT_FALSE(std::filesystem::exists(mRoot.Root() / "nonexistent"));
    EXPECT_THAT(Defaults({"help"}).out, testing::HasSubstr("inside the store root"));
}

TEST_F(DefaultsToolTest, DatesOfEveryYearPrintAndWhatIsNoDateSaysSo) {
    // CFDate counts seconds from 1 January 2001 UTC. Both years lie above 32767, the largest value
    // a signed 16-bit year can hold, so they would come out wrong if a year were squeezed into
    // one.
    const Owned<CFDateRef> far(CFDateCreate(nullptr, 1199132553600.0)); // 40000-01-01
    const Owned<CFDateRef> past(CFDateCreate(nullptr, 970912659661.0)); // 32768-01-01 01:01:01
    // Not-a-number and infinity can be stored as a date but belong to no calendar day. They must
    // print as a plain note and must not keep the other keys from being printed.
    const Owned<CFDateRef> nan(CFDateCreate(nullptr, std::nan("")));
    const Owned<CFDateRef> endless(CFDateCreate(nullptr, HUGE_VAL));
    WritePlistFile(File(), Dict({{"far", far.get()},
                                 {"past", past.get()},
                                 {"nan", nan.get()},
                                 {"endless", endless.get()}})
                               .get());
    EXPECT_EQ(Defaults({"read", "com.example.App"}).out,
              "{\n"
              "    endless = \"invalid date\";\n"
              "    far = \"40000-01-01 00:00:00 +0000\";\n"
              "    nan = \"invalid date\";\n"
              "    past = \"32768-01-01 01:01:01 +0000\";\n"
              "}\n");
}

// The write has to find the existing file in the container and extend it. Creating a second file
// in the ordinary place would split the domain in two.
TEST_F(DefaultsToolTest, ADomainInAContainerIsListedReadAndWrittenThere) {
    // A domain that lives only in its application's container.
    const std::filesystem::path file =
        mRoot.ContainerPreferences("com.example.Notes") / "com.example.Notes.plist";
    WritePlistFile(file, Dict({{"old", num(1).get()}}).get());
    EXPECT_EQ(Defaults({"domains"}).out, "com.example.Notes\n");
    EXPECT_EQ(Defaults({"read", "com.example.Notes", "old"}).out, "1\n");
    ASSERT_EQ(Defaults({"write", "com.example.Notes", "new", "-int", "2"}).status, 0);
    EXPECT_TRUE(HasKey(ReadPlistFile(file).get(), "new"));
    // Along with the unchanged listing below, this shows that the domain still has one home after
    // the write.
    EXPECT_FALSE(std::filesystem::exists(File("com.example.Notes")));
    EXPECT_EQ(Defaults({"domains"}).out, "com.example.Notes\n");
}

TEST_F(DefaultsToolTest, CommandsCopiedFromTheEditorReadBack) {
    // The argument forms the editor's "Copy as Command" produces for containers and data.
    ASSERT_EQ(Defaults({"write", "com.example.App", "list",
                        "(1,'a b','it\\'s \\\\ here',<0102ABCD 0E0F>,{'k k'=v;})"})
                  .status,
              0);
    // The hex digits contain a blank but form one argument, so -data receives them as a single
    // value.
    ASSERT_EQ(Defaults({"write", "com.example.App", "bytes", "-data", "0102ABCD 0E0F"}).status, 0);
    EXPECT_EQ(Defaults({"read", "com.example.App", "list"}).out,
              "(\n    1,\n    \"a b\",\n    \"it's \\\\ here\",\n    <0102abcd0e0f>,\n    {\n"
              "        \"k k\" = v;\n    }\n)\n");
}

} // namespace
