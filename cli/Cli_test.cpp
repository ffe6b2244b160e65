// Drives n640ctl: command lines, what it prints and its exit status. The commands run in this
// process through RunCli; the tests of the process boundary itself (exit codes, the split of
// output and error output, a command line the shell expands, several tools at once) start the
// program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <cstring>
#include <vector>

#include "cli/Commands.h"
#include "cli/CtlProcess_test.h"
#include "cli/Session.h"
#include "config/MouseFacts.h"
#include "macro/MacroRecord.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;

using Result = n640::testing::CtlResult;
using n640::testing::ReadAll;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_ / "data";
    }
    void TearDown() override {
        if (::geteuid() == 0) std::system(("chattr -i '" + (data_ / "Profile").string() + "' 2>/dev/null").c_str());
        // The folder itself goes with temp_, which gives write access back first.
    }

    // Runs the tool's command line args (quoted as for the shell) in this process, with the data
    // directory and the simulated mouse of this test unless it names its own (each option may be
    // given once). A command line the shell has to expand runs in a process of its own.
    Result Ctl(const std::string& args, bool defaults = true) {
        if (args.find_first_of("$`") != std::string::npos) return CtlProcess(args, defaults);
        return InProcess(ShellWords(WithDefaults("", args, defaults)));
    }

    // A data directory with its default files and one new macro in its library; the macro's id, or "".
    std::string NewMacroInDataDir() {
        if (Ctl("slots").status != 0) return "";
        const Result made = Ctl("macros new Reload");
        if (made.status != 0) return "";
        return made.out.substr(std::string("new macro ").size(), 10);
    }

    // The same, as a process of its own.
    Result CtlProcess(const std::string& args, bool defaults = true) {
        // A command that hangs fails the test instead of stopping it.
        const std::string line = WithDefaults("timeout 120 " + std::string(N640CTL_PATH), args, defaults);
        return n640::testing::RunCtl(line, dir_ / "out.txt", dir_ / "err.txt");
    }

    std::string WithDefaults(std::string line, const std::string& args, bool defaults) const {
        if (defaults && args.find("--data-dir") == std::string::npos) line += " --data-dir '" + data_.string() + "'";
        if (defaults && args.find("--device") == std::string::npos) line += " --device sim:'" + (dir_ / "mouse.bin").string() + "'";
        return line + " " + args;
    }

    // The words of a command line quoted as the tests quote for the shell: blanks between words,
    // '...' taken as it is, "..." with \" and \\, and \ before any character outside quotes.
    static std::vector<std::string> ShellWords(const std::string& line) {
        std::vector<std::string> words;
        std::string word;
        bool inWord = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\n') {
                if (inWord) words.push_back(word);
                word.clear();
                inWord = false;
                continue;
            }
            inWord = true;
            if (c == '\'') {
                const size_t end = line.find('\'', i + 1);
                EXPECT_NE(end, std::string::npos) << "unbalanced quote in " << line;
                if (end == std::string::npos) break;
                word += line.substr(i + 1, end - i - 1);
                i = end;
            } else if (c == '"') {
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
                    word += line[i];
                }
                EXPECT_LT(i, line.size()) << "unbalanced quote in " << line;
            } else if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
        }
        if (inWord) words.push_back(word);
        return words;
    }

    // Runs the words in this process as the program would: no terminal on its output and nothing
    // on its input.
    static Result InProcess(const std::vector<std::string>& words) {
        std::ostringstream out, err;
        std::fflush(stdout);
        const int savedIn = ::dup(STDIN_FILENO);
        const int savedOut = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        const int status = n640::cli::RunCli(words, out, err);
        std::fflush(stdout);
        ::dup2(savedIn, STDIN_FILENO);
        ::dup2(savedOut, STDOUT_FILENO);
        for (int fd : {null, savedIn, savedOut}) ::close(fd);
        return Result{status, out.str(), err.str()};
    }

    n640::testing::CTempDir temp_;
    fs::path dir_ = temp_.path();
    fs::path data_;
};

// Exit statuses and which stream says what, as the program's own process gives them.
TEST_F(CliTest, HelpAndUsageErrors) {
    const Result help = CtlProcess("--help", false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: n640ctl"), std::string::npos);

    struct Case {
        const char* args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"", 2, "usage: n640ctl"},
        {"frobnicate", 2, "unknown command \"frobnicate\""},
        {"show --data-dir", 2, "needs a value"},
        {"show --bogus", 2, "unknown option --bogus"},
        {"select 6", 2, "N is 1..5"},
        {"set", 2, "needs PROFILE SETTING VALUE"},
        {"new", 2, "needs exactly one PROFILE"},
        {"macros", 2, "needs list, show, new, set, delete or rename"},
        {"sim blink", 2, "needs show or reset"},
        {"new x --lang fr", 2, "--lang takes en or sc"},
    };
    for (const auto& c : cases) {
        const Result r = CtlProcess(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
    for (const char* command : {"set", "apply", "reports", "macros", "lang", "sim", "devices"}) {
        const Result r = CtlProcess(std::string(command) + " --help");
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("usage: n640ctl " + std::string(command)), std::string::npos) << command;
    }
}

TEST_F(CliTest, MainJobOnTheSimulatedMouse) {
    ASSERT_EQ(Ctl("slots").status, 0);  // creates the data directory with the defaults
    ASSERT_TRUE(fs::exists(data_ / "Profile" / "Profile1.cfg"));
    Result r = Ctl("set 1 button forward Ctrl+C");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ctl("set 1 dpi 500,1000,2000");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ctl("show");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 forward    key Ctrl + C (0x00060100)  (changed)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dpi levels: 500,1000,2000"), std::string::npos) << r.out;

    const std::string configBefore = ReadAll(data_ / "Profile" / "ConfigInfo.cfg");
    r = Ctl("apply");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("progress 100"), std::string::npos) << r.out;
    EXPECT_EQ(ReadAll(data_ / "Profile" / "ConfigInfo.cfg").size(), 8000u);

    r = Ctl("sim show");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("slot 5 (input 4, forward button): key Ctrl+C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DPI level: level 3 of 3 (2000 DPI)"), std::string::npos) << r.out;
    (void)configBefore;
}

// set takes each selectable DPI and each end of the lighting and pointer ranges, and nothing beyond them; show
// gives back what was set.
TEST_F(CliTest, SettingsTakeTheMouseTables) {
    ASSERT_EQ(Ctl("slots").status, 0);
    for (int dpi : n640::kDpiTable) {
        const Result r = Ctl("set 1 dpi " + std::to_string(dpi));
        ASSERT_EQ(r.status, 0) << dpi << "\n" << r.err;
        EXPECT_NE(Ctl("show").out.find("dpi levels: " + std::to_string(dpi) + "\n"), std::string::npos) << dpi;
    }
    for (const char* dpi : {"250", "1750", "8000"}) EXPECT_EQ(Ctl(std::string("set 1 dpi ") + dpi).status, 2) << dpi;

    const struct {
        const char* setting;
        n640::SettingRange range;
        const char* shown;  // what show writes before the value
    } ranges[] = {
        {"brightness", n640::kBrightnessRange, "brightness "},
        {"breath-speed", n640::kBreathSpeedRange, "breathing speed "},
        {"cycle-speed", n640::kCycleSpeedRange, "cycle speed "},
        {"pointer-speed", n640::kPointerSpeedRange, "pointer: speed "},
    };
    for (const auto& r : ranges) {
        for (int value : {r.range.min, r.range.max}) {
            ASSERT_EQ(Ctl(std::string("set 1 ") + r.setting + " " + std::to_string(value)).status, 0) << r.setting;
            const std::string shown = Ctl("show").out;
            const std::string expected = r.shown + std::to_string(value);
            const size_t at = shown.find(expected);
            ASSERT_NE(at, std::string::npos) << r.setting << " " << value << "\n" << shown;
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(shown[at + expected.size()]))) << r.setting;
        }
        for (int value : {r.range.min - 1, r.range.max + 1}) {
            EXPECT_EQ(Ctl(std::string("set 1 ") + r.setting + " " + std::to_string(value)).status, 2)
                << r.setting << " " << value;
        }
    }
}

// The own cycle colours reach the mouse only with the cycle and own colours on; before that
// sim show says why they are not in use rather than showing zeros as if they were.
TEST_F(CliTest, CycleColoursReachTheMouseOnlyWhenTheCycleUsesThem) {
    ASSERT_EQ(Ctl("slots").status, 0);
    ASSERT_EQ(Ctl("set 1 light cycle").status, 0);
    for (const char* index : {"0", "1", "2"}) ASSERT_EQ(Ctl(std::string("set 1 colour ") + index + " '#FF0000'").status, 0);
    ASSERT_EQ(Ctl("apply").status, 0);
    Result r = Ctl("sim show");
    EXPECT_NE(r.out.find("own cycle colours: #000000, #000000, #000000 (not in use: own colours are off, so an "
                         "apply does not write them)\n"),
              std::string::npos)
        << r.out;
    ASSERT_EQ(Ctl("set 1 own-colours on").status, 0);
    ASSERT_EQ(Ctl("apply").status, 0);
    r = Ctl("sim show");
    EXPECT_NE(r.out.find("light effect: cycle, cycle speed 2 of 3, own colours on (bytes 5 4 1)\n"
                         "own cycle colours: #FF0000, #FF0000, #FF0000\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CliTest, ReportsPrintTheExactTrace) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const Result r = Ctl("reports");
    ASSERT_EQ(r.status, 0) << r.err;
    // Every line has one of the documented forms.
    const std::regex line(
        "progress (0|[1-9][0-9]?|100)|wait [0-9]+|feature( [0-9A-F]{2}){8}|read|output( [0-9A-F]{2}){32}|"
        "pointer precision=[01] speed=[0-9]+ wheel=-?[0-9]+|result (ok|fail [0-4])");
    std::istringstream lines(r.out);
    std::string l, last;
    int waits = 0;
    while (std::getline(lines, l)) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        last = l;
        if (l.rfind("wait ", 0) == 0) waits += std::stoi(l.substr(5));
    }
    EXPECT_NE(r.out.find("progress 0\n"), std::string::npos);
    EXPECT_EQ(last, "result ok");
    EXPECT_EQ(waits, 1100);  // the fixed waits of the default profile
    EXPECT_NE(r.out.find("pointer precision=0 speed=10 wheel=3"), std::string::npos);
}

TEST_F(CliTest, RefusedChangesAndBadValuesLeaveTheProfile) {
    ASSERT_EQ(Ctl("new " + (dir_ / "p.cfg").string()).status, 0);
    const std::string before = ReadAll(dir_ / "p.cfg");
    ASSERT_EQ(before.size(), 22252u);
    const std::string p = (dir_ / "p.cfg").string();
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"set " + p + " button left Menu", 1, "At least one button must be configured as 'Left click'!"},
        {"set " + p + " button wheel-up SNIPE", 1, "This key can not use the sniper function!"},
        {"set " + p + " dpi 500,500", 2, "1 to 7 different values"},
        {"set " + p + " dpi 500,600", 2, "1 to 7 different values"},
        {"set " + p + " dpi 500,750,1000,1250,1500,2000,2500,3000", 2, "1 to 7 different values"},
        {"set " + p + " rate 300", 2, "rate takes 125, 250, 500 or 1000"},
        {"set " + p + " brightness 11", 2, "from 1 to 10"},
        {"set " + p + " wheel-lines 31", 2, "from 1 to 30"},
        {"set " + p + " colour 4 '#FF0000'", 2, "the colour index is 0..3"},
        {"set " + p + " colour 1 red", 2, "is not a colour"},
        {"set " + p + " light disco", 2, "light takes"},
        {"set " + p + " button 9 Click", 2, "unknown input"},
        {"set " + p + " button back macro:0x15000001", 1, "there is no macro with the id 0x15000001"},
        {"set " + p + " warp 9", 2, "unknown setting"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(ReadAll(dir_ / "p.cfg"), before) << c.args;
    }
    // Accepted: the sniper on a side button, a second left click, then the first may change.
    for (const char* ok : {" button back SNIPE", " button right Click", " button left Menu", " wheel-lines screen",
                           " colour 3 '#0080FF'", " light breathing", " precision on"}) {
        const Result r = Ctl("set " + p + ok);
        EXPECT_EQ(r.status, 0) << ok << "\n" << r.err;
    }
    const Result shown = Ctl("show " + p);
    EXPECT_NE(shown.out.find("5 back       SNIPE"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("wheel one screen per notch"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("colour #0080FF"), std::string::npos) << shown.out;
}

// A usage error of `set` is one line naming the bad value and what is allowed, then where to
// read more, not the whole help.
TEST_F(CliTest, SetUsageErrorsNameTheValueAndTheRange) {
    ASSERT_EQ(Ctl("new " + (dir_ / "p.cfg").string()).status, 0);
    const std::string p = (dir_ / "p.cfg").string();
    const std::string more = "more: n640ctl set --help, or man n640ctl\n";
    struct Case {
        std::string args;
        std::string line;
    };
    const Case cases[] = {
        {"brightness 11", "brightness takes a whole number from 1 to 10, not \"11\""},
        {"cycle-speed 0", "cycle-speed takes a whole number from 1 to 3, not \"0\""},
        {"wheel-lines lots", "wheel-lines takes a whole number from 1 to 30 or screen, not \"lots\""},
        {"rate 300", "rate takes 125, 250, 500 or 1000, not \"300\""},
        {"precision maybe", "precision takes on or off, not \"maybe\""},
        {"colour 4 '#FF0000'", "the colour index is 0..3, not \"4\""},
        {"button 0 Click", "unknown input \"0\" (1..7 or left, middle, right, forward, back, wheel-up, wheel-down)"},
    };
    for (const Case& c : cases) {
        const Result r = Ctl("set " + p + " " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "n640ctl set: " + c.line + "\n" + more) << c.args;
    }
}

// Inputs go by the numbers of the driver's mouse picture (1..7) and their names; show prints the
// stored labels (here the Chinese ones of `new --lang sc`) beside the function's name.
TEST_F(CliTest, InputNumbersAndStoredLabels) {
    const std::string p = (dir_ / "p.cfg").string();
    ASSERT_EQ(Ctl("new " + p + " --lang sc").status, 0);
    ASSERT_EQ(Ctl("set " + p + " button 4 Ctrl+C").status, 0);
    ASSERT_EQ(Ctl("set " + p + " button 5 'screen zoom in'").status, 0);
    const Result r = Ctl("show " + p);
    EXPECT_NE(r.out.find("  1 left       Click  label \"单击\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  4 forward    key Ctrl + C (0x00060100)  (changed)\n"), std::string::npos) << r.out;
    // A new choice stores the name as the list shows it.
    EXPECT_NE(r.out.find("  5 back       screen zoom in  (changed)\n"), std::string::npos) << r.out;
    // An English profile's labels are its functions' names: nothing beside them.
    ASSERT_EQ(Ctl("new " + p).status, 0);
    EXPECT_NE(Ctl("show " + p).out.find("  1 left       Click\n"), std::string::npos);
}

// Refusals say what n640ctl takes and where things come from.
TEST_F(CliTest, RefusalsPointToTheWayForward) {
    const std::string p = (dir_ / "p.cfg").string();
    ASSERT_EQ(Ctl("new " + p).status, 0);
    Result r = Ctl("set " + p + " button left 'Lock PC'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "At least one button must be configured as 'Left click'!\n"
                     "Give another input the function \"Click\" first (left click).\n");
    r = Ctl("set " + p + " button back macro:1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("there is no macro with the id 0x00000001\nMake one: n640ctl macros new NAME [CATEGORY]"),
              std::string::npos)
        << r.err;
    r = Ctl("macros list");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("no macros\nMake one: n640ctl macros new NAME [CATEGORY]"), std::string::npos)
        << r.out;

    // No mouse: the message names the device searched and the simulated mouse to use instead.
    const std::string hint = "Without the mouse, every command works on the simulated mouse: --device sim:FILE";
    for (const char* command : {"info", "apply", "devices"}) {
        r = Ctl(std::string(command) + " --data-dir '" + data_.string() + "' --device /dev/hidraw-none", false);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find(hint), std::string::npos) << command << "\n" << r.err;
    }
    r = Ctl("--help", false);
    EXPECT_NE(r.out.find("auto (the default: find the mouse through hidraw)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every command works\n                      without the mouse"), std::string::npos) << r.out;
}

// lang check says in words what a file is: its encoding, the byte-order mark, its size in bytes
// and in characters, and the keys present; the reader's own notes only when it had more to do.
TEST_F(CliTest, LangCheckDescribesTheFileInWords) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;
    };
    const std::string body = "<language><config><str_main>\xC3\xA9t\xC3\xA9</str_main></config></language>";
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<language><config><str_main>x</str_main></config></language>")) utf16 += std::string{c, '\0'};
    const Case cases[] = {
        {"plain.xml", body, "  UTF-8 without a byte-order mark, 64 bytes, 62 characters; 1 of 126 keys present\n"},
        {"marked.xml", "\xEF\xBB\xBF" + body, "  UTF-8 with a byte-order mark, 67 bytes, 62 characters; 1 of 126 keys present\n"},
        {"wide.xml", utf16, "  UTF-16LE with a byte-order mark, 122 bytes, 60 characters; 1 of 126 keys present\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
        const Result r = Ctl("lang check '" + (dir_ / c.name).string() + "'");
        EXPECT_EQ(r.status, 1) << c.name;  // 113 keys are missing
        EXPECT_NE(r.out.find(std::string(":\n") + c.line + "  missing or empty: "), std::string::npos)
            << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.find("reader:"), std::string::npos) << r.out;
    }
    std::ofstream(dir_ / "broken.xml", std::ios::binary) << "<config><a>x</config>";
    const Result r = Ctl("lang check '" + (dir_ / "broken.xml").string() + "'");
    EXPECT_NE(r.out.find("  reader: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("does not match start tag"), std::string::npos) << r.out;
}

TEST_F(CliTest, BadFilesAndMissingDevices) {
    std::ofstream(dir_ / "short.cfg", std::ios::binary) << std::string(100, '\0');
    std::string wrongMagic(22252, '\0');
    std::ofstream(dir_ / "wrong.cfg", std::ios::binary) << wrongMagic;
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"show " + (dir_ / "missing.cfg").string(), 1, "no such file"},
        {"show " + (dir_ / "short.cfg").string(), 1, "is an invaild Profile!"},
        {"set " + (dir_ / "wrong.cfg").string() + " rate 125", 1, "is an invaild Profile!"},
        {"apply " + (dir_ / "missing.cfg").string(), 1, "no such file"},
        {"lang check " + (dir_ / "missing.xml").string(), 1, ""},
        {"sim show " + (dir_ / "short.cfg").string(), 1, "is not a simulated mouse's state file"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    // No device: a hidraw node that does not exist.
    const Result none = Ctl("info --data-dir '" + data_.string() + "' --device /dev/hidraw-none", false);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("the mouse was not found"), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("could not be looked at"), std::string::npos) << none.err;  // nothing was probed
    // A node that is there but no hidraw interface: the message says why it was passed over.
    const Result notHid = Ctl("info --data-dir '" + data_.string() + "' --device /dev/null", false);
    EXPECT_EQ(notHid.status, 1);
    EXPECT_NE(notHid.err.find("the mouse was not found: /dev/null is not a HID device that can be read\n"
                              "An interface could not be looked at:\n  read ("),
              std::string::npos)
        << notHid.err;
    EXPECT_NE(notHid.err.find("/null/device/uevent): No such file or directory\n"), std::string::npos) << notHid.err;
    // The simulated mouse's two interfaces: only the one with the vendor feature is used.
    const Result devices = Ctl("devices");
    EXPECT_EQ(devices.status, 0) << devices.err;
    EXPECT_EQ(devices.out, "sim:0  3F1C:5C21  no vendor feature\n"
                           "sim:1  3F1C:5C21  vendor feature (report id 2, 8 bytes)  <- used\n");
}

// The reasons listed when no mouse is found: each once, and the udev rule after a denied access.
TEST(ProbeFailureText, ReasonsOnceAndTheUdevRuleForADeniedAccess) {
    using n640::Failure;
    using n640::PortError;
    const std::string udev = "Install the udev rule";
    struct Case {
        const char* what;
        std::vector<PortError> failures;
        std::string text;  // the whole text, or its start when hint
        bool hint;
    } cases[] = {
        {"none", {}, "", false},
        {"one", {{Failure::NotFound, "read (/sys/x): No such file or directory"}},
         "An interface could not be looked at:\n  read (/sys/x): No such file or directory\n", false},
        {"the same twice, and one without a reason",
         {{Failure::Other, "report descriptor (/dev/hidraw1): neither"},
          {Failure::Other, "report descriptor (/dev/hidraw1): neither"},
          {Failure::Other, ""}},
         "Interfaces could not be looked at:\n  report descriptor (/dev/hidraw1): neither\n  no reason given\n", false},
        {"access denied",
         {{Failure::Other, "a"}, {Failure::AccessDenied, "open (/dev/hidraw2): Permission denied"}},
         "Interfaces could not be looked at:\n  a\n  open (/dev/hidraw2): Permission denied\n" + udev, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = n640::cli::ProbeFailureText(c.failures);
        if (c.hint) {
            EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(CliTest, FailingAndUnpluggedMouseSaveNothing) {
    ASSERT_EQ(Ctl("slots").status, 0);
    ASSERT_EQ(Ctl("set 1 rate 250").status, 0);
    const std::string config = ReadAll(data_ / "Profile" / "ConfigInfo.cfg");
    setenv("N640_SIM_FAIL", "key-matrix", 1);
    Result r = Ctl("apply");
    unsetenv("N640_SIM_FAIL");
    EXPECT_EQ(r.status, 1);
    // n640ctl's own words first, the driver's text beside them.
    EXPECT_NE(r.err.find("the mouse did not take the buttons (the driver's message: write mousekey metix fail.)\n"
                         "the mouse did not take the report: set feature report: the simulated mouse refused it\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadAll(data_ / "Profile" / "ConfigInfo.cfg"), config);

    setenv("N640_SIM_UNPLUG_AFTER", "3", 1);
    r = Ctl("apply");
    unsetenv("N640_SIM_UNPLUG_AFTER");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("fail."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the mouse did not take the report: write (output report): the simulated mouse was unplugged"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadAll(data_ / "Profile" / "ConfigInfo.cfg"), config);

    r = Ctl("info");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("firmware: V 0.1.7 (17)"), std::string::npos) << r.out;
}

// Makes a folder unwritable, also for root (who passes over permission bits): by its mode for
// other users, by the immutable attribute for root. False when neither can be had here.
bool MakeReadOnly(const fs::path& dir, bool readOnly) {
    if (::geteuid() != 0) {
        fs::permissions(dir, readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    const std::string command = std::string("chattr ") + (readOnly ? "+i" : "-i") + " '" + dir.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_F(CliTest, ReadOnlyDataDirectoryKeepsItsFiles) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const fs::path profileDir = data_ / "Profile";
    const std::string before = ReadAll(profileDir / "Profile1.cfg");
    const std::string config = ReadAll(profileDir / "ConfigInfo.cfg");
    if (!MakeReadOnly(profileDir, true)) GTEST_SKIP() << "no way to make a folder read-only for this user here";
    const Result set = Ctl("set 1 rate 125");
    const Result apply = Ctl("apply");
    const Result select = Ctl("select 2");
    MakeReadOnly(profileDir, false);
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("cannot write"), std::string::npos) << set.err;
    EXPECT_EQ(apply.status, 1) << apply.err;  // the mouse took it, but saving failed: reported
    // In n640ctl's words, not the Windows driver's.
    EXPECT_NE(apply.err.find("cannot write"), std::string::npos) << apply.err;
    EXPECT_EQ(apply.err.find("administrator"), std::string::npos) << apply.err;
    EXPECT_EQ(select.status, 1);
    EXPECT_EQ(select.err.find("administrator"), std::string::npos) << select.err;
    EXPECT_EQ(ReadAll(profileDir / "Profile1.cfg"), before);
    EXPECT_EQ(ReadAll(profileDir / "ConfigInfo.cfg"), config);
}

// A profile's macro lives in two files: the profile names it and its slot's line of ConfigInfo.cfg
// assigns it. When the slot table cannot be written, the profile goes back as it was read.
TEST_F(CliTest, SetWritesTheProfileAndItsSlotTableBothOrNeither) {
    const std::string id = NewMacroInDataDir();
    ASSERT_FALSE(id.empty());
    const fs::path profileDir = data_ / "Profile";
    const fs::path locked = data_ / "locked";
    // The slot table through a link into a folder that cannot be written.
    fs::create_directories(locked);
    fs::rename(profileDir / "ConfigInfo.cfg", locked / "ConfigInfo.cfg");
    fs::create_symlink(locked / "ConfigInfo.cfg", profileDir / "ConfigInfo.cfg");
    const std::string before = ReadAll(profileDir / "Profile1.cfg");
    const std::string config = ReadAll(locked / "ConfigInfo.cfg");
    if (!MakeReadOnly(locked, true)) GTEST_SKIP() << "no way to make a folder read-only for this user here";
    const Result set = Ctl("set 1 button middle macro:" + id);
    const std::string afterSet = ReadAll(profileDir / "Profile1.cfg");
    const Result rate = Ctl("set 1 rate 125");  // no macro assignment changes: the profile alone
    const std::string rateProfile = ReadAll(profileDir / "Profile1.cfg");
    MakeReadOnly(locked, false);
    EXPECT_EQ(set.status, 1) << set.out;
    EXPECT_NE(set.err.find("cannot write"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("Profile1.cfg\" was put back as it was"), std::string::npos) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(afterSet, before);
    EXPECT_EQ(ReadAll(locked / "ConfigInfo.cfg"), config);
    EXPECT_EQ(rate.status, 0) << rate.err;
    EXPECT_NE(rateProfile, before);
    EXPECT_EQ(ReadAll(locked / "ConfigInfo.cfg"), config);

    // With the slot table writable again the same change reaches both files.
    ASSERT_EQ(Ctl("set 1 button middle macro:" + id).status, 0);
    EXPECT_NE(ReadAll(locked / "ConfigInfo.cfg"), config);
    EXPECT_NE(Ctl("show 1").out.find("macro"), std::string::npos);
}

TEST_F(CliTest, AnUnreadableSlotTableIsNeverWrittenOver) {
    const std::string id = NewMacroInDataDir();
    ASSERT_FALSE(id.empty());
    const fs::path profileDir = data_ / "Profile";
    // Something under the slot table's name that cannot be read as a file.
    fs::remove(profileDir / "ConfigInfo.cfg");
    fs::create_directories(profileDir / "ConfigInfo.cfg" / "kept");
    const std::string before = ReadAll(profileDir / "Profile1.cfg");

    const Result set = Ctl("set 1 button middle macro:" + id);
    EXPECT_EQ(set.status, 1) << set.out;
    EXPECT_NE(set.err.find("cannot read"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("nothing was changed"), std::string::npos) << set.err;
    EXPECT_TRUE(ReadAll(profileDir / "Profile1.cfg") == before) << "the profile was written";
    EXPECT_TRUE(fs::is_directory(profileDir / "ConfigInfo.cfg" / "kept"));

    // A change that assigns no macro needs no slot table.
    EXPECT_EQ(Ctl("set 1 rate 125").status, 0);
    EXPECT_TRUE(ReadAll(profileDir / "Profile1.cfg") != before) << "the rate was not written";
}

// A library with one macro of the user's own category: press A, 50 ms, release A.
void WriteLibraryWithOneMacro(const fs::path& file, uint32_t id, const std::u16string& name = u"Reload") {
    std::vector<n640::MacroRecord> records(n640::kMacroLibrarySize);
    std::memset(records.data(), 0, records.size() * sizeof(n640::MacroRecord));
    n640::MacroRecord& r = records[3];
    r.size = n640::kMacroHeaderSize + 3 * 4;
    r.magic = n640::kMacroMagic;
    r.id = id;
    r.repeatCount = 1;
    r.eventCount = 3;
    r.events[0] = n640::MakeEvent(n640::kEventPress, 0x41);
    r.events[1] = n640::MakeEvent(n640::kEventDelay, 50);
    r.events[2] = n640::MakeEvent(n640::kEventRelease, 0x41);
    std::copy(name.begin(), name.end(), r.name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof r));
}

TEST_F(CliTest, MacrosFromTheLibraryToTheMouse) {
    ASSERT_EQ(Ctl("slots").status, 0);
    WriteLibraryWithOneMacro(data_ / "Macro.cfg", 0x15000042);
    Result r = Ctl("macros list Customize");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0x15000042  Reload"), std::string::npos) << r.out;
    r = Ctl("macros show 0x15000042");
    EXPECT_NE(r.out.find("press A (65)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("delay 50 ms"), std::string::npos) << r.out;

    ASSERT_EQ(Ctl("set 1 button right macro:0x15000042").status, 0);
    r = Ctl("slots");
    EXPECT_NE(r.out.find("right=0x15000042"), std::string::npos) << r.out;
    r = Ctl("macros delete 0x15000042");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is used by a profile"), std::string::npos) << r.err;

    const std::string before = ReadAll(data_ / "Macro.cfg");
    ASSERT_EQ(Ctl("macros rename 0x15000042 Reload2").status, 0);
    const std::string after = ReadAll(data_ / "Macro.cfg");
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
    EXPECT_EQ(differing, 1u);  // the low byte of the one new UTF-16 character

    r = Ctl("apply");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ctl("sim show");
    EXPECT_NE(r.out.find("macro slot 1: repeat 1: press A, 50 ms, release A"), std::string::npos) << r.out;

    ASSERT_EQ(Ctl("set 1 button right Menu").status, 0);
    r = Ctl("macros delete 0x15000042");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Ctl("macros list").out.find("no macros"), std::string::npos);
}

// Bytes that would steer the terminal: ESC, BEL, CR, a C1 control (U+009B), the right-to-left
// override (U+202E), a byte that is no UTF-8.
bool SteersTheTerminal(const std::string& text) {
    for (const char* bad : {"\x1B", "\x07", "\r", "\xC2\x9B", "\xE2\x80\xAE", "\xFF"}) {
        if (text.find(bad) != std::string::npos) return true;
    }
    return false;
}

TEST_F(CliTest, TextFromFilesReachesTheTerminalEscaped) {
    ASSERT_EQ(Ctl("slots").status, 0);
    // A program path and a label in a profile file.
    Result r = Ctl("set 1 button 4 \"$(printf 'program:/tmp/\\033[31mred\\007\\r\\302\\233\\342\\200\\256x')\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(SteersTheTerminal(r.out)) << r.out;
    r = Ctl("show 1");
    EXPECT_FALSE(SteersTheTerminal(r.out)) << r.out;
    EXPECT_NE(r.out.find("program /tmp/\\e[31mred\\x07\\r\\u009B\\u202Ex"), std::string::npos) << r.out;

    // A macro's name in the library.
    WriteLibraryWithOneMacro(data_ / "Macro.cfg", 0x15000042, u"\x1B]0;owned\x07\nfake line\x202E");
    for (const char* command : {"macros list", "macros show 0x15000042"}) {
        r = Ctl(command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(SteersTheTerminal(r.out)) << command << ": " << r.out;
        EXPECT_NE(r.out.find("\\e]0;owned\\x07\\nfake line\\u202E"), std::string::npos) << command << ": " << r.out;
    }
    // A profile file named with a line break is quoted in one line.
    const fs::path odd = dir_ / "two\nlines.cfg";
    std::ofstream(odd) << "not a profile";
    r = Ctl("show '" + odd.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("two\\nlines.cfg\" is an invaild Profile! ("), std::string::npos) << r.err;
}

TEST_F(CliTest, SlotsSelectAndMacros) {
    ASSERT_EQ(Ctl("slots").status, 0);
    Result r = Ctl("select 3");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ctl("slots");
    EXPECT_NE(r.out.find("* 3"), std::string::npos) << r.out;
    r = Ctl("macros list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("no macros"), std::string::npos);
    r = Ctl("macros show 0x15000001");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("there is no macro"), std::string::npos);
}

// Names a user may type that the file system cannot take as they are: bytes that are not UTF-8,
// and a name longer than the system allows.
TEST_F(CliTest, NamesThatAreNotUtf8OrTooLongAreReportedNotFatal) {
    const std::string bad = (dir_ / "bad\xff").string();
    const std::string longName = (dir_ / std::string(300, 'a')).string();
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"slots --data-dir '" + bad + "'", 0, "created the data directory"},
        {"show '" + (dir_ / "q\xff.cfg").string() + "'", 1, "no such file"},
        {"lang check '" + longName + "'", 1, "File name too long"},
        {"lang get '" + longName + "' str_ok", 1, "File name too long"},
        {"show --data-dir '" + longName + "'", 1, "File name too long"},
        {"set '" + longName + "' rate 125", 1, "File name too long"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_TRUE(fs::exists(fs::path(bad) / "Profile" / "Profile1.cfg"));
    const Result shown = Ctl("show --data-dir '" + bad + "'");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("active, profile 1"), std::string::npos) << shown.out;
}

// Devices and pipes where a data file, a language file or a state file belongs are refused at once.
TEST_F(CliTest, DevicesAndPipesAreRefusedWithoutWaiting) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const fs::path profile = data_ / "Profile" / "Profile1.cfg";
    fs::remove(profile);
    ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
    const fs::path lang = dir_ / "pipe.xml";
    ASSERT_EQ(::mkfifo(lang.c_str(), 0600), 0);
    fs::create_directories(dir_ / "lib");
    const fs::path macros = dir_ / "lib" / "Macro.cfg";
    ASSERT_EQ(::mkfifo(macros.c_str(), 0600), 0);
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"lang check /dev/zero", 1, "Not a regular file"},
        {"lang get /dev/zero str_ok", 1, "Not a regular file"},
        {"lang check '" + lang.string() + "'", 1, "Not a regular file"},
        {"sim show /dev/zero", 1, "is not a simulated mouse's state file"},
        {"show 1", 1, "not a regular file"},
        {"set 1 rate 250", 1, "not a regular file"},
        {"show", 0, "is an invaild Profile!"},  // the active profile: reported, the defaults shown
        {"macros list --macros '" + macros.string() + "'", 1, "not a regular file"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(fs::status(profile).type(), fs::file_type::fifo);  // reading left it alone
}

// Changes to files that cannot be written fail with the file and the system's reason.
TEST_F(CliTest, FailedWritesSayWhatAndWhyAndFail) {
    ASSERT_EQ(Ctl("slots").status, 0);
    WriteLibraryWithOneMacro(data_ / "Macro.cfg", 0x15000042);
    const std::string library = ReadAll(data_ / "Macro.cfg");
    const std::string config = ReadAll(data_ / "Profile" / "ConfigInfo.cfg");
    if (!MakeReadOnly(data_, true) || !MakeReadOnly(data_ / "Profile", true))
        GTEST_SKIP() << "no way to make a folder read-only for this user here";
    const Result deleted = Ctl("macros delete 0x15000042");
    const Result renamed = Ctl("macros rename 0x15000042 Other");
    const Result selected = Ctl("select 3");
    MakeReadOnly(data_ / "Profile", false);
    MakeReadOnly(data_, false);
    for (const Result* r : {&deleted, &renamed, &selected}) {
        EXPECT_EQ(r->status, 1) << r->out << r->err;
        EXPECT_NE(r->err.find("cannot write"), std::string::npos) << r->err;
        EXPECT_TRUE(r->err.find("denied") != std::string::npos || r->err.find("not permitted") != std::string::npos)
            << r->err;
        EXPECT_EQ(r->out.find("deleted macro"), std::string::npos) << r->out;
    }
    EXPECT_EQ(ReadAll(data_ / "Macro.cfg"), library);
    EXPECT_EQ(ReadAll(data_ / "Profile" / "ConfigInfo.cfg"), config);
}

// A tmpfs of its own: a disk that fills up. Needs root; mounted reports whether it could be had.
class CSmallDisk {
public:
    CSmallDisk(const fs::path& dir, const std::string& size) : dir_(dir) {
        fs::create_directories(dir);
        mounted = ::geteuid() == 0 &&
                  std::system(("mount -t tmpfs -o size=" + size + " tmpfs '" + dir.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~CSmallDisk() {
        if (mounted) std::system(("umount '" + dir_.string() + "'").c_str());
    }
    // Takes up all the room that is left.
    void Fill() const { std::system(("dd if=/dev/zero of='" + (dir_ / "filler").string() + "' bs=1k 2>/dev/null").c_str()); }
    bool mounted = false;

private:
    fs::path dir_;
};

TEST_F(CliTest, FullDiskWritesFailWithTheReason) {
    const fs::path disk = dir_ / "disk";
    CSmallDisk small(disk, "4m");
    if (!small.mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const std::string p = (disk / "p.cfg").string();
    ASSERT_EQ(Ctl("new '" + p + "'").status, 0);
    WriteLibraryWithOneMacro(disk / "Macro.cfg", 0x15000042);
    const std::string profile = ReadAll(p), library = ReadAll(disk / "Macro.cfg");
    small.Fill();
    struct Case {
        std::string args;
        const char* err;
    };
    const Case cases[] = {
        {"set '" + p + "' rate 250", "cannot write"},
        {"new '" + (disk / "q.cfg").string() + "'", "cannot write"},
        {"macros delete 0x15000042 --macros '" + (disk / "Macro.cfg").string() + "'", "cannot write"},
    };
    for (const auto& c : cases) {
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(ReadAll(p), profile);
    EXPECT_EQ(ReadAll(disk / "Macro.cfg"), library);
    EXPECT_FALSE(fs::exists(disk / "q.cfg"));
}

TEST_F(CliTest, SeedingOnAFullDiskLeavesNothingHalfMade) {
    const fs::path disk = dir_ / "disk";
    CSmallDisk small(disk, "64k");
    if (!small.mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const fs::path data = disk / "data";
    const Result r = Ctl("slots --data-dir '" + data.string() + "'");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot create the data directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("created the data directory"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data)) << "a failed seeding is taken back, so the next run seeds again";

    // An existing but empty folder is seeded as a missing one is.
    fs::create_directories(data_);
    const Result seeded = Ctl("slots");
    EXPECT_EQ(seeded.status, 0) << seeded.err;
    EXPECT_NE(seeded.err.find("with the default files"), std::string::npos) << seeded.err;
    EXPECT_EQ(ReadAll(data_ / "Profile" / "Profile1.cfg").size(), 22252u);
    EXPECT_EQ(ReadAll(data_ / "Macro.cfg").size(), 2052000u);
}

TEST_F(CliTest, CommandsThatOnlyReadNeverWrite) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const fs::path profile = data_ / "Profile" / "Profile1.cfg";
    std::string bad = ReadAll(profile);
    bad[0] = 0x55;  // the magic
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << bad;
    for (const char* command : {"show", "slots", "reports"}) {
        const Result r = Ctl(command);
        EXPECT_NE(r.err.find("Profile1.cfg is an invaild Profile!"), std::string::npos) << command << "\n" << r.err;
        EXPECT_EQ(ReadAll(profile), bad) << command;
    }
}

TEST_F(CliTest, DeletingFromAGivenLibraryStillChecksTheProfiles) {
    ASSERT_EQ(Ctl("slots").status, 0);
    fs::create_directories(dir_ / "lib");
    const std::string lib = (dir_ / "lib" / "Macro.cfg").string();
    WriteLibraryWithOneMacro(lib, 0x15000042);
    ASSERT_EQ(Ctl("set 1 button right macro:0x15000042 --macros '" + lib + "'").status, 0);
    const std::string before = ReadAll(lib);
    const Result r = Ctl("macros delete 0x15000042 --macros '" + lib + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is used by a profile"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(lib), before);
}

TEST_F(CliTest, WritesGoThroughLinksAndKeepTheMode) {
    ASSERT_EQ(Ctl("slots").status, 0);
    // The user keeps profile 2 elsewhere and links it into the data directory, readable only by them.
    const fs::path kept = dir_ / "kept.cfg";
    const fs::path slot = data_ / "Profile" / "Profile2.cfg";
    fs::rename(slot, kept);
    fs::create_symlink(kept, slot);
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    const Result r = Ctl("set 2 rate 250");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(slot));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(Ctl("show 2").out.find("report rate: 250 per second"), std::string::npos);
}

// Runs the tool in the background; Finish waits for it.
pid_t Start(const std::string& line) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}
int Finish(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(CliTest, ConcurrentWritersLoseNoChange) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const std::string tool = std::string(N640CTL_PATH) + " --data-dir '" + data_.string() + "' ";
    const fs::path go = dir_ / "go";
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        const int rate = trial % 2 ? 250 : 500, brightness = 1 + trial;
        // Both wait for a line on the pipe, so that they start together when it is written.
        ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
        const int pipe = ::open(go.c_str(), O_RDWR);  // kept open: the lines wait for a late reader
        ASSERT_GE(pipe, 0);
        const std::string wait = "read _ < '" + go.string() + "'; ";
        const pid_t a = Start(wait + tool + "set 2 rate " + std::to_string(rate) + " >/dev/null 2>&1");
        const pid_t b = Start(wait + tool + "set 2 brightness " + std::to_string(brightness) + " >/dev/null 2>&1");
        EXPECT_EQ(::write(pipe, "\n\n", 2), 2);
        EXPECT_EQ(Finish(a), 0);
        EXPECT_EQ(Finish(b), 0);
        ::close(pipe);
        fs::remove(go);
        const std::string shown = Ctl("show 2").out;
        EXPECT_NE(shown.find("report rate: " + std::to_string(rate) + " per second"), std::string::npos) << shown;
        EXPECT_NE(shown.find("brightness " + std::to_string(brightness) + ","), std::string::npos) << shown;
    }
}

// Whether another process holds the data directory's lock just now.
bool LockedByAnother(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

TEST_F(CliTest, AnApplyDoesNotRevertChangesMadeMeanwhile) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const std::string tool = std::string(N640CTL_PATH) + " --data-dir '" + data_.string() + "' --device sim:'" +
                             (dir_ / "mouse.bin").string() + "' ";
    const pid_t apply = Start(tool + "apply >/dev/null 2>&1");
    // The apply holds the lock from reading the profile to saving it (its fixed waits alone take
    // more than a second); the two changes below come while it runs.
    bool seen = false;
    for (int i = 0; i < 2000 && !seen; ++i) {
        seen = LockedByAnother(data_);
        if (!seen) ::usleep(1000);
    }
    const Result set = Ctl("set 1 rate 250");
    const Result select = Ctl("select 3");
    EXPECT_EQ(Finish(apply), 0);
    EXPECT_TRUE(seen) << "the apply never held the data directory's lock";
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(select.status, 0) << select.err;
    EXPECT_NE(Ctl("show 1").out.find("report rate: 250 per second"), std::string::npos);
    EXPECT_NE(Ctl("slots").out.find("* 3"), std::string::npos);
}

TEST_F(CliTest, ABusyDataDirectoryIsReported) {
    ASSERT_EQ(Ctl("slots").status, 0);
    const std::string before = ReadAll(data_ / "Profile" / "Profile2.cfg");
    const int fd = ::open(data_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as another n640ctl in the middle of a change
    const Result r = Ctl("set 2 rate 250");
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is busy"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(data_ / "Profile" / "Profile2.cfg"), before);
}

TEST_F(CliTest, AMissingLibraryIsNotCalledASaveFailure) {
    const fs::path library = dir_ / "lib" / "Macro.cfg";
    fs::create_directories(library.parent_path());
    const Result r = Ctl("macros list --macros '" + library.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The file " + library.string() + " was not found."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("save"), std::string::npos) << r.err;
}

// Each exit status the tool gives, with a case that gives it, is listed in the main help.
TEST_F(CliTest, ExitStatusesAreTheDocumentedOnes) {
    const std::string help = Ctl("--help", false).out;
    const size_t list = help.find("\nexit status:\n");
    ASSERT_NE(list, std::string::npos) << help;
    // --version wins over a command and prints the version alone.
    const Result version = Ctl("slots --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("n640ctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(fs::exists(data_)) << "--version touched the data directory";

    struct Case {
        const char* args;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"slots", 0, "* 1", ""},
        {"--version", 0, "n640ctl ", ""},
        {"show missing.cfg", 1, "", "missing.cfg"},
        {"lang check missing.xml", 1, "missing.xml", "cannot read \"missing.xml\""},
        {"frobnicate", 2, "", "unknown command"},
        {"slots --bogus", 2, "", "unknown option --bogus"},
        {"select 6", 2, "", "N is 1..5"},
        {"update check --server http://127.0.0.1:1", 3, "", "could not check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Ctl(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_NE(help.find("\n  " + std::to_string(c.status) + "  ", list), std::string::npos) << c.status;
    }
}

} // namespace

namespace {

// The nine default files, as a fresh data directory holds them.
const char* const kDefaultFiles[] = {"Macro.cfg",           "Language.cfg",         "Sts.cfg",
                                     "Profile/ConfigInfo.cfg", "Profile/Profile1.cfg", "Profile/Profile2.cfg",
                                     "Profile/Profile3.cfg", "Profile/Profile4.cfg", "Profile/Profile5.cfg"};

// The default files of the install folder the tool uses (dist beside its build folder).
fs::path InstallDir() { return fs::path(N640CTL_PATH).parent_path().parent_path() / "dist"; }

// Whether dir holds every default file whole (as long as the install copy).
::testing::AssertionResult HoldsTheDefaults(const fs::path& dir) {
    for (const char* name : kDefaultFiles) {
        std::error_code ec;
        const auto size = fs::file_size(dir / name, ec);
        if (ec) return ::testing::AssertionFailure() << dir / name << " is missing";
        if (size != fs::file_size(InstallDir() / name)) return ::testing::AssertionFailure() << dir / name << " is short";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Whatever command first meets a missing or empty data directory creates it the same way.
TEST_F(CliTest, EveryCommandThatNeedsTheDataDirectorySeedsIt) {
    const std::string p = (dir_ / "p.cfg").string();
    ASSERT_EQ(Ctl("new '" + p + "'").status, 0);
    const std::string commands[] = {"apply '" + p + "'", "reports '" + p + "'", "set 1 rate 250", "show 1", "new 2",
                                    "slots",             "select 2",             "macros list",    "sim reset --device sim"};
    int n = 0;
    for (const std::string& command : commands) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(command + (empty ? " (empty folder)" : " (no folder)"));
            const fs::path data = dir_ / ("data" + std::to_string(n++));
            if (empty) fs::create_directories(data);
            const Result r = Ctl(command + " --data-dir '" + data.string() + "'");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find(empty ? "filled the empty data directory" : "created the data directory"),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(HoldsTheDefaults(data));
        }
    }
}

// A data directory that lacks default files (an older run killed while seeding, or files removed)
// is completed, and the tool says so, instead of working on with slots that are not valid.
TEST_F(CliTest, APartialDataDirectoryIsCompleted) {
    ASSERT_EQ(Ctl("slots").status, 0);
    for (const char* name : kDefaultFiles) {
        if (std::string(name) != "Macro.cfg") fs::remove(data_ / name);
    }
    Result r = Ctl("slots");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("completed the data directory " + data_.string() +
                         " with the default files it lacked: Language.cfg, Sts.cfg, Profile/ConfigInfo.cfg"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Failed to open"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("not valid"), std::string::npos) << r.out;
    EXPECT_TRUE(HoldsTheDefaults(data_));
    r = Ctl("select 2");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Ctl("slots");
    EXPECT_EQ(r.err, "");  // nothing left to complete
}

// A first run killed while it seeds leaves the data directory whole or absent, never part of it,
// and no staging folder outlives the next run.
TEST_F(CliTest, SeedingKilledAtAnyMomentLeavesTheFolderWholeOrAbsent) {
    const std::string tool = "exec " + std::string(N640CTL_PATH) + " --data-dir '" + data_.string() + "' slots";
    // A seeding takes from about a tenth of a second to a second, depending on the build: the kills
    // fall all over it.
    int whole = 0, absent = 0;
    for (int delayMs = 0; delayMs <= 1200; delayMs += 80) {
        SCOPED_TRACE(delayMs);
        fs::remove_all(data_);
        const pid_t run = Start(tool + " >/dev/null 2>&1");
        ::usleep(static_cast<useconds_t>(delayMs) * 1000);
        ::kill(run, SIGKILL);
        Finish(run);
        if (fs::exists(data_)) {
            EXPECT_TRUE(HoldsTheDefaults(data_));
            ++whole;
        } else {
            ++absent;
        }
    }
    std::cout << "killed runs: " << whole << " left the folder whole, " << absent << " left none\n";
    fs::remove_all(data_);
    const Result r = Ctl("slots");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("not valid"), std::string::npos) << r.out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".n640-seed-"), std::string::npos) << entry.path();
    }
}

// First runs side by side: each one sees a whole data directory.
TEST_F(CliTest, ParallelFirstRunsAllSeeAWholeDataDirectory) {
    const std::string tool = std::string(N640CTL_PATH) + " --data-dir '" + data_.string() + "' slots";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(data_);
        std::vector<pid_t> runs;
        for (int i = 0; i < 6; ++i) {
            const std::string out = (dir_ / ("run" + std::to_string(i))).string();
            runs.push_back(Start(tool + " >'" + out + ".out' 2>'" + out + ".err'"));
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Finish(runs[static_cast<size_t>(i)]), 0) << i;
            const std::string out = (dir_ / ("run" + std::to_string(i))).string();
            const std::string err = ReadAll(out + ".err");
            EXPECT_EQ(err.find("Failed to open"), std::string::npos) << err;
            EXPECT_EQ(ReadAll(out + ".out").find("not valid"), std::string::npos) << i;
        }
        EXPECT_TRUE(HoldsTheDefaults(data_));
    }
}

// The simulated mouse's state file: a pipe or a device is refused before anything is written, and
// a save that fails (a full disk) leaves the old state whole.
TEST_F(CliTest, TheSimulatedMouseStateIsARegularFileWrittenWhole) {
    const std::string p = (dir_ / "p.cfg").string();
    ASSERT_EQ(Ctl("new '" + p + "'").status, 0);
    const fs::path fifo = dir_ / "state.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cases[] = {"sim reset '" + fifo.string() + "'", "apply '" + p + "' --device sim:'" + fifo.string() + "'",
                                 "info --device sim:'" + fifo.string() + "'", "apply '" + p + "' --device sim:/dev/zero"};
    for (const std::string& c : cases) {
        const Result r = Ctl(c);
        EXPECT_EQ(r.status, 1) << c << "\n" << r.err;
        EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << c << "\n" << r.err;
        EXPECT_EQ(r.out.find("took the profile"), std::string::npos) << c;
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

    const fs::path disk = dir_ / "disk";
    CSmallDisk small(disk, "64k");
    if (!small.mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const std::string state = (disk / "mouse.bin").string();
    ASSERT_EQ(Ctl("set '" + p + "' rate 250").status, 0);
    ASSERT_EQ(Ctl("apply '" + p + "' --device sim:'" + state + "'").status, 0);
    const std::string applied = ReadAll(state);
    ASSERT_EQ(applied.size(), 3716u);
    small.Fill();
    const Result reset = Ctl("sim reset '" + state + "'");
    EXPECT_EQ(reset.status, 1) << reset.out;
    EXPECT_EQ(ReadAll(state), applied);
    const Result shown = Ctl("sim show '" + state + "'");
    EXPECT_EQ(shown.status, 0) << shown.err;
}

// Whether another process holds the lock of this file just now.
bool FileLockedByAnother(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

// One writer per mouse: while one n640ctl writes to it, another apply or a reset waits for it a
// little and then says the mouse is busy; a reset that reports success is not written over.
TEST_F(CliTest, OneWriterPerMouse) {
    const std::string p = (dir_ / "p.cfg").string();
    ASSERT_EQ(Ctl("new '" + p + "'").status, 0);
    ASSERT_EQ(Ctl("set '" + p + "' rate 250").status, 0);
    ASSERT_EQ(Ctl("sim reset").status, 0);
    const fs::path state = dir_ / "mouse.bin";
    const std::string factory = ReadAll(state);

    // Held by another writer for longer than anyone waits.
    {
        const int fd = ::open(state.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        const Result apply = Ctl("apply '" + p + "'");
        const Result reset = Ctl("sim reset");
        ::close(fd);
        for (const Result* r : {&apply, &reset}) {
            EXPECT_EQ(r->status, 1) << r->out << r->err;
            EXPECT_NE(r->err.find("the simulated mouse in " + state.string() + " is busy"), std::string::npos) << r->err;
        }
        EXPECT_EQ(apply.out.find("took the profile"), std::string::npos) << apply.out;
        EXPECT_EQ(ReadAll(state), factory);
    }

    // A reset while an apply runs.
    const std::string tool = std::string(N640CTL_PATH) + " --data-dir '" + data_.string() + "' --device sim:'" +
                             state.string() + "' ";
    const pid_t apply = Start(tool + "apply '" + p + "' >/dev/null 2>&1");
    bool seen = false;
    for (int i = 0; i < 2000 && !seen; ++i) {
        seen = FileLockedByAnother(state);
        if (!seen) ::usleep(1000);
    }
    const Result reset = Ctl("sim reset");
    EXPECT_EQ(Finish(apply), 0);
    EXPECT_TRUE(seen) << "the apply never held the mouse";
    if (reset.status == 0) {
        EXPECT_EQ(ReadAll(state), factory) << "the apply wrote over the reset";
    } else {
        EXPECT_NE(reset.err.find("is busy"), std::string::npos) << reset.err;
        EXPECT_NE(ReadAll(state), factory);
    }
}

// Arguments that are refused, each with its own message, and a long name that works.
TEST_F(CliTest, OddArgumentsAreNamed) {
    ASSERT_EQ(Ctl("slots").status, 0);
    WriteLibraryWithOneMacro(data_ / "Macro.cfg", 0x15000042);
    const std::string library = ReadAll(data_ / "Macro.cfg");
    const std::string lang = (InstallDir() / "Language" / "en.xml").string();
    const fs::path other = dir_ / "other";
    struct Case {
        std::string args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"macros rename 0x15000042 'a\nb'", 2, "cannot hold control characters"},
        {"macros rename 0x15000042 '\x1b[31mred'", 2, "cannot hold control characters"},
        {"macros rename 0x15000042 'tab\there'", 2, "cannot hold control characters"},
        {"macros rename 0x15000042 'a\xff" "b'", 2, "must be UTF-8"},
        {"macros rename 0x15000042 '\xc0\xaf'", 2, "must be UTF-8"},   // an overlong "/"
        {"macros rename 0x15000042 '\xed\xa0\x80'", 2, "must be UTF-8"},  // a surrogate
        {"lang get '" + lang + "' ''", 2, "a KEY that is not empty"},
        {"slots --data-dir '" + other.string() + "' --data-dir '" + (other / "b").string() + "'", 2,
         "--data-dir is given twice"},
        {"info --device sim --device=auto", 2, "--device is given twice"},
        {"slots --download x --server y", 2, "slots does not take --server"},
        {"show --macros x", 2, "show does not take --macros"},
        {"lang check '" + lang + "' --lang sc", 2, "lang does not take --lang"},
        {"set 6 rate 250", 2, "there is no profile 6"},
        {"show 0", 2, "there is no profile 0"},
        {"apply 12", 2, "there is no profile 12"},
        {"N640_SIM_UNPLUG_AFTER=5abc info", 1, "N640_SIM_UNPLUG_AFTER=5abc is not a number of reports"},
        {"N640_SIM_UNPLUG_AFTER=-3 info", 1, "is not a number of reports"},
    };
    for (const auto& c : cases) {
        // NAME=VALUE before the command line: set for this run only.
        const bool env = c.args.rfind("N640_", 0) == 0;
        const size_t eq = c.args.find('='), space = c.args.find(' ');
        if (env) setenv(c.args.substr(0, eq).c_str(), c.args.substr(eq + 1, space - eq - 1).c_str(), 1);
        const Result r = Ctl(env ? c.args.substr(space + 1) : c.args);
        if (env) unsetenv(c.args.substr(0, eq).c_str());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_TRUE(ReadAll(data_ / "Macro.cfg") == library) << "a refused rename changed the library";
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(fs::exists(other / "b"));

    // A name in another script is stored and echoed as typed.
    const Result renamed = Ctl("macros rename 0x15000042 'Nachladen ü'");
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_NE(renamed.out.find("to \"Nachladen ü\""), std::string::npos) << renamed.out;
    EXPECT_NE(Ctl("macros list").out.find("0x15000042  Nachladen ü  ["), std::string::npos);

    // A name as long as a file system allows: the staging names beside it stay short.
    const fs::path longProfile = dir_ / std::string(250, 'p');
    const fs::path longState = dir_ / (std::string(246, 's') + ".bin");
    for (const std::string& c : {"new '" + longProfile.string() + "'", "set '" + longProfile.string() + "' rate 500",
                                 "apply '" + longProfile.string() + "' --device sim:'" + longState.string() + "'",
                                 "sim reset '" + longState.string() + "'",
                                 "slots --data-dir '" + (dir_ / std::string(250, 'd')).string() + "'"}) {
        const Result r = Ctl(c);
        EXPECT_EQ(r.status, 0) << c.substr(0, 40) << "\n" << r.err;
    }
    EXPECT_NE(Ctl("show '" + longProfile.string() + "'").out.find("report rate: 500 per second"), std::string::npos);
}
