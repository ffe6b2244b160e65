/*
 * Builds every help text of n640ctl from one static command table and answers name lookups on it.
 * Each row holds a command's summary line, its own usage text, its word-count limits with their
 * error, its handler, the option bits it admits and, for commands that only read, a JSON field
 * list; commands with sub-commands keep those in sub-rows. MainHelp joins a fixed header, each
 * row's summary in table order, the option footer, a --json entry generated from the rows that
 * carry JSON fields, and a line listing the simulated mouse's fault names. FindCommand, TakesJson,
 * CommandHelp and MoreHelp all go through FindCommand's linear search of the table, which is built
 * on its first use and shared after that. Some usage texts are built at that first build by
 * helpers that pad columns and wrap words.
 */
#include "cli/Help.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "cli/AppCommands.h"
#include "cli/Commands.h"
#include "cli/ProfileText.h"
#include "device/HidPort.h"
#include "device/sim/SimulatedMouse.h"
#include "macro/MacroLibrary.h"
#include "platform/Text.h"

namespace n640::cli {

namespace {

// Columns and widths count the bytes of a std::string, so the columns only line up while the texts
// stay single-byte.
constexpr size_t kHelpColumn = 26;  // where a setting's description starts in `set --help`
constexpr size_t kHelpThirdColumn = 51;  // where the third of three short settings on a line starts
constexpr size_t kHelpWidth = 90;   // the longest line of `set --help`

// Text already at or past the column comes back unchanged, so a first cell that is too long runs
// straight into the next cell with no space; "  dpi 500,1000,2000" (19 bytes) gets 7 spaces to
// reach 26.
std::string PaddedTo(std::string text, size_t column) {
    if (text.size() < column) text.append(column - text.size(), ' ');
    return text;
}

// The dpi setting's lines: the values it takes, wrapped at the help's width.
std::string DpiHelp() {
    // lineStart marks where the current output line begins, so the width test measures only that
    // line and not the whole text.
    std::string text = PaddedTo("  dpi 500,1000,2000", kHelpColumn) + "1 to " + std::to_string(kMaxDpiLevels) + " of";
    size_t lineStart = 0;
    for (int dpi : kDpiTable) {
        const std::string value = std::to_string(dpi);
        // The test adds one separating space and the value to the current line; a line of 88 bytes
        // with "1000" next would reach 93 > 90, so the value starts a new line indented to the
        // description column, with no leading space.
        if (text.size() - lineStart + 1 + value.size() > kHelpWidth) {
            text += "\n";
            // lineStart is set before the indent is appended, so the 26 spaces count toward the
            // next line's width.
            lineStart = text.size();
            text += std::string(kHelpColumn, ' ') + value;
        } else {
            text += " " + value;
        }
    }
    // The closing newline lets the next setting's line, which begins with two spaces, follow
    // directly in the set help.
    return text + "\n";
}

// The three lighting ranges on one line.
std::string LightingRangesHelp() {
    // The first cell starts at column 2, the second is padded to kHelpColumn and the third to
    // kHelpThirdColumn; if the first two cells together pass column 51, the third follows with no
    // gap.
    const std::string twoColumns = PaddedTo("  brightness " + RangeText(kBrightnessRange), kHelpColumn) +
                                   "breath-speed " + RangeText(kBreathSpeedRange);
    return PaddedTo(twoColumns, kHelpThirdColumn) + "cycle-speed " + RangeText(kCycleSpeedRange) + "\n";
}

// The pointer and wheel settings' lines.
std::string PointerHelp() {
    // Same three-cell layout as the lighting line, then a separate wheel-lines line whose range
    // starts at 1 and has "|screen" appended for the other accepted value.
    const std::string twoColumns =
        PaddedTo("  own-colours on|off", kHelpColumn) + "pointer-speed " + RangeText(kPointerSpeedRange);
    return PaddedTo(twoColumns, kHelpThirdColumn) + "precision on|off\n" + "  wheel-lines " +
           RangeText({1, kMaxWheelLines}) + "|screen\n";
}

// Comes before the command rows' summary lines, each of which ends in its own newline.
const char* const kMainHeader =
    "usage: n640ctl [OPTIONS] COMMAND [ARGS...]\n"
    "\n"
    "Configure the N640 gaming mouse: profiles, buttons, DPI, report rate, lighting, macros.\n"
    "\n"
    "commands:\n";

// Sits between the summaries and the generated --json entry; it ends with the -h line, so --json
// follows it in the option list.
const char* const kMainFooter =
    "\n"
    "PROFILE is a profile file, or 1..5 for a profile of the data directory (write ./5 for a file\n"
    "called 5).\n"
    "\n"
    "options (anywhere on the line, each at most once; --data-dir and --device go with every\n"
    "command, the others only with the commands whose help names them):\n"
    "  --data-dir DIR      the data directory (default: $XDG_DATA_HOME/zentu-n640 or\n"
    "                      ~/.local/share/zentu-n640); created with the default files when missing\n"
    "                      or empty, and a default file that is missing is put back. A command that\n"
    "                      changes it waits up to 5 seconds while another n640ctl is changing it,\n"
    "                      then gives up (\"busy\")\n"
    "  --device DEVICE     auto (the default: find the mouse through hidraw), /dev/hidrawN, or\n"
    "                      sim[:STATEFILE]: the simulated mouse, on which every command works\n"
    "                      without the mouse (default state file DATA_DIR/SimulatedMouse.bin).\n"
    "                      apply and sim reset (and info on a real mouse) wait up to 2 seconds\n"
    "                      while another n640ctl uses the same mouse, then give up (\"busy\")\n"
    "  --macros FILE       the macro library for an explicit PROFILE (default: DATA_DIR/Macro.cfg)\n"
    "  --lang en|sc        language of new labels (English or Simplified Chinese)\n"
    "  -h, --help          help for any command\n";

// The sub-row test cuts the --json entry off at "\n  --version", so this line has to stay directly
// after the generated entry.
const char* const kMainAfterJson =
    "  --version           the version of n640ctl\n"
    "\n"
    "the simulated mouse can be made to fail, to try the failure handling:\n";

// Follows the generated N640_SIM_FAIL line, completing the list of simulated faults, and then
// gives the exit statuses.
const char* const kMainEnd =
    "  N640_SIM_UNPLUG_AFTER=N     the mouse is unplugged after N reports\n"
    "  N640_SIM_SLOW_MS=N          every report takes N ms more (1..10000), to try Ctrl+C late in an apply\n"
    "\n"
    "exit status:\n"
    "  0  done\n"
    "  1  failed; the message says why\n"
    "  2  usage error: an unknown command or option, a missing or wrong operand\n"
    "  3  update check: no usable answer from the update server, so nothing could be checked\n";

// The words after head, wrapped within 96 columns; continued lines start at the column indent.
std::string Wrapped(std::string head, size_t indent, const std::vector<std::string>& words) {
    // The first word is added to head with no space, so head must end with its own separator; with
    // an indent equal to the head's length, as for the fault line (30) and --json (22), continued
    // lines start under the first word.
    constexpr size_t kWidth = 96;
    std::string text;
    std::string line = std::move(head);
    bool first = true;
    for (const std::string& word : words) {
        // A break is only taken after the first word, so the first word always stays on head's
        // line, and a single word longer than 96 bytes stays whole on a line that runs past the
        // width.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line = std::string(indent, ' ') + word;
        } else {
            line += (first ? "" : " ") + word;
        }
        first = false;
    }
    // The last, unfinished line is flushed here; with no words the result is head plus a newline.
    return text + line + "\n";
}

// The line that lists the simulated mouse's fault names.
std::string SimFaultHelp() {
    // Each name gets a trailing comma except the last, which gets the ")" that closes the
    // parenthesis the head opens.
    std::vector<std::string> items;
    for (const SimFaultName& f : kSimFaultNames) {
        // The last element is found by its address rather than its text, so a repeated name
        // earlier in the list cannot be taken for the last one.
        const bool last = &f == &kSimFaultNames.back();
        items.push_back(std::string(f.name) + (last ? ")" : ","));
    }
    return Wrapped("  N640_SIM_FAIL=COMMAND       the command fails (", 30, items);
}

// The --json option's lines: the commands whose rows say they can write JSON.
std::string JsonOptionHelp() {
    std::vector<std::string> words;
    // The joined command list and the description are split into words on whitespace so that
    // Wrapped can break between them; "update check" becomes two words and may therefore be split
    // across lines.
    std::istringstream text(JsonCommandsText() + " write one JSON document instead of text (its fields: man n640ctl)");
    for (std::string word; text >> word;) words.push_back(word);
    return Wrapped("  --json              ", 22, words);
}

// The help of `macros`, with the event syntax and the 21 game categories.
std::string MacrosHelp() {
    // The fixed text puts the current kMacroNameMaxLength into the NAME rule; the category table
    // is added below as two columns.
    std::string text =
        "usage: n640ctl macros list [CATEGORY] | show ID | new NAME [CATEGORY] | set ID EVENTS | delete ID | rename ID NAME\n"
        "                     [--macros FILE] [--lang en|sc]\n"
        "list: the macros of the library, all or one CATEGORY's; show: one macro's events.\n"
        "new: a macro without events in CATEGORY (default 21, Customize); it prints the new ID.\n"
        "set: the macro's events, in place of the ones it had; for example\n"
        "  n640ctl macros set 0x15000042 \"press L_Ctrl, tap C, 30 ms, release L_Ctrl\"\n"
        "EVENTS are separated by commas: press KEY, release KEY, tap KEY (a press and a release), and\n"
        "N ms, a pause of 0 to 16777215 ms (pauses next to each other become one of at most 327670 ms).\n"
        "A macro begins with a key and holds at most 1000 events. KEY, in any case: A..Z, 0..9, F1..F12,\n"
        "~ - = [ ] ; ' < > ? |, Space, Enter, Tab, Backspace, ESC, Cap, L_Shift, L_Ctrl, L_Alt, L_Win (or\n"
        "Shift, Ctrl, Alt, Win), R_Shift, R_Ctrl, R_Alt, R_Win, UP, DOWN, LEFT, RIGHT, Insert, Delete,\n"
        "Home, End, Page Up, Page Down, Print, Scroll, Pause, NUM 0..NUM 9, NUM +, NUM -, NUM *, NUM /,\n"
        "NUM Enter, NUM Del, NUM Lock, Left Button, Right Button, Middle Button.\n"
        "A macro that a profile uses cannot be deleted; a changed one reaches the mouse at the next apply.\n"
        "ID is decimal or 0x hex. A NAME has 1 to " +
        std::to_string(kMacroNameMaxLength) +
        " characters, none of them a control character.\n"
        "CATEGORY is 1..21 or a game's name:\n";
    // Rounding up gives the row count: with 21 categories there are 11 rows, row r shows r and r +
    // 11, and on row 11 the right cell (22) is skipped.
    constexpr int kRows = (kGameCategoryCount + 1) / 2;
    for (int row = 1; row <= kRows; ++row) {
        std::string line;
        for (const int c : {row, row + kRows}) {
            if (c > kGameCategoryCount) continue;
            // The category's English name is stored as UTF-16; it is converted to UTF-8 and its
            // trailing spaces are removed.
            std::string name = Utf16ToUtf8(kGameCategories[static_cast<size_t>(c - 1)].englishButton);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            // Numbers below 10 get one more leading space, so single- and double-digit numbers end
            // in the same column: "   5 …" and "  12 …".
            std::string cell = (c < 10 ? "   " : "  ") + std::to_string(c) + " " + name;
            // Only the left cell is padded to 40 bytes; a longer cell is kept whole, because
            // resize is given the larger of its length and 40.
            if (c == row) cell.resize(std::max<size_t>(cell.size(), 40), ' ');
            line += cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

// The fields of each JSON document, as the manual page lists them.
constexpr std::string_view kSlotsJson =
    "{\"active\": N, \"profiles\": [{\"number\": 1..5, \"file\", \"active\": bool, \"valid\": bool, "
    "\"macros\": {INPUT: ID}}]}";
// In this file only whether such a string is empty is used: that decides TakesJson and whether the
// command is named in the --json entry.
constexpr std::string_view kShowJson =
    "{\"file\", \"active\": N or null (an explicit PROFILE), \"inputs\": [{\"input\": 1..7 (the number on the "
    "driver's mouse picture, as the commands take it), \"index\": 0..6, "
    "\"name\", \"function\", \"label\": the stored label, \"changed\": bool}], \"dpiLevels\": [N], \"reportRate\": "
    "N or null, \"reportInterval\", "
    "\"lighting\": {\"mode\", \"modeNumber\", \"colour\", \"brightness\", \"breathingSpeed\", \"cycleSpeed\", "
    "\"cycleColours\": [3 colours], \"ownColours\": bool}, \"pointer\": {\"speed\", \"enhancedPrecision\": bool, "
    "\"wheelLines\": N or \"screen\"}}";
constexpr std::string_view kInfoJson = "{\"firmware\": \"V 0.1.7\", \"version\": 17}";
constexpr std::string_view kDevicesJson =
    "{\"ids\": \"VID:PID\", \"interfaces\": [{\"path\", \"vendorFeature\": {\"reportId\", \"bytes\"} or null, "
    "\"capabilitiesRead\": bool, \"use\": \"used\", \"access denied\", \"cannot be opened\" or null}]}; "
    "written also when no interface can be used (exit status 1)";
constexpr std::string_view kMacrosListJson =
    "{\"macros\": [{\"id\", \"name\", \"category\": 1..21, \"categoryName\"}]}";
constexpr std::string_view kSimShowJson =
    "{\"firmware\": N, \"reportInterval\", \"dpiLevels\": [7 values, null for an unused level], "
    "\"factoryMemory\": bool (nothing was written yet), \"dpiTable\": [16 bytes], \"dpiLevelValue\", \"ledColour\": "
    "\"#RRGGBB\", \"ledColourValue\": \"0x00BBGGRR\" "
    "(the raw value), \"lightEffect\": [3 bytes], \"cycleColours\": [3 \"#RRGGBB\"], \"cycleColourValues\": [3 "
    "\"0x00BBGGRR\"], \"keyMatrix\": [{\"slot\", \"code\", \"text\"}], "
    "\"macros\": [{\"slot\": 1..7, \"text\"}]}";
// Unlike the other commands' documents, this one is not written when the check cannot be made,
// which ends with exit status 3.
constexpr std::string_view kUpdateCheckJson =
    "{\"firmware\": \"V 0.1.7\", \"version\": \"17\" or null (no mouse), \"description\": URL, \"newest\", "
    "\"newer\": bool, \"image\": URL or null, \"sha256\" or null, \"downloaded\": {\"file\", \"bytes\", "
    "\"sha256\"} or null}; no document when the check could not be made (exit status 3)";

} // namespace

// In the order the main help lists them.
const std::vector<CommandRow>& CommandTable() {
    // The function-local static is built once, on first call, and the usage strings built by
    // helpers (DpiHelp, MacrosHelp and the rest) are fixed at that point. Fields follow
    // CommandRow's order: name, summary, usage, minWords, maxWords, wordsError, run, options,
    // json, subs. The word counts include the command's name, so apply takes 1..2 words and set
    // takes at least 4 with no upper limit (kAnyWords). Rows with sub-commands have a null run and
    // rely on their sub-rows' runs. Row order sets both the main help order and the order of the
    // --json list.
    static const std::vector<CommandRow> table = {
        {"devices",
         "  devices                     list the mouse's HID interfaces and the one that would be used\n",
         "usage: n640ctl devices [--device DEVICE]\n"
         "Lists every HID interface with the mouse's ids (" + IdsText(kMouseIds) +
             "), whether it has the vendor\n"
             "feature capability, and which one would be used.\n",
         1, 1, "takes no operands", CmdDevices, 0, kDevicesJson},
        {"info",
         "  info                        firmware version of the mouse\n",
         std::string("usage: n640ctl info [--device DEVICE]\n"
                     "Reads the firmware version of the mouse.\n"),
         1, 1, "takes no operands", CmdInfo, 0, kInfoJson},
        {"apply",
         "  apply [PROFILE]             write a profile to the mouse (default: the active profile)\n",
         std::string("usage: n640ctl apply [PROFILE] [--device DEVICE] [--data-dir DIR] [--macros FILE]\n"
                     "                     [--lang en|sc]\n"
                     "Writes a profile to the mouse. Without PROFILE: the active profile of the data directory\n"
                     "with its slot's macro assignments; on success the profile file and ConfigInfo.cfg are saved.\n"
                     "With PROFILE: that file, each macro input taking its macro from the profile's own macro id.\n"
                     "On a terminal one line shows the progress (report n of m, the time taken); otherwise a line\n"
                     "\"progress N\" per step. Ctrl+C stops the run at its next pause and says what the mouse holds.\n"),
         1, 2, "takes at most one PROFILE", CmdApply, kOptMacros | kOptLang},
        {"show",
         "  show [PROFILE]              the profile in readable form\n",
         std::string("usage: n640ctl show [PROFILE] [--lang en|sc]\n"
                     "Shows a profile (default: the active one): inputs, DPI levels, report rate, lighting,\n"
                     "pointer settings.\n"),
         1, 2, "takes at most one PROFILE", CmdShow, kOptLang, kShowJson},
        {"new",
         "  new PROFILE [--lang en|sc]  write the factory default profile\n",
         std::string("usage: n640ctl new PROFILE [--lang en|sc]\n"
                     "Writes the factory default profile to the file PROFILE.\n"),
         2, 2, "needs exactly one PROFILE", CmdNew, kOptLang},
        {"set",
         "  set PROFILE SETTING VALUE…  change one setting of a profile file (see: n640ctl set --help)\n",
         std::string("usage: n640ctl set PROFILE SETTING VALUE... [--macros FILE] [--lang en|sc]\n"
                     "settings:\n"
                     "  button INPUT FUNCTION   INPUT: left, middle, right, forward, back, wheel-up, wheel-down\n"
                     "                          or their numbers 1..7 on the driver's mouse picture.\n"
                     "                          FUNCTION: a basic function (Click, Menu, Middle,\n"
                     "                          Forward, Back, Play/Pause, Stop, Previous, Next, Volume up,\n"
                     "                          Volume down, Mute, Music, Close window, Lock PC, Run, Show\n"
                     "                          desktop, Enter classic desktop, Switch applications, Search,\n"
                     "                          screen zoom in, screen zoom out, SNIPE, FIRE), a combination like\n"
                     "                          Ctrl+Shift+C, macro:ID, disable, sound:PATH, program:PATH,\n"
                     "                          file:PATH, folder:PATH, or default\n"
                     + DpiHelp() +
                     "  rate 125|250|500|1000   reports per second\n"
                     "  light steady|breathing|effect3|effect4|cycle|off\n"
                     "  colour 0..3 #RRGGBB     0..2 the own cycle colours, 3 the colour of steady and breathing\n"
                     + LightingRangesHelp()
                     + PointerHelp()),
         4, kAnyWords, "needs PROFILE SETTING VALUE", CmdSet, kOptMacros | kOptLang},
        {"slots",
         "  slots                       the five profiles and which one is active\n",
         std::string("usage: n640ctl slots [--data-dir DIR] [--lang en|sc]\nLists the five profiles and the active one.\n"),
         1, 1, "takes no operands", CmdSlots, kOptLang, kSlotsJson},
        {"select",
         "  select N                    make profile N (1..5) the active one\n",
         std::string("usage: n640ctl select N [--data-dir DIR] [--lang en|sc]\nMakes profile N (1..5) the active one.\n"),
         2, 2, "needs N (1..5)", CmdSelect, kOptLang},
        {"rules",
         "  rules                       the programs linked to profiles (AppProfiles.ini)\n",
         std::string("usage: n640ctl rules [--data-dir DIR]\n"
                     "Lists the rules of DATA_DIR/AppProfiles.ini in their order (the first that matches the\n"
                     "program in front wins) and the default profile; lines that are not rules are reported.\n"),
         1, 1, "takes no operands", CmdRules},
        {"link",
         "  link N program NAME|title PATTERN|default   profile N follows a program (see: n640ctl link --help)\n",
         std::string("usage: n640ctl link N program NAME | link N title PATTERN | link N default [--data-dir DIR]\n"
                     "Links profile N (1..5) to a program: NAME is its executable's file name (any case; a path is\n"
                     "cut to its file name; a Wine program's NAME.exe), PATTERN a window title where * stands for\n"
                     "any text and ? for one character. A program or pattern linked before takes the new N in its\n"
                     "place. default: profile N when no rule matches (without one the profile stays).\n"
                     "n640ctl watch follows the rules.\n"),
         3, 4, "needs N and program NAME, title PATTERN or default", CmdLink},
        {"unlink",
         "  unlink program NAME|title PATTERN|default   remove a rule or the default profile\n",
         std::string("usage: n640ctl unlink program NAME | unlink title PATTERN | unlink default [--data-dir DIR]\n"
                     "Removes the rule for the program or title pattern, or the default profile.\n"),
         2, 3, "needs program NAME, title PATTERN or default", CmdUnlink},
        {"watch",
         "  watch                       switch the mouse's profile with the program in front\n",
         std::string("usage: n640ctl watch [--device DEVICE] [--data-dir DIR]\n"
                     "Follows the window in front and, when a program that a rule links stays in front for\n"
                     "300 ms, makes its profile the active one and writes it to the mouse, printing one line\n"
                     "per switch (a switch that fails or could not be saved is said so). Each switch takes the\n"
                     "mouse as apply does: it waits for another n640ctl writing to it, then gives up as busy.\n"
                     "One watcher per mouse: a second one is refused. Nothing happens while the window in\n"
                     "front does not change; rules changed meanwhile are read at the next change. The line\n"
                     "follow = off in AppProfiles.ini stops all switching until it says follow = on or is\n"
                     "removed; watch says so. Runs until Ctrl+C, SIGTERM or SIGHUP, which let a switch under\n"
                     "way end.\n"
                     "Desktops: X11 (DISPLAY only) with a window manager that tells the active window; on\n"
                     "Wayland, wlroots compositors (sway, labwc, Hyprland, wayfire, river: the app id and\n"
                     "title), KDE Plasma (a KWin script that watch loads and unloads) and GNOME Shell (the\n"
                     "extension of the package: gnome-extensions enable n640ctl@zentu.com). XWayland windows\n"
                     "are seen through the compositor. Without a way it says what would make one and ends\n"
                     "with status 1.\n"),
         1, 1, "takes no operands", CmdWatch},
        {"macros",
         "  macros list|show|new|set|delete|rename …   the macro library (see: n640ctl macros --help)\n",
         MacrosHelp(), 2, kAnyWords, "needs list, show, new, set, delete or rename", nullptr, kOptMacros | kOptLang, {},
         {{"list", "[CATEGORY]", CmdMacrosList, kMacrosListJson},
          {"show", "ID", CmdMacrosShow},
          {"new", "NAME [CATEGORY]", CmdMacrosNew},
          {"set", "ID EVENTS", CmdMacrosSet},
          {"delete", "ID", CmdMacrosDelete},
          {"rename", "ID NAME", CmdMacrosRename}}},
        {"reports",
         "  reports [PROFILE]           the exact reports and waits an apply sends, without a device\n",
         std::string("usage: n640ctl reports [PROFILE] [--data-dir DIR] [--macros FILE] [--lang en|sc]\n"
                     "Prints what an apply sends, one line per event: progress N, wait MS, feature B1..B8,\n"
                     "read, output B1..B32, pointer precision=P speed=N wheel=N, result ok|fail N.\n"),
         1, 2, "takes at most one PROFILE", CmdReports, kOptMacros | kOptLang},
        {"sim",
         "  sim show [STATEFILE] | sim reset [STATEFILE]   the simulated mouse's memory\n",
         std::string("usage: n640ctl sim show [STATEFILE] | sim reset [STATEFILE]\n"
                     "Shows or clears what the simulated mouse holds (default DATA_DIR/SimulatedMouse.bin).\n"),
         2, 3, "needs show or reset, and at most one STATEFILE", nullptr, 0, {},
         {{"show", "[STATEFILE]", CmdSimShow, kSimShowJson}, {"reset", "[STATEFILE]", CmdSimReset}}},
        {"lang",
         "  lang check FILE… | lang get FILE KEY         language files\n",
         std::string("usage: n640ctl lang check FILE... | lang get FILE KEY\n"
                     "check: parse notes, the first error, and missing or empty keys of language files.\n"
                     "get: the text of (config, KEY); KEY is not empty.\n"),
         3, kAnyWords, "needs check FILE... or get FILE KEY", nullptr, 0, {},
         {{"check", "FILE...", CmdLangCheck}, {"get", "FILE KEY", CmdLangGet}}},
        {"update",
         "  update check [--server URL] [--download FILE]  newer firmware on the update server\n",
         std::string("usage: n640ctl update check [--server URL] [--download FILE] [--device DEVICE] [--lang en|sc]\n"
                     "Fetches the update description from the server (default: the Host of FWUpdate/UpdateServer.ini\n"
                     "in the install folder, else the maker's server), compares its version with the mouse's and,\n"
                     "with --download, fetches the firmware image to FILE (http and https addresses only; checked\n"
                     "against the description's sha256 when it has one, at most 16 MiB). FILE must be a regular\n"
                     "file or absent; a symbolic link is written through. Never flashes.\n"
                     "exit status: 0 checked (and downloaded), 1 the download failed, 2 usage error, 3 could not\n"
                     "check (no answer, an error status, a time-out, an unusable description).\n"),
         2, 2, "needs check", nullptr, kOptServer | kOptDownload | kOptLang, {},
         {{"check", "", CmdUpdate, kUpdateCheckJson}}},
        {"help",
         "  help [COMMAND]              this help, or a command's (as --help)\n",
         std::string("usage: n640ctl help [COMMAND]\n"
                     "Prints the help of n640ctl, or of COMMAND, as --help does.\n"),
         1, 2, "takes at most one COMMAND", CmdHelp, 0},
    };
    // A reference to the static is returned, so the row pointers handed out by FindCommand stay
    // valid for the rest of the run.
    return table;
}

// Linear search for an exact, case-sensitive match on the row's name; the first matching row is
// returned.
const CommandRow* FindCommand(std::string_view name) {
    const auto& table = CommandTable();
    const auto it = std::find_if(table.begin(), table.end(), [&](const CommandRow& c) { return c.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// words[0] is the command and words[1] its sub-command. For example, {"macros", "list"} gives
// true, while {"macros"}, {"macros", "show"} and {"macros", "nope"} give false.
bool TakesJson(const std::vector<std::string>& words) {
    const CommandRow* row = words.empty() ? nullptr : FindCommand(words[0]);
    if (row == nullptr) return false;
    // A command's own json field only counts when it has no sub-rows; for the others only the
    // matching sub-row's field is checked.
    if (row->subs.empty()) return !row->json.empty();
    const auto sub = std::find_if(row->subs.begin(), row->subs.end(),
                                  [&](const SubRow& r) { return words.size() > 1 && r.name == words[1]; });
    return sub != row->subs.end() && !sub->json.empty();
}

// Walks the rows in table order, adding a command's name when it has JSON fields and then "command
// sub" for each sub-row that has them. With this table the result is "devices, info, show, slots,
// macros list, sim show and update check".
std::string JsonCommandsText() {
    std::vector<std::string> names;
    for (const CommandRow& c : CommandTable()) {
        if (!c.json.empty()) names.emplace_back(c.name);
        for (const SubRow& sub : c.subs) {
            if (!sub.json.empty()) names.push_back(std::string(c.name) + " " + std::string(sub.name));
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name takes no separator, the last takes " and ", and all others take ", "; one
        // name stands alone, two become "a and b", and no names give an empty string.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// Pieces in order: header, every summary line, footer, wrapped --json entry, --version line, fault
// list, exit statuses.
std::string MainHelp() {
    std::string text = kMainHeader;
    for (const CommandRow& c : CommandTable()) text += c.summary;
    return text + kMainFooter + JsonOptionHelp() + kMainAfterJson + SimFaultHelp() + kMainEnd;
}

// An unknown command points to the main help; a known one points to its own --help and the manual
// page. This line follows the row's wordsError after a word-count usage error.
std::string MoreHelp(const std::string& command) {
    if (FindCommand(command) == nullptr) return "more: n640ctl --help\n";
    return "more: n640ctl " + command + " --help, or man n640ctl\n";
}

// Returns a copy of the row's usage text, or an empty string for an unknown command, which callers
// can test for.
std::string CommandHelp(const std::string& command) {
    const CommandRow* row = FindCommand(command);
    return row != nullptr ? row->usage : std::string();
}

} // namespace n640::cli
