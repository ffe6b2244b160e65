#pragma once
// The manual page and the bash completion of n640ctl, written from the command table and the
// main help, so that neither can list a command the tool lacks or miss one it has.

#include <string>
#include <string_view>
#include <vector>

namespace n640::cli {

// The manual page n640ctl(1) in roff, all ASCII.
std::string ManPage(std::string_view version, std::string_view date);
// A bash completion script defining _n640ctl and registering it for n640ctl.
std::string BashCompletion();

// The sub-command words of a command's sub-rows ("macros" -> list, show, new, set, delete, rename).
std::vector<std::string> SubcommandsOf(std::string_view command);
// The options a command's row takes, --data-dir and --device first ("--data-dir", "--device",
// "--macros", ...).
std::vector<std::string> OptionsOf(std::string_view command);

} // namespace n640::cli
