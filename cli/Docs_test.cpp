// The manual page and the bash completion come from the command table: every command of the
// table is in both, the completion offers what the table and the help name, and the page formats
// without a warning.

#include "cli/Docs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/Commands.h"
#include "cli/Help.h"
#include "testing/TempDir.h"

namespace n640::cli {
namespace {

namespace fs = std::filesystem;

struct ShellRun {
    int status;
    std::string out;
};

ShellRun Shell(const std::string& command) {
    ShellRun r{-1, {}};
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

class DocsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_ / "completion") << BashCompletion();
        std::ofstream(dir_ / "n640ctl.1") << ManPage("9.8.7", "2026-12-13");
        fs::create_directories(dir_ / "files" / "sub");
        std::ofstream(dir_ / "files" / "p1.cfg") << "x";
    }

    // What bash completes for the command line, the last word being the one completed.
    std::vector<std::string> Complete(const std::vector<std::string>& line) {
        // The words go to bash as arguments; none of the test's words holds a quote.
        std::string words = " n640ctl";
        for (const std::string& w : line) words += " '" + w + "'";
        const ShellRun r = Shell("cd '" + (dir_ / "files").string() + "' && bash --norc -c 'source \"$0\"; COMP_WORDS=(\"$@\"); "
                                 "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _n640ctl; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" +
                                 (dir_ / "completion").string() + "'" + words + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        return Words(r.out);
    }

    testing::CTempDir temp_;
    fs::path dir_ = temp_.path();
};

TEST_F(DocsTest, EveryCommandOfTheTableIsInTheManualPageAndTheCompletion) {
    const std::string man = ManPage("9.8.7", "2026-12-13");
    std::vector<std::string> names;
    for (const CommandRow& c : CommandTable()) {
        SCOPED_TRACE(std::string(c.name));
        names.emplace_back(c.name);
        // Each command heads an entry of the COMMANDS section.
        EXPECT_NE(man.find(".TP\n\\fB" + std::string(c.name) + "\\fR"), std::string::npos);
        EXPECT_LT(man.find(".SH COMMANDS"), man.find(".TP\n\\fB" + std::string(c.name) + "\\fR"));
    }
    EXPECT_EQ(Complete({""}), Sorted(names));
    EXPECT_EQ(Complete({"--data-dir", "/tmp", "s"}), (std::vector<std::string>{"select", "set", "show", "sim", "slots"}));
}

// The JSON OUTPUT section has an entry for each command and sub-command that dispatch lets write
// --json, and for no other, with the row's fields.
TEST_F(DocsTest, TheJsonSectionHasAnEntryForEachRowThatWritesJson) {
    const std::string man = ManPage("9.8.7", "2026-12-13");
    const size_t start = man.find(".SH JSON OUTPUT\n");
    ASSERT_NE(start, std::string::npos);
    const std::string section = man.substr(start, man.find(".SH", start + 1) - start);
    std::vector<std::string> entries;
    for (size_t at = section.find(".TP\n\\fB"); at != std::string::npos; at = section.find(".TP\n\\fB", at + 1)) {
        const size_t name = at + 7;  // after ".TP\n\\fB"
        entries.push_back(section.substr(name, section.find("\\fR", name) - name));
    }
    std::vector<std::string> expected;
    for (const CommandRow& c : CommandTable()) {
        if (c.subs.empty() && TakesJson({std::string(c.name)})) {
            expected.emplace_back(c.name);
            EXPECT_NE(section.find(std::string(c.json.substr(0, 20))), std::string::npos) << expected.back();
        }
        for (const SubRow& sub : c.subs) {
            if (TakesJson({std::string(c.name), std::string(sub.name)})) {
                expected.push_back(std::string(c.name) + " " + std::string(sub.name));
                EXPECT_NE(section.find(std::string(sub.json.substr(0, 20))), std::string::npos) << expected.back();
            }
        }
    }
    EXPECT_EQ(entries, expected);
    EXPECT_GE(expected.size(), 7u);
    // A read-only command's document: show's fields name the inputs and the lighting.
    EXPECT_NE(section.find("\\fBshow\\fR\n{\"file\""), std::string::npos) << section;
}

// docs/n640ctl.md is written by hand: its JSON table names the commands whose rows write --json,
// no others, and only fields those rows' documents have.
TEST_F(DocsTest, TheGuidesJsonTableFollowsTheRows) {
    const char* source = std::getenv("N640_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "N640_SOURCE_DIR is not set (run through ctest)";
    std::ifstream guide(fs::path(source) / "docs" / "n640ctl.md");
    ASSERT_TRUE(guide) << source;
    std::map<std::string, std::string_view> rows;
    for (const CommandRow& c : CommandTable()) {
        if (!c.json.empty()) rows[std::string(c.name)] = c.json;
        for (const SubRow& sub : c.subs) {
            if (!sub.json.empty()) rows[std::string(c.name) + " " + std::string(sub.name)] = sub.json;
        }
    }
    std::vector<std::string> listed;
    for (std::string line; std::getline(guide, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::string command = line.substr(3, line.find('`', 3) - 3);
        listed.push_back(command);
        const auto row = rows.find(command);
        if (row == rows.end()) continue;
        // Every `field` of the line is a field of the row's document.
        const std::string fields = line.substr(line.find('|', 2));
        for (size_t at = fields.find('`'); at != std::string::npos; at = fields.find('`', at + 1)) {
            const size_t end = fields.find('`', at + 1);
            const std::string word = fields.substr(at + 1, end - at - 1);
            at = end;
            if (std::all_of(word.begin(), word.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); })) {
                EXPECT_NE(row->second.find("\"" + word + "\""), std::string_view::npos) << command << ": " << word;
            }
        }
    }
    std::vector<std::string> expected;
    for (const auto& [name, fields] : rows) expected.push_back(name);
    EXPECT_EQ(Sorted(listed), expected);
}

TEST_F(DocsTest, CompletionOffersSubcommandsSettingsOptionsAndValues) {
    const std::vector<std::string> settings = SettingNames();
    struct Case {
        std::vector<std::string> line;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"macros", ""}, {"delete", "list", "new", "rename", "set", "show"}},
        {{"set", "p1.cfg", "light", ""}, {"breathing", "cycle", "effect3", "effect4", "off", "steady"}},
        {{"set", "p1.cfg", "own-colours", ""}, {"off", "on"}},
        {{"set", "p1.cfg", "button", "back", "volume"}, {"volume-down", "volume-up"}},
        {{"set", "p1.cfg", "dpi", "1", ""}, {}},
        {{"sim", ""}, {"reset", "show"}},
        {{"lang", ""}, {"check", "get"}},
        {{"update", ""}, {"check"}},
        {{"set", "p1.cfg", "wheel"}, {"wheel-lines"}},
        {{"--lang", ""}, {"en", "sc"}},
        {{"apply", "--lang", ""}, {"en", "sc"}},
        {{"--device", "s"}, {"sim"}},
        {{"--data-dir", ""}, {"sub"}},
        {{"show", "p"}, {"p1.cfg"}},
        {{"sim", "show", ""}, {"p1.cfg", "sub"}},
        {{"update", "check", "--d"}, {"--data-dir", "--device", "--download"}},
        {{"slots", "--"}, {"--data-dir", "--device", "--help", "--lang"}},
        {{"--data-dir", "/tmp", "new", "x", "--"}, {"--data-dir", "--device", "--help", "--lang"}},
        // Options a command's row takes that its usage names on a later line.
        {{"apply", "--"}, {"--data-dir", "--device", "--help", "--lang", "--macros"}},
        {{"macros", "list", "--"}, {"--data-dir", "--device", "--help", "--lang", "--macros"}},
        {{"update", "check", "--s"}, {"--server"}},
        {{"update", "check", "--server", ""}, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.line) line += w + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(Complete(c.line), Sorted(c.expected));
    }
    EXPECT_EQ(Complete({"set", "p1.cfg", ""}), Sorted(settings));
    // Every global option of the help, and every option a command's usage names, is offered.
    const std::vector<std::string> global = Complete({"--"});
    for (const char* option : {"--data-dir", "--device", "--macros", "--lang", "--help"}) {
        EXPECT_TRUE(std::binary_search(global.begin(), global.end(), option)) << option;
    }
    for (const CommandRow& c : CommandTable()) {
        const std::vector<std::string> offered = Complete({std::string(c.name), "--"});
        for (const std::string& option : OptionsOf(c.name)) {
            EXPECT_TRUE(std::binary_search(offered.begin(), offered.end(), option)) << c.name << " " << option;
        }
    }
}

TEST_F(DocsTest, ManualPageIsAsciiAndFormatsWithoutWarnings) {
    const std::string man = ManPage("9.8.7", "2026-12-13");
    EXPECT_EQ(man.rfind(".\\\"", 0), 0u);
    EXPECT_NE(man.find(".TH N640CTL 1 \"2026-12-13\" \"n640ctl 9.8.7\""), std::string::npos);
    EXPECT_TRUE(std::all_of(man.begin(), man.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    // Every section a user looks for.
    for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH COMMANDS\n", ".SH OPTIONS\n",
                                ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH JSON OUTPUT\n", ".SH EXIT STATUS\n", ".SH SEE ALSO\n"}) {
        EXPECT_NE(man.find(section), std::string::npos) << section;
    }
    // groff reports every warning (-ww); the page renders to text without one.
    const ShellRun r = Shell("groff -man -Tascii -P-cbu -ww '" + (dir_ / "n640ctl.1").string() + "' 2>&1 >'" +
                        (dir_ / "n640ctl.txt").string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::ifstream in(dir_ / "n640ctl.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The rendered page keeps the help's words: options, fault names and the set table.
    for (const char* shown : {"--data-dir DIR", "--version", "N640_SIM_FAIL=COMMAND", "wheel-lines 1..30|screen",
                              "macros list [CATEGORY] | show ID", "/usr/lib/udev/rules.d/70-n640.rules"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
}

} // namespace
} // namespace n640::cli
