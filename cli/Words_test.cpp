// n640ctl run in-process on the simulated mouse: macros made from text, words a user types
// unquoted or mistyped, the help command, and the reasons its failures give.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/ProfileText.h"
#include "testing/TempDir.h"

namespace n640::cli {
namespace {

// The exit status and the captured output and error streams of one in-process run.
struct Result {
    int status;
    std::string out;
    std::string err;
};

class WordsTest : public ::testing::Test {
protected:
    // Fresh for each test, so neither the data directory nor the simulated mouse's state carries
    // over between tests.
    n640::testing::CTempDir dir;

    // Each call passes the same data directory and state file, so calls within one test see each
    // other's writes; the test's words follow the options.
    Result Ctl(std::vector<std::string> words) {
        std::vector<std::string> argv = {"--data-dir", (dir / "data").string(), "--device",
                                         "sim:" + (dir / "mouse.bin").string()};
        argv.insert(argv.end(), words.begin(), words.end());
        std::ostringstream out, err;
        const int status = RunCli(argv, out, err);
        return {status, out.str(), err.str()};
    }

    // The id `macros new` printed.
    std::string NewMacro(const std::vector<std::string>& operands) {
        std::vector<std::string> words = {"macros", "new"};
        words.insert(words.end(), operands.begin(), operands.end());
        const Result r = Ctl(words);
        EXPECT_EQ(r.status, kExitOk) << r.err;
        const std::string prefix = "new macro ";
        EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
        // Ten characters after the prefix, "0x" and eight hex digits, the form that the checks on
        // "0x11" and the id 0x15000001 below rely on.
        return r.out.substr(prefix.size(), 10);
    }
};

TEST_F(WordsTest, AMacroMadeFromTextReachesTheMouse) {
    // The operands are the name, then the category, which the list output shows in brackets.
    const std::string id = NewMacro({"Reload", "Minecraft"});
    EXPECT_EQ(id.substr(0, 4), "0x11");  // category 17 in the id's top byte
    const Result shown = Ctl({"macros", "show", id});
    EXPECT_NE(shown.out.find("no events yet"), std::string::npos) << shown.out;

    // Unquoted events are one text too.
    const Result set = Ctl({"macros", "set", id, "press", "R,", "30", "ms,", "release", "R,", "tap", "NUM", "1"});
    ASSERT_EQ(set.status, kExitOk) << set.err;
    const Result again = Ctl({"macros", "show", id});
    EXPECT_NE(again.out.find("as text: \"press R, 30 ms, release R, press NUM 1, release NUM 1\""), std::string::npos)
        << again.out;
    const Result listed = Ctl({"macros", "list", "17"});
    EXPECT_NE(listed.out.find(id + "  Reload  [Minecraft]"), std::string::npos) << listed.out;

    // Binding the macro to a button of profile 1 and applying it is what writes it to the
    // simulated mouse.
    ASSERT_EQ(Ctl({"set", "1", "button", "middle", "macro:" + id}).status, kExitOk);
    ASSERT_EQ(Ctl({"apply"}).status, kExitOk);
    // One of the mouse's seven macro slots holds it now.
    std::istringstream lines(Ctl({"sim", "show"}).out);
    int filled = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counts the "macro slot" lines that are not empty; only one macro is bound, so exactly
        // one slot is expected.
        filled += line.rfind("macro slot ", 0) == 0 && line.find(": empty") == std::string::npos;
    }
    EXPECT_EQ(filled, 1);
}

TEST_F(WordsTest, AMacroThatBreaksTheRulesIsRefusedAndKept) {
    const std::string id = NewMacro({"Keep"});
    // A valid text is set first so that the final check can prove the refused sets left it
    // unchanged.
    ASSERT_EQ(Ctl({"macros", "set", id, "tap A"}).status, kExitOk);
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* says;
    };
    // 0x15000001 is a well-formed id that no macro has, so it is a failure rather than a usage
    // error; each case's text must appear in the error stream.
    const Case cases[] = {
        {{"macros", "set", id, "50 ms, tap A"}, kExitUsage, "a macro begins with a key, not a pause"},
        {{"macros", "set", id, "press Hyper"}, kExitUsage, "unknown key \"Hyper\""},
        {{"macros", "set", "0x15000001", "tap A"}, kExitFailure, "there is no macro with the id 0x15000001"},
        {{"macros", "new", "Name", "Mincraft"}, kExitUsage, "unknown category \"Mincraft\""},
        {{"macros", "new", "A name longer than twenty"}, kExitUsage, "1 to 20 characters"},
        {{"macros", "set", id}, kExitUsage, "set needs ID and EVENTS"},
    };
    for (const Case& c : cases) {
        const Result r = Ctl(c.words);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // After every refusal, the macro still holds the text set at the start.
    EXPECT_NE(Ctl({"macros", "show", id}).out.find("as text: \"press A, release A\""), std::string::npos);
}

TEST_F(WordsTest, MistakesGetOneLineThatNamesTheWordAndTheNearestOne) {
    // Without this, the note that the data directory was made would land in the first case's error
    // stream and break the count of two lines.
    ASSERT_EQ(Ctl({"slots"}).status, kExitOk);  // the data directory is made (and said) first
    struct Case {
        std::vector<std::string> words;
        const char* says;
    };
    // "link 9" has a valid rule but a profile number out of range. The trailing newline in the
    // last case proves that no guess follows the message.
    const Case cases[] = {
        {{"sett"}, "unknown command \"sett\" (did you mean \"set\"?)"},
        {{"help", "maros"}, "unknown command \"maros\" (did you mean \"macros\"?)"},
        {{"set", "1", "ligth", "off"}, "unknown setting \"ligth\" (did you mean \"light\"?)"},
        {{"macros", "lst"}, "unknown subcommand \"lst\" (did you mean \"list\"?)"},
        {{"sim", "shw"}, "unknown subcommand \"shw\" (did you mean \"show\"?)"},
        {{"link", "2", "programm", "foo"}, "unknown rule \"programm\" (did you mean \"program\"?)"},
        {{"unlink", "titel", "x"}, "unknown rule \"titel\" (did you mean \"title\"?)"},
        {{"link", "9", "program", "foo"}, "N is 1..5"},
        {{"frobnicate"}, "unknown command \"frobnicate\"\n"},  // nothing near: no guess
    };
    for (const Case& c : cases) {
        const Result r = Ctl(c.words);
        EXPECT_EQ(r.status, kExitUsage) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The message, then one line that says where to read more.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

TEST_F(WordsTest, HelpCommandPrintsWhatHelpOptionPrints) {
    // `help` alone matches the main help, and `help X` matches `X --help`.
    EXPECT_EQ(Ctl({"help"}).out, MainHelp());
    EXPECT_EQ(Ctl({"help", "macros"}).out, Ctl({"macros", "--help"}).out);
    const std::string macros = CommandHelp("macros");
    // The category list is right-aligned to four columns: one digit takes three blanks, two digits
    // take two.
    EXPECT_NE(macros.find("   1 Battlefield 3"), std::string::npos) << macros;
    EXPECT_NE(macros.find("  21 Customize"), std::string::npos) << macros;
}

TEST_F(WordsTest, AFunctionNameOfSeveralWordsMayComeUnquoted) {
    // "volume" and "up" are joined into one function name.
    ASSERT_EQ(Ctl({"set", "1", "button", "back", "volume", "up"}).status, kExitOk);
    EXPECT_NE(Ctl({"show", "1"}).out.find("5 back       Volume up"), std::string::npos) << Ctl({"show", "1"}).out;
    // Words that make no name (or a path that needs its blanks kept) are to be quoted.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"set", "1", "button", "back", "volume", "upp"},
          std::vector<std::string>{"set", "1", "button", "back", "program:/opt/my", "game"}}) {
        const Result r = Ctl(words);
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_NE(r.err.find("quote a FUNCTION of several words"), std::string::npos) << r.err;
    }
}

// Completion offers only what `set` takes.
TEST_F(WordsTest, EveryValueCompletionOffersIsTaken) {
    // Each word that completion offers for a setting is set on profile 1; button and colour need a
    // further operand after it, so a valid one is appended.
    for (const std::string& setting : SettingNames()) {
        std::istringstream words(SettingValueWords(setting));
        for (std::string value; words >> value;) {
            std::vector<std::string> line = {"set", "1", setting, value};
            if (setting == "button") line.push_back("default");
            if (setting == "colour" || setting == "color") line.push_back("#102030");
            const Result r = Ctl(line);
            EXPECT_EQ(r.status, kExitOk) << setting << " " << value << ": " << r.err;
        }
    }
    for (const std::string& function : FunctionWords()) {
        // Words that end in ':' are prefixes whose path or id follows, so they cannot be set
        // alone.
        if (function.back() == ':') continue;  // a prefix that needs its path or id
        const Result r = Ctl({"set", "1", "button", "forward", function});
        EXPECT_EQ(r.status, kExitOk) << function << ": " << r.err;
    }
}

TEST_F(WordsTest, FailuresSayWhy) {
    // Without the fixture's --device (an option is given once).
    std::ostringstream out, err;
    // RunCli is called directly because the fixture's --device would be a second one.
    EXPECT_EQ(RunCli({"--device", "/dev/hidraw-none", "info"}, out, err), kExitFailure);
    EXPECT_NE(err.str().find("/dev/hidraw-none does not exist"), std::string::npos) << err.str();

    std::ostringstream out2, err2;
    // The state file's folder is never created, so apply fails when writing it.
    const std::string state = (dir / "no-such-folder" / "mouse.bin").string();
    EXPECT_EQ(RunCli({"--data-dir", (dir / "data").string(), "--device", "sim:" + state, "apply"}, out2, err2),
              kExitFailure);
    EXPECT_NE(err2.str().find("cannot write the simulated mouse's state file " + state + ": the folder " +
                              (dir / "no-such-folder").string() + " does not exist"),
              std::string::npos)
        << err2.str();

    // A path given to `sim show` that was never written reads as factory memory.
    const Result fresh = Ctl({"sim", "show", (dir / "never-written.bin").string()});
    EXPECT_NE(fresh.out.find("this is the factory memory: nothing was written"), std::string::npos) << fresh.out;
    ASSERT_EQ(Ctl({"apply"}).status, kExitOk);
    // Once apply has written the fixture's state file, the factory-memory note is gone.
    EXPECT_EQ(Ctl({"sim", "show"}).out.find("this is the factory memory"), std::string::npos);
}

} // namespace
} // namespace n640::cli
