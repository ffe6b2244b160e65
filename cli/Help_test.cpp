// The command table: every command is in the main help, has its own help, and a command line
// with a word count the table refuses is a usage error naming the command, before anything runs.

#include "cli/Help.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Args.h"
#include "cli/Commands.h"

namespace n640::cli {
namespace {

TEST(CommandTable, HelpAndWordCountsComeFromTheTable) {
    const std::string main = MainHelp();
    for (const CommandRow& c : CommandTable()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_NE(main.find(c.summary), std::string::npos);
        EXPECT_EQ(CommandHelp(std::string(c.name)).rfind("usage: n640ctl " + std::string(c.name), 0), 0u);
        std::vector<std::vector<std::string>> refused;
        if (c.minWords > 1) refused.push_back(std::vector<std::string>(c.minWords - 1, "1"));
        if (c.maxWords != kAnyWords) refused.push_back(std::vector<std::string>(c.maxWords + 1, "1"));
        for (std::vector<std::string> words : refused) {
            words[0] = std::string(c.name);
            words.push_back("--data-dir=/nonexistent/n640ctl-help-test");
            std::ostringstream out, err;
            EXPECT_EQ(RunCli(words, out, err), kExitUsage) << words.size();
            // One line naming what is wrong, one saying where to read more: not the whole help.
            EXPECT_EQ(err.str(), "n640ctl " + std::string(c.name) + ": " + std::string(c.wordsError) + "\n" +
                                     "more: n640ctl " + std::string(c.name) + " --help, or man n640ctl\n");
            EXPECT_EQ(out.str(), "");
        }
    }
    EXPECT_EQ(FindCommand("frobnicate"), nullptr);
    EXPECT_EQ(CommandHelp("frobnicate"), "");
}

// An option the command does not take is a usage error naming both, before anything runs; each
// option the row admits is named in the command's own help. --data-dir and --device go with all.
TEST(CommandTable, OptionsComeFromTheTable) {
    for (const CommandRow& c : CommandTable()) {
        SCOPED_TRACE(std::string(c.name));
        for (const OptionBit bit : {kOptMacros, kOptLang, kOptServer, kOptDownload}) {
            const std::string option = OptionName(bit);
            if ((c.options & bit) != 0) {
                EXPECT_NE(c.usage.find(option), std::string::npos) << option;
                continue;
            }
            std::vector<std::string> words(c.minWords, "1");
            words[0] = std::string(c.name);
            words.push_back(option + "=en");
            words.push_back("--data-dir=/nonexistent/n640ctl-help-test");
            std::ostringstream out, err;
            EXPECT_EQ(RunCli(words, out, err), kExitUsage) << option;
            EXPECT_EQ(err.str().rfind("n640ctl " + std::string(c.name) + ": " + std::string(c.name) +
                                          " does not take " + option + "\n",
                                      0),
                      0u)
                << err.str();
            EXPECT_EQ(out.str(), "");
        }
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"slots", "--lang", "en", "--lang=sc"}, out, err), kExitUsage);
    EXPECT_EQ(err.str(), "n640ctl: option --lang is given twice\ntry: n640ctl --help\n");
}

} // namespace
} // namespace n640::cli

namespace n640::cli {
namespace {

// The sub-rows are what dispatch, the --json check, the manual page and completion go by: each one
// stands in its command's usage line, and the help's --json entry names every row that takes it.
TEST(CommandTable, SubRowsAndTheJsonFlagAgreeWithTheHelp) {
    const std::string help = MainHelp();
    const size_t json = help.find("  --json");
    ASSERT_NE(json, std::string::npos);
    const std::string jsonEntry = help.substr(json, help.find("\n  --version") - json);
    for (const CommandRow& c : CommandTable()) {
        const std::string usage = c.usage.substr(0, c.usage.find('\n'));
        for (const SubRow& sub : c.subs) {
            const std::string form = " " + std::string(sub.name) +
                                     (sub.operands.empty() ? "" : " " + std::string(sub.operands));
            EXPECT_NE(usage.find(form), std::string::npos) << form << " in " << usage;
            EXPECT_EQ(TakesJson({std::string(c.name), std::string(sub.name)}), !sub.json.empty()) << form;
            const std::string named = std::string(c.name) + " " + std::string(sub.name);
            EXPECT_EQ(jsonEntry.find(named) != std::string::npos, !sub.json.empty()) << named;
        }
        if (c.subs.empty()) {
            EXPECT_EQ(TakesJson({std::string(c.name)}), !c.json.empty()) << c.name;
            EXPECT_EQ(jsonEntry.find(" " + std::string(c.name) + ",") != std::string::npos ||
                          jsonEntry.find(" " + std::string(c.name) + " ") != std::string::npos,
                      !c.json.empty())
                << c.name;
        }
    }
    EXPECT_FALSE(TakesJson({"macros", "nope"}));
}

} // namespace
} // namespace n640::cli
