#pragma once
// Readable text of a profile for the terminal, and the parsers of the `set` command's values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/ProfileImage.h"
#include "edits/ProfileEdits.h"
#include "macro/MacroRecord.h"

namespace n640::cli {

// A 32-bit value as 0x%08X (macro ids, device codes).
std::string Hex32(uint32_t v);

// "left", "middle", "right", "forward", "back", "wheel-up", "wheel-down".
std::string InputName(int input);
// Input index (0..6) of a name or of the number on the driver's mouse picture (1..7).
std::optional<int> ParseInput(const std::string& text);
// The FUNCTION words completion offers: each basic function's English name in lower case with
// dashes for blanks ("volume-up", which `set` takes), then disable, default and the prefixes.
std::vector<std::string> FunctionWords();

// What an input does, e.g. "Click", "key Shift + Ctrl + C", "macro 0x15000042 \"Reload\"",
// "program C:\\Games\\run.exe".
std::string DescribeInput(const ButtonRecord& record, uint32_t assignedMacro);

// The label the profile stores for an input (what the driver shows on the input's button), when
// it says something the function's name does not: a label in the other language, or one the
// user's profile was given. Empty otherwise.
std::string ShownLabel(const ButtonRecord& record);

// The whole profile, one setting per line; each input with its picture number (1..7), its name,
// its function and the stored label beside it.
std::string DescribeProfile(const ProfileImage& image, const MacroAssignments& assignments);

// Colour as #RRGGBB from a 0x00BBGGRR value, and back.
std::string ColourText(uint32_t bgr);

// The selectable DPI values as n640ctl names them: "500 750 ... 7000".
std::string DpiValuesText();
// A setting's range as n640ctl names it: "1..10".
std::string RangeText(SettingRange range);
std::optional<uint32_t> ParseColour(const std::string& text);

// Lighting modes by name: steady, breathing, effect3, effect4, cycle, off (1..6).
std::string LightModeName(int mode);
std::optional<int> ParseLightMode(const std::string& text);

// A FUNCTION operand of `set … button`: a basic-list name ("Volume up", "volume-up"), a
// combination ("Ctrl+Shift+C"), "macro:ID", "disable", "sound:PATH", "program:PATH", "file:PATH",
// "folder:PATH" or "default" (the input's default). Returns the chooser result it stands for, or
// an error text.
struct FunctionChoice {
    ChooserResult result;
    std::string error;
};
FunctionChoice ParseFunction(int input, const std::string& text);

// A whole number in [min, max] written in decimal (or 0x hex when hex is allowed).
std::optional<long long> ParseNumber(const std::string& text, long long min, long long max, bool allowHex = false);

} // namespace n640::cli
