// Gathering the domain names from the application map or the command, and the application list:
// what is listed, in which spelling and order, and what is logged.
#include "chooser/DomainGathering.h"

#include <gtest/gtest.h>

namespace {

using DomainGathering::Gather;
using DomainGathering::Sources;
using Names = std::vector<std::string>;
using MaybeNames = std::optional<std::vector<std::optional<std::string>>>;

// This text is used for messages. Nothing is run from it here, because the output comes from a
// function in each case.
constexpr const char* kCommand = "/opt/vm/defaults domains";

// One set of sources with the names and log lines expected from it. A missing map and an empty one
// differ: without a map the command is asked. In the application list, an element without a value
// stands for one that is no text.
struct Case {
    const char* what;
    std::optional<Names> map;
    std::optional<std::string> output; // the command's; nullopt: it gave none
    MaybeNames applications;
    Names expected;
    Names logged;
};

TEST(DomainGatheringTest, NamesComeFromTheMapOrTheCommandAndTheApplicationList) {
    const std::string twoLines = "a, b\nc, d\n";
    // Where two sources spell a name differently, the one gathered first wins: the map's com.a
    // stays and COM.A from the application list adds nothing. A name with a space at its end is a
    // different name, so it is not taken for the global domain.
    const Case cases[] = {
        {"the map, and the application list adds what is new",
         Names{"com.b", "com.a"},
         "never.used",
         MaybeNames{{"com.c", "COM.A"}},
         {"com.a", "com.b", "com.c"},
         {}},
        {"no map: the command's one line",
         std::nullopt,
         "com.y, com.x\n",
         std::nullopt,
         {"com.x", "com.y"},
         {}},
        {"no map: two lines are logged and the application list still counts",
         std::nullopt,
         twoLines,
         MaybeNames{{"com.app"}},
         {"com.app"},
         {"Unexpected result from '/opt/vm/defaults domains' command: a, b\\nc, d"}},
        {"no map, empty output", std::nullopt, "\n", MaybeNames{{"com.app"}}, {"com.app"}, {}},
        {"no map, no output at all",
         std::nullopt,
         std::nullopt,
         MaybeNames{{"com.app"}},
         {"com.app"},
         {}},
        {"case duplicates keep the map's spelling",
         Names{"com.Example.Tool"},
         "",
         MaybeNames{{"com.example.tool", "COM.EXAMPLE.TOOL"}},
         {"com.Example.Tool"},
         {}},
        {"the global domain in any case is dropped",
         Names{"kCFPreferencesAnyApplication", "com.a"},
         "",
         MaybeNames{{"KCFPREFERENCESANYAPPLICATION", "kcfpreferencesanyapplication "}},
         {"com.a", "kcfpreferencesanyapplication "},
         {}},
        {"blank names are dropped, other names stay untrimmed",
         std::nullopt,
         " , \t, com.b , , com.a",
         std::nullopt,
         {"com.a", "com.b "},
         {}},
        {"an application list element that is no text is skipped",
         Names{"com.a"},
         "",
         MaybeNames{{std::nullopt, "com.b"}},
         {"com.a", "com.b"},
         {}},
        {"sorted ignoring case, capitals among their lower-case letters",
         Names{"Zed", "beta", "Alpha", "alpha2", "Beta2", "aLPHA1"},
         "",
         std::nullopt,
         {"Alpha", "aLPHA1", "alpha2", "beta", "Beta2", "Zed"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int runs = 0;
        Sources sources;
        sources.mapNames = c.map;
        sources.commandText = kCommand;
        // The output is handed over as a function, so that Gather decides whether the command runs
        // at all, and the counter shows what it decided.
        sources.commandOutput = [&] {
            ++runs;
            return c.output;
        };
        sources.applications = c.applications;
        const DomainGathering::Result result = Gather(sources);
        EXPECT_EQ(result.names, c.expected);
        EXPECT_EQ(result.logLines, c.logged);
        EXPECT_EQ(runs, c.map ? 0 : 1) << "the command runs only without a map";
    }
}

TEST(DomainGatheringTest, TheLoggedExcerptIsOneEscapedShortenedLine) {
    using DomainGathering::OneLineExcerpt;
    // Tabs, line breaks and the escape character become visible sequences, and the backslash
    // itself is doubled so that it cannot be mistaken for the start of one.
    EXPECT_EQ(OneLineExcerpt("a\tb\r\n\x1b[0m\\", 100), "a\\tb\\r\\n\\x1b[0m\\\\");
    // Four letters take eight bytes in UTF-8, yet they fit a limit of four and are not shortened.
    EXPECT_EQ(OneLineExcerpt("äöüß", 4), "äöüß") << "characters, not bytes, are counted";
    // Five characters exceed the limit of three, so three are kept. The size named is that of the
    // whole text in bytes: four letters of two bytes and one of one byte make 9.
    EXPECT_EQ(OneLineExcerpt("äöüßx", 3), "äöü… (9 bytes)");
    const std::string long_(10000, 'n');
    const std::string excerpt = OneLineExcerpt(long_ + "\n" + long_, 200);
    // The whole text has 10000 + 1 + 10000 = 20001 bytes. The line break lies beyond the 200
    // characters kept, so it does not appear.
    EXPECT_EQ(excerpt, std::string(200, 'n') + "… (20001 bytes)");

    std::vector<std::string> logLines;
    EXPECT_TRUE(DomainGathering::CommandNames(long_ + "\n" + long_, kCommand, logLines).empty());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].find('\n'), std::string::npos);
    // The bound leaves room for the shortened excerpt and the words around it, and 20001 bytes of
    // output would go far beyond it.
    EXPECT_LT(logLines[0].size(), 300u);
}

} // namespace
