#pragma once
// Command-line parsing of n640ctl: options may stand anywhere; everything else is a word of the
// command.

#include <optional>
#include <string>
#include <vector>

namespace n640::cli {

struct Args {
    std::vector<std::string> words;            // command, subcommand and operands
    std::optional<std::string> dataDir;        // --data-dir DIR
    std::string device = "auto";               // --device auto|sim[:STATEFILE]|/dev/hidrawN
    std::optional<std::string> macros;         // --macros FILE
    std::optional<std::string> lang;           // --lang en|sc
    std::optional<std::string> server;         // --server URL (update check)
    std::optional<std::string> download;       // --download FILE (update check)
    bool help = false;                         // --help / -h
    bool version = false;                      // --version
    bool json = false;                         // --json (the commands that only read)
    unsigned given = 0;                        // the options on the line (OptionBit)
};

// The options that take a value, as bits: each command's row says which of them it takes.
enum OptionBit : unsigned {
    kOptDataDir = 1u << 0,
    kOptDevice = 1u << 1,
    kOptMacros = 1u << 2,
    kOptLang = 1u << 3,
    kOptServer = 1u << 4,
    kOptDownload = 1u << 5,
};
// Every option bit, in the order help and completion name them.
inline constexpr OptionBit kOptionBits[] = {kOptDataDir, kOptDevice, kOptMacros, kOptLang, kOptServer, kOptDownload};
// "--data-dir" for kOptDataDir, and so on.
const char* OptionName(OptionBit bit);
// The placeholder of its value as help writes it: "DIR" for kOptDataDir, "en|sc" for kOptLang.
const char* OptionValue(OptionBit bit);

struct ParseResult {
    Args args;
    std::string error;                         // non-empty: a usage error
};

ParseResult ParseArgs(const std::vector<std::string>& argv);

// Exit statuses (the main help lists them).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCouldNotCheck = 3;  // update check: no usable answer from the server

} // namespace n640::cli
