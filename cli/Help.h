#pragma once
// The command table of n640ctl: every command's name, its line in the main help, its own help,
// how many words it takes and the handler. Help, dispatch and the word-count check all come
// from it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Args.h"

namespace n640::cli {

class CSession;

// A sub-command: its word, its operands as the usage line writes them, and, when it only reads and
// so can write --json, the fields of its JSON document as the manual page lists them; adding a
// sub-command is adding its row.
struct SubRow {
    std::string_view name;
    std::string_view operands;
    int (*run)(CSession&);
    std::string_view json = {};
};

struct CommandRow {
    std::string_view name;
    std::string_view summary;     // its line under "commands:" in the main help
    std::string usage;            // the command's own help
    size_t minWords;              // words of the command line, the command's name included
    size_t maxWords;
    std::string_view wordsError;  // the usage error for another number of words
    int (*run)(CSession&);        // null for a command with sub-commands: its sub-row's runs
    unsigned options = 0;         // the options it takes besides --data-dir and --device (OptionBit)
    std::string_view json = {};   // a command without sub-commands that can write --json: its
                                  // document's fields, as the manual page lists them
    std::vector<SubRow> subs = {};  // its sub-commands, the word after its name
};
constexpr size_t kAnyWords = static_cast<size_t>(-1);

// Every command, in the order the main help lists them.
const std::vector<CommandRow>& CommandTable();
// The command of that name; null for an unknown one.
const CommandRow* FindCommand(std::string_view name);

// Whether the command line's command (and sub-command) can write --json.
bool TakesJson(const std::vector<std::string>& words);
// "slots, show, … and update check": the commands that take --json, in the table's order.
std::string JsonCommandsText();

std::string MainHelp();
// "" for an unknown command.
std::string CommandHelp(const std::string& command);
// The line after a usage error, in place of the whole help: where to read more about the command.
std::string MoreHelp(const std::string& command);

} // namespace n640::cli
