/*
 * Implements the command handlers of n640ctl and RunCli, which dispatches to them. RunCli parses
 * the words, answers --version and --help itself, finds the command row, checks options, word
 * counts, the subcommand and --json, and then calls the row's handler with a CSession. Each
 * handler writes results to the session's out stream and messages to its err stream, and returns
 * kExitOk, kExitFailure or kExitUsage. `set` finds a row in kSettings and edits the profile in
 * three steps: open, change in memory, commit. The macro subcommands run through WithLibrary,
 * which first gets the library under the locks a change needs.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "cli/Args.h"
#include "cli/Help.h"
#include "cli/Json.h"
#include "cli/JsonOutput.h"
#include "cli/ProfileText.h"
#include "cli/Session.h"
#include "cli/Suggest.h"
#include "cli/TerminalText.h"
#include "cli/Update.h"
#include "config/ProfileSlot.h"
#include "config/ProfileStore.h"
#include "device/MemoryText.h"
#include "edits/ProfileEdits.h"
#include "functions/FunctionModel.h"
#include "functions/KeyNames.h"
#include "i18n/FileBytes.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "i18n/XmlDocument.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroText.h"
#include "platform/File.h"
#include "platform/Text.h"

namespace n640::cli {

namespace fs = std::filesystem;

namespace {

// One line that names what is wrong, then where the command's help is.
int Usage(CSession& s, const std::string& command, const std::string& message) {
    // The message goes to err, never to out, so a usage error leaves the command's normal output
    // empty. Returning kExitUsage lets every caller write `return Usage(...)` in a single line.
    s.err() << "n640ctl " << command << ": " << message << "\n";
    s.err() << MoreHelp(command);
    return kExitUsage;
}

// ", not "VALUE"": the value a usage error refuses.
std::string Not(const std::string& value) { return ", not \"" + value + "\""; }

// Where macros come from: made here from text, recorded on the Windows driver's page, or in a
// Macro.cfg from it.
constexpr const char* kWhereMacrosComeFrom =
    "Make one: n640ctl macros new NAME [CATEGORY], then n640ctl macros set ID \"press A, 50 ms, release A\"\n"
    "(or record it on the macro page of the Windows driver, or use its Macro.cfg: --macros FILE).";

// The counterpart of Usage for runtime failures: it prints no help hint and returns kExitFailure.
// Callers add their own trailing context, such as "; the macro was not deleted".
int Fail(CSession& s, const std::string& message) {
    s.err() << message << "\n";
    return kExitFailure;
}

// Splits the decimal digits: the last one is the patch, the one before it is the minor, and all
// others are the major. For example, 7 gives "V 0.0.7", 45 gives "V 0.4.5", 123 gives "V 1.2.3"
// and 1204 gives "V 12.0.4". Zero means the version is not known.
std::string FirmwareText(int version) {
    if (version == 0) return "Unknown";
    const std::string digits = std::to_string(version);
    if (digits.size() == 1) return "V 0.0." + digits;
    if (digits.size() == 2) return std::string("V 0.") + digits[0] + "." + digits[1];
    return "V " + digits.substr(0, digits.size() - 2) + "." + digits[digits.size() - 2] + "." + digits.back();
}

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    // A single forward scan. Each lead byte decides how many continuation bytes must follow. The
    // code point is assembled from those bytes and then checked against the smallest value its
    // length may encode.
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char b = byte(i);
        size_t more = 0;
        uint32_t code = 0, min = 0;
        if (b < 0x80) { ++i; continue; }
        // C0 and C1 are left out because any two-byte form that starts with them is overlong. Lead
        // bytes above F4 are left out because they would reach past U+10FFFF. Continuation bytes
        // that appear as leads (80..BF) fall through to the refusal below.
        if (b >= 0xC2 && b <= 0xDF) { more = 1; code = b & 0x1Fu; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { more = 2; code = b & 0x0Fu; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { more = 3; code = b & 0x07u; min = 0x10000; }
        else return false;
        // The bytes left after the lead number size-1-i. Comparing in this form avoids an unsigned
        // overflow on i+more. For "\xE2\x82" at i=0, one byte is left but two are needed, so the
        // text is refused.
        if (more > text.size() - 1 - i) return false;  // cut short
        for (size_t k = 1; k <= more; ++k) {
            // Every continuation byte must have the form 10xxxxxx. Its low six bits are shifted
            // into the code point.
            if ((byte(i + k) & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (byte(i + k) & 0x3Fu);
        }
        // This catches overlong three- and four-byte forms that the lead-byte ranges let through.
        // For example, E0 80 80 decodes to 0, which is below 0x800. It also catches encoded
        // surrogates: ED A0 80 decodes to 0xD800.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

} // namespace

// ---- help -------------------------------------------------------------------------------

int CmdHelp(CSession& s) {
    // words[0] is "help". With no further word, the main help is printed. Otherwise the second
    // word must name a command in the command table.
    const auto& w = s.args().words;
    if (w.size() == 1) {
        s.out() << MainHelp();
        return kExitOk;
    }
    if (FindCommand(w[1]) == nullptr) {
        std::vector<std::string> names;
        for (const CommandRow& c : CommandTable()) names.emplace_back(c.name);
        // The suggestion is drawn from every name in the command table, so a typo such as "devics"
        // can be pointed to "devices".
        return Usage(s, "help", "unknown command \"" + w[1] + "\"" + DidYouMean(w[1], names));
    }
    s.out() << CommandHelp(w[1]);
    return kExitOk;
}

// ---- devices, info ----------------------------------------------------------------------

int CmdDevices(CSession& s) {
    // With no enumerator, the session has already decided the exit status, and it is passed on as
    // given.
    IHidEnumerator* hid = s.Hid();
    if (hid == nullptr) return s.HidStatus();
    const std::string idsText = IdsText(kMouseIds);
    bool chosen = false;
    int found = 0;
    bool denied = false;
    std::optional<CJsonWriter> json;
    // The JSON object is opened here with the ids, and the "interfaces" array is started. Both are
    // closed after the loop, so every interface row below is written inside them.
    if (s.args().json) json.emplace(s.out()).BeginObject().Field("ids", idsText).Key("interfaces").BeginArray();
    for (const std::string& path : hid->InterfacePaths()) {
        const auto ids = hid->Attributes(path);
        // Interfaces whose attributes cannot be read, or whose ids are not the mouse's, are
        // skipped. They are not counted in found.
        if (!ids || !IsMouseIds(*ids)) continue;
        ++found;
        // The same test CUSBDriver::Open makes, so "<- used" marks the interface it would open.
        std::optional<HidValueCap> cap;
        std::string capText = "no vendor feature";
        if (const auto caps = hid->FeatureValueCaps(path)) {
            // cap stays empty both when the capabilities cannot be read and when none of them is
            // the command feature. Only the text tells these two cases apart.
            cap = CommandCapability(*caps);
            if (cap) {
                capText = "vendor feature (report id " + std::to_string(cap->reportId) + ", " +
                          std::to_string(cap->reportCount) + " bytes)";
            }
        } else {
            capText = "capabilities unreadable";
        }
        std::string use;
        std::string_view useWord;  // the same, for --json
        // The open test is made only on interfaces with the command feature, and only until one of
        // them is chosen. Later interfaces get no use text at all, so at most one line is marked
        // "<- used".
        if (cap && !chosen) {
            // Open takes a read and a write handle; the interface is used only when both open.
            bool accessDenied = false;
            auto read = hid->Open(path, HidAccess::Read);
            // LastError is read right after each failed Open, before the next call can replace it.
            // accessDenied ends up true if either of the two opens failed for that reason.
            if (!read) accessDenied = hid->LastError().kind == Failure::AccessDenied;
            auto write = hid->Open(path, HidAccess::Write);
            if (!write) accessDenied = accessDenied || hid->LastError().kind == Failure::AccessDenied;
            // Only an interface where both opens succeeded counts as used. When just one of them
            // fails, the line says access denied or cannot be opened, depending on the failure
            // kind.
            if (read && write) {
                use = "  <- used";
                useWord = "used";
                chosen = true;
            } else if (accessDenied) {
                use = "  (access denied)";
                useWord = "access denied";
                denied = true;
            } else {
                use = "  (cannot be opened)";
                useWord = "cannot be opened";
            }
        }
        if (!json) {
            s.out() << path << "  " << idsText << "  " << capText << use << "\n";
            continue;
        }
        // vendorFeature is null when there is no command capability. use is null for interfaces on
        // which no open was tried.
        json->BeginObject().Field("path", path).Key("vendorFeature");
        if (cap) {
            json->BeginObject().Field("reportId", static_cast<int>(cap->reportId)).Field("bytes", static_cast<int>(cap->reportCount)).EndObject();
        } else {
            json->Null();
        }
        // Reported as false only when FeatureValueCaps gave nothing, because that is the one case
        // in which capText holds this wording.
        json->Field("capabilitiesRead", capText != "capabilities unreadable").Key("use");
        if (useWord.empty()) json->Null();
        else json->String(useWord);
        json->EndObject();
    }
    if (json) {
        json->EndArray().EndObject();
        // The writer closes the array and object and is then dropped here. The JSON on out is
        // therefore finished even when one of the failure messages below follows on err.
        json.reset();
    }
    // No matching interface exists at all. The hint about the default --device auto is added only
    // when that value is in effect.
    if (found == 0) {
        s.err() << "no HID interface of the mouse (" + idsText + ") was found";
        if (s.args().device == "auto") s.err() << " (--device auto, the default, searches every hidraw node)";
        s.err() << "\n" << kTrySimulatedMouse;
        return kExitFailure;
    }
    // Interfaces were found, but none had both handles open. A denied access gets the udev rule
    // hint; any other failure gets a generic line.
    if (!chosen) {
        if (denied) {
            s.err() << "access to the mouse was denied. Install the udev rule and plug the mouse in again:\n"
                       "  sudo install -m 644 cli/70-n640.rules /etc/udev/rules.d/ && sudo udevadm control --reload\n";
        } else {
            s.err() << "none of the mouse's interfaces can be used\n";
        }
        return kExitFailure;
    }
    return kExitOk;
}

int CmdInfo(CSession& s) {
    // The session is marked as one that queries the mouse before OpenMouse is called. A null link
    // ends the command with kExitFailure and prints nothing further here.
    s.SetQueriesMouse();
    CUSBDriver* link = s.OpenMouse();
    if (link == nullptr) return kExitFailure;
    const std::optional<int> version = link->GetFirmwareVersion();
    // An empty answer is reported together with the link's own error, through PrintLinkError.
    if (!version) {
        s.err() << "the mouse did not answer the firmware version query\n";
        PrintLinkError(s, *link);
        return kExitFailure;
    }
    if (s.args().json) {
        CJsonWriter(s.out()).BeginObject().Field("firmware", FirmwareText(*version)).Field("version", *version).EndObject();
        return kExitOk;
    }
    s.out() << "firmware: " << FirmwareText(*version) << " (" << *version << ")\n";
    return kExitOk;
}

// ---- show, new, set ---------------------------------------------------------------------

int CmdShow(CSession& s) {
    const auto& w = s.args().words;
    // `show FILE` reads the named profile file. ProfilePath sets status when it refuses the name.
    // This branch reads no store, and the assignments are taken from the image itself.
    if (w.size() == 2) {
        ProfileImage image;
        int status = kExitOk;
        const auto path = ProfilePath(s, w[1], status);
        if (!path) return status;
        const fs::path& file = *path;
        if (!ReadProfileFile(s, file, image)) return kExitFailure;
        if (s.args().json) {
            ProfileJson(s.out(), file.string(), std::nullopt, image, CProfileStore::OwnAssignments(image));
            return kExitOk;
        }
        s.out() << "profile: " << EscapeForTerminal(file.string()) << "\n"
                << DescribeProfile(image, CProfileStore::OwnAssignments(image));
        return kExitOk;
    }
    // With no FILE, the active profile of the data directory is shown. The session is made
    // read-only, so showing it takes no lock for writing. ActiveSlot counts from 0, and users see
    // it counted from 1.
    if (!s.EnsureDataDir()) return kExitFailure;
    s.SetReadOnly();
    CProfileStore& store = s.Store();
    if (s.args().json) {
        ProfileJson(s.out(), store.ProfilePath(store.ActiveSlot()).string(), store.ActiveSlot() + 1, store.Profile(),
                    store.Assignments());
        return kExitOk;
    }
    s.out() << "profile: " << EscapeForTerminal(store.ProfilePath(store.ActiveSlot()).string()) << " (active, profile "
            << store.ActiveSlot() + 1 << ")\n"
            << DescribeProfile(store.Profile(), store.Assignments());
    return kExitOk;
}

int CmdNew(CSession& s) {
    const auto& w = s.args().words;
    auto image = std::make_unique<ProfileImage>();
    // The image is filled with the factory defaults and written byte for byte, sizeof *image
    // bytes, to the path that was given.
    BuildDefaultProfile(image.get());
    int status = kExitOk;
    const auto path = ProfilePath(s, w[1], status);
    if (!path) return status;
    const fs::path& file = *path;
    // The data directory's lock is taken only when that directory exists. A profile written
    // outside of any data directory therefore needs no lock.
    if (s.DataDirExists() && !s.LockDataDir()) return kExitFailure;
    if (!WriteFile(s, file, image.get(), sizeof *image)) return kExitFailure;
    s.out() << "wrote the factory default profile to " << EscapeForTerminal(file.string()) << "\n";
    return kExitOk;
}

namespace {

// What the handler of one setting works on: the profile, its macro assignments and the values.
struct SetTarget {
    // Holds references only, so a SetTarget must not outlive the edit and the argument vector it
    // was built from. ApplySetting makes one on the stack for a single handler call.
    CSession& s;
    ProfileImage& image;
    MacroAssignments& assignments;
    const std::string& name;
    const std::vector<std::string>& values;
};

// A whole number from min to max into field.
int Ranged(SetTarget& t, int32_t& field, long long min, long long max) {
    // Both bounds are part of the range, as the message says. For brightness, the values are the
    // ones in kBrightnessRange. On refusal the field is left as it was.
    const auto v = ParseNumber(t.values[0], min, max);
    if (!v) {
        return Usage(t.s, "set", t.name + " takes a whole number from " + std::to_string(min) + " to " +
                                     std::to_string(max) + Not(t.values[0]));
    }
    field = static_cast<int32_t>(*v);
    return kExitOk;
}

int SetButton(SetTarget& t) {
    CSession& s = t.s;
    // The input may be a number or a name. The function is then parsed against that input, because
    // which choices are allowed can depend on it.
    const auto input = ParseInput(t.values[0]);
    if (!input) {
        return Usage(s, "set", "unknown input \"" + t.values[0] +
                                   "\" (1..7 or left, middle, right, forward, back, wheel-up, wheel-down)");
    }
    const FunctionChoice choice = ParseFunction(*input, t.values[1]);
    if (!choice.error.empty()) return Usage(s, "set", choice.error);
    const MacroRecord* macro = nullptr;
    if (choice.result.kind == ChoiceKind::Macro) {
        // A macro choice needs the library. It comes from --macros when that was given, and
        // otherwise from the data directory, which must exist or be created first.
        if (!s.args().macros && !s.EnsureDataDir()) return kExitFailure;
        CMacroLibrary* lib = s.Library();
        if (lib == nullptr) return kExitFailure;
        // The chosen id must already be in the library. Assigning an id that is not there is a
        // failure, not a usage error, and the message says where macros come from.
        macro = lib->Find(choice.result.value);
        if (macro == nullptr) {
            return Fail(s, "there is no macro with the id " + Hex32(choice.result.value) + "\n" + kWhereMacrosComeFrom);
        }
    }
    // WriteBackChoice refuses some assignments. LeftClickRequired means another input must hold
    // the left click first, so the message also names that function in the form `set` takes.
    const WriteBackOutcome outcome = WriteBackChoice(t.image, t.assignments, choice.result, macro, UiChinese());
    if (outcome == WriteBackOutcome::LeftClickRequired) {
        // The driver's words, then the function's name as `set` and the function list take it.
        return Fail(s, Utf8(WriteBackMessage(outcome, UiChinese())) + "\nGive another input the function \"" +
                           Utf8(FunctionName(kTypeClick, UiChinese())) + "\" first (left click).");
    }
    if (outcome == WriteBackOutcome::NoSniperOnWheel) return Fail(s, Utf8(WriteBackMessage(outcome, UiChinese())));
    // Any outcome other than the three handled here counts as a usage error.
    if (outcome != WriteBackOutcome::Written) return Usage(s, "set", "nothing was chosen");
    return kExitOk;
}

int SetDpi(SetTarget& t) {
    std::vector<int> levels;
    std::stringstream list(t.values[0]);
    std::string item;
    // The list is split at commas, and each item must be from 1 to 100000. For example,
    // "500,1000,2000" becomes {500, 1000, 2000}. "500," gives just one item, because getline
    // produces no empty item at the end.
    while (std::getline(list, item, ',')) {
        const auto v = ParseNumber(item, 1, 100000);
        if (!v) return Usage(t.s, "set", "\"" + item + "\" is not a DPI value");
        levels.push_back(static_cast<int>(*v));
    }
    // SetDpiLevels applies the rules that the single values cannot show: how many levels there
    // are, that they differ, and which values are allowed. A list it refuses is a usage error that
    // quotes the whole list.
    if (!SetDpiLevels(t.image, levels)) {
        return Usage(t.s, "set",
                     "dpi takes 1 to " + std::to_string(kMaxDpiLevels) + " different values of " + DpiValuesText() +
                         Not(t.values[0]));
    }
    return kExitOk;
}

int SetRate(SetTarget& t) {
    // Any number from 1 to 1000 gets past the parse, but SetReportRate accepts only the rates the
    // message names. For example, 300 parses and is then refused.
    const auto v = ParseNumber(t.values[0], 1, 1000);
    if (!v || !SetReportRate(t.image, static_cast<int>(*v))) return Usage(t.s, "set", "rate takes 125, 250, 500 or 1000" + Not(t.values[0]));
    return kExitOk;
}

int SetLight(SetTarget& t) {
    const auto mode = ParseLightMode(t.values[0]);
    if (!mode) return Usage(t.s, "set", "light takes steady, breathing, effect3, effect4, cycle or off" + Not(t.values[0]));
    t.image.settings.lightMode = *mode;
    return kExitOk;
}

int SetColour(SetTarget& t) {
    // Both values are parsed before either is checked. A bad index is reported first, even when
    // the colour is bad too.
    const auto index = ParseNumber(t.values[0], 0, 3);
    const auto colour = ParseColour(t.values[1]);
    if (!index) return Usage(t.s, "set", "the colour index is 0..3" + Not(t.values[0]));
    if (!colour) return Usage(t.s, "set", "\"" + t.values[1] + "\" is not a colour like #FF8000");
    t.image.settings.colours[*index] = *colour;
    // Marks the colour in this index as set from sliders, together with the colour value itself.
    t.image.settings.colourFromSliders[*index] = 1;
    return kExitOk;
}

// on or off into field.
int OnOff(SetTarget& t, int32_t& field) {
    // Only the exact lowercase words are accepted. "On" or "1" are usage errors.
    if (t.values[0] != "on" && t.values[0] != "off") return Usage(t.s, "set", t.name + " takes on or off" + Not(t.values[0]));
    field = t.values[0] == "on" ? 1 : 0;
    return kExitOk;
}

int SetCycleSpeed(SetTarget& t) {
    // The user gives a position inside kCycleSpeedRange. The profile stores CycleSpeedOfPosition
    // of it, not the position itself. On refusal, cycleSpeed is left unchanged.
    int32_t position = 0;
    const int r = Ranged(t, position, kCycleSpeedRange.min, kCycleSpeedRange.max);
    if (r == kExitOk) t.image.settings.cycleSpeed = CycleSpeedOfPosition(position);
    return r;
}

int SetWheelLines(SetTarget& t) {
    // "screen" stores kWheelScreen in place of a line count.
    if (t.values[0] == "screen") {
        t.image.settings.wheelLines = kWheelScreen;
        return kExitOk;
    }
    // This first parse exists only to produce a message that also mentions screen. Ranged then
    // parses the same text again, with the same bounds, and stores it.
    if (!ParseNumber(t.values[0], 1, kMaxWheelLines)) {
        return Usage(t.s, "set", "wheel-lines takes a whole number from 1 to " + std::to_string(kMaxWheelLines) +
                                     " or screen" + Not(t.values[0]));
    }
    return Ranged(t, t.image.settings.wheelLines, 1, kMaxWheelLines);
}

// The settings of `set`: name, number of values, the usage error for another number, handler.
struct SettingRow {
    // values is the exact number of words the handler expects. Any other count is answered with
    // valuesError before apply runs.
    std::string_view name;
    size_t values;
    std::string_view valuesError;
    int (*apply)(SetTarget&);
};
// "color" is an alias for "colour" with the same handler. Fields that need only a range or on/off
// use small lambdas around Ranged and OnOff. SettingNames and the error suggestions follow the
// order of this table.
constexpr SettingRow kSettings[] = {
    {"button", 2, "button takes INPUT and FUNCTION", SetButton},
    {"dpi", 1, "dpi takes one comma-separated list", SetDpi},
    {"rate", 1, "rate takes one value", SetRate},
    {"light", 1, "light takes one mode", SetLight},
    {"colour", 2, "colour takes an index 0..3 and #RRGGBB", SetColour},
    {"color", 2, "colour takes an index 0..3 and #RRGGBB", SetColour},
    {"brightness", 1, "brightness takes one value",
     [](SetTarget& t) { return Ranged(t, t.image.settings.brightness, kBrightnessRange.min, kBrightnessRange.max); }},
    {"breath-speed", 1, "breath-speed takes one value",
     [](SetTarget& t) { return Ranged(t, t.image.settings.breathSpeed, kBreathSpeedRange.min, kBreathSpeedRange.max); }},
    {"cycle-speed", 1, "cycle-speed takes one value", SetCycleSpeed},
    {"pointer-speed", 1, "pointer-speed takes one value",
     [](SetTarget& t) { return Ranged(t, t.image.settings.pointerSpeed, kPointerSpeedRange.min, kPointerSpeedRange.max); }},
    {"own-colours", 1, "own-colours takes on or off", [](SetTarget& t) { return OnOff(t, t.image.settings.ownColours); }},
    {"precision", 1, "precision takes on or off", [](SetTarget& t) { return OnOff(t, t.image.settings.enhancePrecision); }},
    {"wheel-lines", 1, "wheel-lines takes one value", SetWheelLines},
};

// Applies one SETTING VALUE… to the image; returns the exit status.
int ApplySetting(CSession& s, ProfileImage& image, MacroAssignments& assignments, const std::vector<std::string>& w) {
    // w is the whole word list: set, PROFILE, SETTING, then the values. So values begins at w[3].
    const std::string& name = w[2];
    const std::vector<std::string> values(w.begin() + 3, w.end());
    const auto row = std::find_if(std::begin(kSettings), std::end(kSettings),
                                   [&](const SettingRow& setting) { return setting.name == name; });
    // An unknown name gets a suggestion drawn from all the names in kSettings.
    if (row == std::end(kSettings)) return Usage(s, "set", "unknown setting \"" + name + "\"" + DidYouMean(name, SettingNames()));
    std::vector<std::string> given = values;
    // A function name of several words given unquoted ("volume up") is taken as one name.
    if (name == "button" && given.size() > 2) {
        std::string joined = given[1];
        for (size_t i = 2; i < given.size(); ++i) joined += " " + given[i];
        const auto input = ParseInput(given[0]);
        const FunctionChoice choice = ParseFunction(input.value_or(0), joined);
        if (!input || !choice.error.empty() || choice.result.kind != ChoiceKind::Function) {
            return Usage(s, "set", "button takes INPUT and one FUNCTION: quote a FUNCTION of several words, like "
                                   "\"Volume up\" or \"program:/usr/bin/my game\"");
        }
        // From here on, the button handler sees exactly two values, as if the name had been
        // quoted.
        given = {given[0], joined};
    }
    if (given.size() != row->values) return Usage(s, "set", std::string(row->valuesError));
    // The target refers to given, which lives until the handler returns.
    SetTarget target{s, image, assignments, name, given};
    return row->apply(target);
}

} // namespace

namespace {

// The values completion offers after each SETTING (a test has `set` take every one of them).
struct SettingValues {
    std::string_view name;
    std::string_view words;
};
// This table is kept apart from kSettings. An unknown name gets no words at all.
constexpr SettingValues kSettingValues[] = {
    {"button", "left middle right forward back wheel-up wheel-down"},
    {"dpi", "500 750 1000 1250 1500 2000 2500 3000 3250 3500 4000 5000 6000 7000"},
    {"rate", "125 250 500 1000"},
    {"light", "steady breathing effect3 effect4 cycle off"},
    {"colour", "0 1 2 3"},
    {"color", "0 1 2 3"},
    {"brightness", "1 2 3 4 5 6 7 8 9 10"},
    {"breath-speed", "1 2 3 4 5"},
    {"cycle-speed", "1 2 3"},
    {"pointer-speed", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
    {"own-colours", "on off"},
    {"precision", "on off"},
    {"wheel-lines", "screen 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30"},
};

} // namespace

// Returns the setting's words as one space-separated string, or an empty string when the setting
// is not in the table.
std::string SettingValueWords(std::string_view setting) {
    for (const SettingValues& v : kSettingValues) {
        if (v.name == setting) return std::string(v.words);
    }
    return {};
}

// The names are in kSettings order, and the alias "color" is among them.
std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const SettingRow& row : kSettings) names.emplace_back(row.name);
    return names;
}

int CmdSet(CSession& s) {
    const auto& w = s.args().words;
    // Find: the profile, read under the data directory's lock with its slot's macro assignments.
    int status = kExitOk;
    // w[1] names the profile. OpenProfileEdit sets status when it cannot open the profile or its
    // lock.
    std::optional<ProfileEdit> edit = s.OpenProfileEdit(w[1], status);
    if (!edit) return status;
    // Change: the setting, in memory.
    status = ApplySetting(s, *edit->image, edit->assignments, w);
    if (status != kExitOk) return status;
    // Commit: the profile and the slot's assignments, both or neither.
    if (!s.CommitProfileEdit(*edit)) return kExitFailure;
    // Echoes the setting and values as given, each escaped for the terminal, followed by the file
    // the edit was written to.
    s.out() << "set " << EscapeForTerminal(w[2]);
    for (size_t i = 3; i < w.size(); ++i) s.out() << " " << EscapeForTerminal(w[i]);
    s.out() << " in " << EscapeForTerminal(edit->file.string()) << "\n";
    return kExitOk;
}

// ---- slots, select ----------------------------------------------------------------------

int CmdSlots(CSession& s) {
    // Slots are only read, so the session is made read-only.
    if (!s.EnsureDataDir()) return kExitFailure;
    s.SetReadOnly();
    CProfileStore& store = s.Store();
    if (s.args().json) {
        CJsonWriter json(s.out());
        json.BeginObject().Field("active", store.ActiveSlot() + 1).Key("profiles").BeginArray();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const ProfileSlot& p = store.Slots().slots[slot];
            json.BeginObject()
                .Field("number", slot + 1)
                .Field("file", store.ProfilePath(slot).string())
                .Field("active", slot == store.ActiveSlot())
                .Field("valid", p.magic == kSlotMagic)
                .Key("macros")
                .BeginObject();
            for (int i = 0; i < kInputCount; ++i) {
                // The active slot's macro ids come from the store's current assignments. Every
                // other slot uses the ids stored in its slot record. An id of 0 means no macro and
                // is skipped.
                const uint32_t id = slot == store.ActiveSlot() ? store.Assignments()[static_cast<size_t>(i)]
                                                               : static_cast<uint32_t>(p.macroIds[i]);
                if (id != 0) json.Field(InputName(i), Hex32(id));
            }
            json.EndObject().EndObject();
        }
        json.EndArray().EndObject();
        return kExitOk;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const ProfileSlot& p = store.Slots().slots[slot];
        s.out() << (slot == store.ActiveSlot() ? "* " : "  ") << slot + 1 << "  " << EscapeForTerminal(store.ProfilePath(slot).string());
        // A slot whose magic does not match is still listed, with a note that it is not valid.
        if (p.magic != kSlotMagic) s.out() << "  (slot not valid)";
        bool anyMacro = false;
        for (int i = 0; i < kInputCount; ++i) {
            const uint32_t id = slot == store.ActiveSlot() ? store.Assignments()[static_cast<size_t>(i)]
                                                           : static_cast<uint32_t>(p.macroIds[i]);
            if (id == 0) continue;
            s.out() << (anyMacro ? ", " : "  macros: ") << InputName(i) << "=" << Hex32(id);
            anyMacro = true;
        }
        s.out() << "\n";
    }
    return kExitOk;
}

int CmdSelect(CSession& s) {
    const auto& w = s.args().words;
    // N counts from 1. The store's slots count from 0, so N is lowered by one at SelectProfile.
    const auto n = ParseNumber(w[1], 1, kSlotCount);
    if (!n) return Usage(s, "select", "N is 1..5");
    // Selecting changes the data directory, so it must exist, or be created, and be locked first.
    if (!s.EnsureDataDir() || !s.LockDataDir()) return kExitFailure;
    CProfileStore& store = s.Store();
    if (!store.SelectProfile(static_cast<int>(*n) - 1)) return Fail(s, "profile " + w[1] + " was not selected");
    // The selection is made in memory first. If saving fails, the message names the file and
    // status the store reports, and the profile counts as not selected.
    if (!s.SaveActiveProfile()) {
        return Fail(s, WriteFailureText(s, store.FailedFile(), store.FailedStatus()) + "; profile " + w[1] +
                           " was not selected");
    }
    s.out() << "profile " << *n << " is active: " << EscapeForTerminal(store.ProfilePath(store.ActiveSlot()).string())
            << "\n";
    return kExitOk;
}

// ---- macros -----------------------------------------------------------------------------

namespace {

std::optional<int> ParseCategory(const std::string& text) {
    // A number from 1 to kGameCategoryCount is taken first. Otherwise the text must match one of
    // four names of a category (English and Chinese, menu and button text) after trailing spaces
    // are removed. The lowest category that matches wins.
    if (const auto n = ParseNumber(text, 1, kGameCategoryCount)) return static_cast<int>(*n);
    for (int c = 1; c <= kGameCategoryCount; ++c) {
        const auto& row = kGameCategories[static_cast<size_t>(c - 1)];
        for (auto name : {row.englishMenu, row.englishButton, row.chineseMenu, row.chineseButton}) {
            std::string n = Utf8(name);
            while (!n.empty() && n.back() == ' ') n.pop_back();
            if (n == text) return c;
        }
    }
    return std::nullopt;
}

std::string EventText(uint32_t word) {
    // Each event word holds a kind and a value. Press and release show the key name and its
    // number, a delay shows milliseconds, and any other kind shows the raw word.
    const uint32_t value = EventValue(word);
    switch (EventKind(word)) {
    case kEventPress: return "press " + Utf8(MacroKeyName(value)) + " (" + std::to_string(value) + ")";
    case kEventRelease: return "release " + Utf8(MacroKeyName(value)) + " (" + std::to_string(value) + ")";
    case kEventDelay: return "delay " + std::to_string(value) + " ms";
    default: return "unknown event " + Hex32(word);
    }
}

// The library of the command, under the locks a change needs; null after a failure (already said).
CMacroLibrary* MacroLibraryFor(CSession& s, bool changes) {
    // Without --macros, the library lives in the data directory, which must therefore exist or be
    // created.
    if (!s.args().macros && !s.EnsureDataDir()) return nullptr;
    // Changes are made under the lock of the data directory and of the library's own folder.
    if (changes) {
        // The data directory is locked only when it exists. A --macros library also locks its own
        // folder. A bare name such as "Macro.cfg" has an empty parent, so "." is locked instead.
        if (s.DataDirExists() && !s.LockDataDir()) return nullptr;
        if (s.args().macros) {
            const fs::path folder = fs::path(*s.args().macros).parent_path();
            if (!s.LockFolder(folder.empty() ? fs::path(".") : folder)) return nullptr;
        }
    } else {
        // A command that only reads takes no lock and marks the session read-only.
        s.SetReadOnly();
    }
    return s.Library();
}

std::optional<uint32_t> MacroId(const std::string& text) {
    // Any value from 1 to 0xFFFFFFFF. 0 is refused, which matches the way 0 means no macro in the
    // slot listings.
    const auto id = ParseNumber(text, 1, 0xFFFFFFFFLL, true);
    if (!id) return std::nullopt;
    return static_cast<uint32_t>(*id);
}

int MacrosList(CSession& s, CMacroLibrary& lib) {
    const auto& w = s.args().words;
    // words are macros, list and an optional CATEGORY. Without one, every category from 1 to
    // kGameCategoryCount is listed in order.
    if (w.size() > 3) return Usage(s, "macros", "list takes at most one CATEGORY");
    std::vector<int> categories;
    if (w.size() == 3) {
        const auto c = ParseCategory(w[2]);
        if (!c) return Usage(s, "macros", "unknown category \"" + w[2] + "\" (1..21 or a game's name)");
        categories.push_back(*c);
    } else {
        for (int c = 1; c <= kGameCategoryCount; ++c) categories.push_back(c);
    }
    if (s.args().json) {
        CJsonWriter json(s.out());
        json.BeginObject().Key("macros").BeginArray();
        for (int c : categories) {
            for (const auto& entry : lib.ListCategory(c)) {
                json.BeginObject()
                    .Field("id", Hex32(entry.id))
                    .Field("name", Utf8(entry.name))
                    .Field("category", c)
                    .Field("categoryName", Utf8(GameCategoryButtonText(c)))
                    .EndObject();
            }
        }
        json.EndArray().EndObject();
        return kExitOk;
    }
    int count = 0;
    for (int c : categories) {
        for (const auto& entry : lib.ListCategory(c)) {
            s.out() << Hex32(entry.id) << "  " << EscapeForTerminal(entry.name) << "  [" << Utf8(GameCategoryButtonText(c)) << "]\n";
            ++count;
        }
    }
    // An empty library is not an error. It prints a hint on how to make a macro and still exits
    // with kExitOk.
    if (count == 0) s.out() << "no macros\n" << kWhereMacrosComeFrom << "\n";
    return kExitOk;
}

// The stored macro that `show` and `delete` name; null after a failure (already said).
const MacroRecord* NamedMacro(CSession& s, const CMacroLibrary& lib, int& status) {
    const auto& w = s.args().words;
    // Shared by `show` and `delete`, which both take exactly one ID. status is set on every path
    // that returns null.
    if (w.size() != 3) {
        status = Usage(s, "macros", w[1] + " needs an ID");
        return nullptr;
    }
    const auto id = MacroId(w[2]);
    if (!id) {
        status = Usage(s, "macros", "\"" + w[2] + "\" is not a macro id");
        return nullptr;
    }
    const MacroRecord* record = lib.Find(*id);
    if (record == nullptr) status = Fail(s, "there is no macro with the id " + Hex32(*id));
    return record;
}

int MacrosShow(CSession& s, CMacroLibrary& lib) {
    int status = kExitOk;
    const MacroRecord* record = NamedMacro(s, lib, status);
    if (record == nullptr) return status;
    // The category is derived from the id, not stored apart from it.
    const auto category = static_cast<int>(MacroCategory(record->id));
    s.out() << "macro " << Hex32(record->id) << " \"" << EscapeForTerminal(MacroName(*record)) << "\"  category " << category
            << " [" << Utf8(GameCategoryButtonText(category)) << "]\n";
    s.out() << "repeat: "
            << (record->repeatCount == kMacroSinglePress ? std::string("1 (single press)")
                                                         : std::to_string(record->repeatCount))
            << "\n";
    // The stored count is capped at the event array's size before any event is read.
    const uint32_t n = std::min(record->eventCount, kMacroMaxEvents);
    for (uint32_t i = 0; i < n; ++i) s.out() << "  " << EventText(record->events[i]) << "\n";
    if (n == 0) {
        s.out() << "no events yet: n640ctl macros set " << Hex32(record->id) << " \"press A, 50 ms, release A\"\n";
    } else {
        // The same events in the form `macros set` takes.
        s.out() << "as text: \"" << MacroEventsText(*record) << "\"\n";
    }
    return kExitOk;
}

int MacrosDelete(CSession& s, CMacroLibrary& lib) {
    int status = kExitOk;
    const MacroRecord* record = NamedMacro(s, lib, status);
    if (record == nullptr) return status;
    // In use by any profile of the data directory: refused, as the macro page refuses it. A
    // library given by --macros is checked against the data directory too, when there is one.
    if (s.DataDirExists()) {
        CProfileStore& store = s.Store();
        if (IsMacroInUse(record->id, store.Slots(), store.Profile(), store.Assignments())) {
            return Fail(s, "the macro " + Hex32(record->id) + " is used by a profile and cannot be deleted");
        }
    }
    // The id is copied before the delete, so no later line reads through record after the library
    // has changed.
    const uint32_t deleted = record->id;
    if (!lib.DeleteMacro(deleted)) {
        return Fail(s, WriteFailureText(s, lib.FilePath(), Failure::Other) + "; the macro was not deleted");
    }
    // A DeleteMacro that reports success while the id is still found is also treated as a failure.
    if (lib.Find(deleted) != nullptr) return Fail(s, "the macro was not deleted");
    s.out() << "deleted macro " << Hex32(deleted) << "\n";
    return kExitOk;
}

int MacrosRename(CSession& s, CMacroLibrary& lib) {
    const auto& w = s.args().words;
    // words are macros, rename, ID and NAME. The name must be valid UTF-8 before it is converted
    // to UTF-16 and checked for length and control characters.
    if (w.size() != 4) return Usage(s, "macros", "rename needs ID and NAME");
    const auto id = MacroId(w[2]);
    if (!id) return Usage(s, "macros", "\"" + w[2] + "\" is not a macro id");
    if (!IsUtf8(w[3])) return Usage(s, "macros", "a macro name must be UTF-8 text");
    const std::u16string name = Utf8ToUtf16(w[3]);
    switch (CheckMacroName(name)) {
    case MacroNameCheck::Ok:
        break;
    case MacroNameCheck::BadLength:
        return Usage(s, "macros", "a macro name has 1 to " + std::to_string(kMacroNameMaxLength) + " characters");
    case MacroNameCheck::ControlCharacter:
        return Usage(s, "macros", "a macro name cannot hold control characters or line breaks");
    }
    // The library decides whether the id exists and whether the file was saved. InvalidName was
    // already refused above, so it only reaches the fallback usage error.
    switch (lib.Rename(*id, name)) {
    case MacroRename::Renamed:
        s.out() << "renamed macro " << Hex32(*id) << " to \"" << Utf8(name) << "\"\n";
        return kExitOk;
    case MacroRename::NotSaved:
        return Fail(s, WriteFailureText(s, lib.FilePath(), Failure::Other) + "; the macro was not renamed");
    case MacroRename::NotFound:
        return Fail(s, "there is no macro with the id " + Hex32(*id));
    case MacroRename::InvalidName:  // refused above, with its reason
        break;
    }
    return Usage(s, "macros", "not a macro name");
}

// The library's file brought up to date after a change made in memory; false after a message.
bool SaveLibrary(CSession& s, CMacroLibrary& lib, const char* what) {
    // Writes only if something changed. A failure is reported with the library's file and the
    // caller's trailing words.
    if (lib.SaveIfChanged()) return true;
    Fail(s, WriteFailureText(s, lib.FilePath(), Failure::Other) + "; " + what);
    return false;
}

// A name for a macro from the command line; "" after a usage error (already said).
std::optional<std::u16string> MacroNameOperand(CSession& s, const std::string& text, int& status) {
    // The same checks as rename: UTF-8 first, then length, then control characters. Each refusal
    // sets status to a usage error and returns nullopt.
    if (!IsUtf8(text)) {
        status = Usage(s, "macros", "a macro name must be UTF-8 text");
        return std::nullopt;
    }
    std::u16string name = Utf8ToUtf16(text);
    switch (CheckMacroName(name)) {
    case MacroNameCheck::Ok:
        return name;
    case MacroNameCheck::BadLength:
        status = Usage(s, "macros", "a macro name has 1 to " + std::to_string(kMacroNameMaxLength) + " characters");
        return std::nullopt;
    case MacroNameCheck::ControlCharacter:
        break;
    }
    status = Usage(s, "macros", "a macro name cannot hold control characters or line breaks");
    return std::nullopt;
}

int MacrosNew(CSession& s, CMacroLibrary& lib) {
    const auto& w = s.args().words;
    // words are macros, new, NAME and an optional CATEGORY. Without a category, the macro goes
    // into kCustomCategory.
    if (w.size() < 3 || w.size() > 4) return Usage(s, "macros", "new needs NAME and at most one CATEGORY");
    int status = kExitOk;
    const auto name = MacroNameOperand(s, w[2], status);
    if (!name) return status;
    int category = kCustomCategory;
    if (w.size() == 4) {
        const auto c = ParseCategory(w[3]);
        if (!c) return Usage(s, "macros", "unknown category \"" + w[3] + "\" (1..21 or a game's name; the list: n640ctl macros --help)");
        category = *c;
    }
    // Like the page's new macro, until it has events; the library keeps it stored from the start.
    // The write comes after the store so that a failed one is said (StoreMacro does not tell).
    lib.DeferSaving([] {});
    // The new id is made from the category and the session clock's tick count.
    const uint32_t id = lib.NewMacroId(category, s.clock().TickMs());
    // StoreMacro returns false when the library is full. The message gives the library's fixed
    // size and says how to free a place.
    if (!lib.StoreMacro(EmptyMacro(id, *name))) {
        return Fail(s, "the macro library is full (" + std::to_string(CMacroLibrary::Size()) +
                           " macros): delete one first (n640ctl macros delete ID)");
    }
    if (!SaveLibrary(s, lib, "the macro was not made")) return kExitFailure;
    s.out() << "new macro " << Hex32(id) << " \"" << EscapeForTerminal(*name) << "\" in category " << category << " ["
            << Utf8(GameCategoryButtonText(category)) << "]\n"
            << "give it events: n640ctl macros set " << Hex32(id) << " \"press A, 50 ms, release A\"\n";
    return kExitOk;
}

int MacrosSet(CSession& s, CMacroLibrary& lib) {
    const auto& w = s.args().words;
    if (w.size() < 4) return Usage(s, "macros", "set needs ID and EVENTS, like \"press A, 50 ms, release A\"");
    const auto id = MacroId(w[2]);
    if (!id) return Usage(s, "macros", "\"" + w[2] + "\" is not a macro id");
    // The events may come quoted as one word or unquoted as several.
    std::string text = w[3];
    // For example, `macros set ID press A, 50 ms, release A` is joined into "press A, 50 ms,
    // release A", the same text as the quoted form.
    for (size_t i = 4; i < w.size(); ++i) text += " " + w[i];
    const MacroTextParse parsed = ParseMacroText(text);
    // The text is parsed before the id is looked up. A syntax error is therefore a usage error
    // even when the id does not exist.
    if (!parsed.error.empty()) return Usage(s, "macros", parsed.error);
    const MacroRecord* record = lib.Find(*id);
    if (record == nullptr) return Fail(s, "there is no macro with the id " + Hex32(*id) + " (make one: n640ctl macros new NAME)");
    // The macro keeps its repeat count and name. A single-press macro is passed on as "1".
    const std::u16string repeat =
        record->repeatCount == kMacroSinglePress ? u"1" : Utf8ToUtf16(std::to_string(record->repeatCount));
    std::vector<MacroItem> items = parsed.items;
    lib.DeferSaving([] {});
    const auto built = BuildMacro(items, repeat, MacroName(*record), *id);
    // Either the events could not be built into a record, or the library refused to store it. Both
    // leave the stored macro as it was.
    if (!built || !lib.StoreMacro(*built)) return Fail(s, "the macro " + Hex32(*id) + " was not changed");
    if (!SaveLibrary(s, lib, "the macro was not changed")) return kExitFailure;
    s.out() << "macro " << Hex32(*id) << ": " << built->eventCount << " events: " << MacroEventsText(*built) << "\n";
    return kExitOk;
}

} // namespace

// Each sub-command finds the library (under the locks a change needs), changes it and writes it.
template <int (*Run)(CSession&, CMacroLibrary&), bool changes>
int WithLibrary(CSession& s) {
    // A null library means MacroLibraryFor has already reported the failure, so only the status is
    // returned.
    CMacroLibrary* lib = MacroLibraryFor(s, changes);
    return lib == nullptr ? kExitFailure : Run(s, *lib);
}

// list and show only read the library. new, set, delete and rename change it and take the locks.
int CmdMacrosList(CSession& s) { return WithLibrary<MacrosList, false>(s); }
int CmdMacrosShow(CSession& s) { return WithLibrary<MacrosShow, false>(s); }
int CmdMacrosNew(CSession& s) { return WithLibrary<MacrosNew, true>(s); }
int CmdMacrosSet(CSession& s) { return WithLibrary<MacrosSet, true>(s); }
int CmdMacrosDelete(CSession& s) { return WithLibrary<MacrosDelete, true>(s); }
int CmdMacrosRename(CSession& s) { return WithLibrary<MacrosRename, true>(s); }

// ---- sim --------------------------------------------------------------------------------

namespace {

// The state file a `sim` command names, or the default one.
fs::path SimStateOperand(CSession& s) {
    // words are sim, SUBCOMMAND and an optional FILE. Without FILE, the session's default state
    // file is used.
    const auto& w = s.args().words;
    return w.size() == 3 ? fs::path(w[2]) : s.SimStateFile();
}

} // namespace

int CmdSimReset(CSession& s) {
    const fs::path state = SimStateOperand(s);
    // One writer at a time: a reset waits for an apply to the same simulated mouse.
    if (!s.UsableSimState(state)) return kExitFailure;
    // Only the default state file, when no FILE was named, lives in the data directory, so only
    // then must that directory exist or be created.
    if (s.args().words.size() == 2 && s.DefaultSimState() && !s.EnsureDataDir()) return kExitFailure;
    if (!s.LockSimState(state)) return kExitFailure;
    // A newly built CSimulatedMouse holds the factory memory, and saving it overwrites the state
    // file.
    if (!CSimulatedMouse().SaveFile(state.string())) return Fail(s, s.SimStateWriteFailure(state));
    s.out() << "the simulated mouse in " << EscapeForTerminal(state.string()) << " holds its factory memory\n";
    return kExitOk;
}

int CmdSimShow(CSession& s) {
    const fs::path state = SimStateOperand(s);
    CSimulatedMouse mouse;
    std::error_code ec;
    // A missing state file is not an error. The factory memory is shown, with a note on err. A
    // file that exists but does not load is a failure.
    if (!fs::exists(state, ec)) {
        s.err() << "no simulated mouse state in " << EscapeForTerminal(state.string()) << "; showing the factory memory\n";
    } else if (!mouse.LoadFile(state.string())) {
        return Fail(s, Quoted(state) + " is not a simulated mouse's state file");
    }
    const SimMemory memory = mouse.Memory();
    const SimMemory factory = CSimulatedMouse().Memory();
    // Compares the two memories byte for byte. Any written byte means the memory is not the
    // factory one.
    const bool untouched = std::memcmp(&memory, &factory, sizeof memory) == 0;
    if (s.args().json) {
        MemoryJson(s.out(), memory, untouched);
        return kExitOk;
    }
    s.out() << DescribeMemory(memory);
    // The factory memory's values (brightness 255, a red light) are no one's settings.
    if (untouched) s.out() << "this is the factory memory: nothing was written to this mouse yet (n640ctl apply writes a profile)\n";
    return kExitOk;
}

// ---- lang -------------------------------------------------------------------------------

namespace {

// 6041 as "6 041".
std::string Grouped(size_t n) {
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for string::insert here.
    const std::string digits = std::to_string(n);
    // Digits are appended one by one. A space goes before each digit that has a multiple of three
    // digits after it. For 6041, a space goes before "0", giving "6 041". For 1234567, the result
    // is "1 234 567".
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(' ');
        text.push_back(digits[i]);
    }
    return text;
}

// A language file in words: "UTF-8 with a byte-order mark, 6 041 bytes, 6 014 characters".
std::string LanguageFileText(const std::string& bytes, const CXmlDocument& doc) {
    const std::string result = Utf8(doc.ResultText());
    // The first word of the reader's result text is taken as the encoding name.
    std::string text = result.substr(0, result.find(' '));  // the encoding the reader used
    // Checks for the UTF-8, UTF-16 little-endian and UTF-16 big-endian byte-order marks at the
    // very start of the bytes.
    const bool mark = bytes.rfind("\xEF\xBB\xBF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0 ||
                      bytes.rfind("\xFE\xFF", 0) == 0;
    text += mark ? " with a byte-order mark" : " without a byte-order mark";
    size_t characters = 0;
    // Every UTF-16 unit counts except low surrogates (DC00..DFFF). A surrogate pair therefore
    // counts as one character.
    for (char16_t unit : doc.Text()) characters += unit < 0xDC00 || unit > 0xDFFF;  // pairs count once
    return text + ", " + Grouped(bytes.size()) + " bytes, " + Grouped(characters) + " characters";
}

} // namespace

int CmdLangGet(CSession& s) {
    const auto& w = s.args().words;
    // words are lang, get, FILE and KEY. An empty KEY is refused before the file is read.
    if (w.size() != 4) return Usage(s, "lang", "get needs FILE and KEY");
    if (w[3].empty()) return Usage(s, "lang", "get needs a KEY that is not empty");
    std::string bytes;
    PortError error;
    if (!ReadFileBytes(fs::path(w[2]), bytes, error)) return Fail(s, "cannot read " + Quoted(w[2]) + ": " + error.message);
    CXmlDocument doc;
    // The load result is not checked. A document that does not parse simply finds no text, which
    // is reported as a failure.
    doc.LoadBytes(bytes);
    const std::u16string value = LookupText(doc, u"config", Utf8ToUtf16(w[3]));
    // Empty text and a missing key give the same failure.
    if (value.empty()) return Fail(s, "no text for (config, " + w[3] + ") in " + Quoted(w[2]));
    s.out() << EscapeForTerminal(value) << "\n";
    return kExitOk;
}

int CmdLangCheck(CSession& s) {
    const auto& w = s.args().words;
    int status = kExitOk;
    // Every FILE is checked, even after one has failed. A file that cannot be read is reported on
    // both streams, and the loop moves on to the next one. Any failing file sets the exit status
    // to kExitFailure.
    for (size_t f = 2; f < w.size(); ++f) {
        const fs::path file(w[f]);
        s.out() << EscapeForTerminal(file.string()) << ":\n";
        std::string bytes;
        PortError error;
        if (!ReadFileBytes(file, bytes, error)) {
            s.out() << "  error: " << error.message << "\n";
            s.err() << "cannot read " << Quoted(file) << ": " << error.message << "\n";
            status = kExitFailure;
            continue;
        }
        CXmlDocument doc;
        const bool parsed = doc.LoadBytes(bytes);
        // A document that does not parse, or is not well-formed, fails the check but is still
        // examined for keys below.
        if (!parsed || !doc.WellFormed()) status = kExitFailure;
        int missing = 0;
        std::string missingLines;
        // Each key in kLanguageKeys is looked up. A key that is missing and one with empty text
        // are both counted as missing.
        for (const auto key : kLanguageKeys) {
            const std::u16string value = LookupText(doc, u"config", Utf8ToUtf16(key));
            if (value.empty()) {
                missingLines += "  missing or empty: " + std::string(key) + "\n";
                ++missing;
            }
        }
        if (missing > 0) status = kExitFailure;
        s.out() << "  " << LanguageFileText(bytes, doc) << "; " << kLanguageKeys.size() - static_cast<size_t>(missing)
                << " of " << kLanguageKeys.size() << " keys present\n";
        // What the reader had to do beyond decoding (nulls removed, a guessed encoding, characters
        // it could not convert) and the first error, in its own words.
        std::string notes = Utf8(doc.ResultText());
        while (!notes.empty() && (notes.back() == '\n' || notes.back() == '\r' || notes.back() == ' ')) notes.pop_back();
        // The reader's own lines are shown only when its notes contain a "(" or the document is
        // not well-formed.
        if (notes.find('(') != std::string::npos || !doc.WellFormed()) {
            std::stringstream lines(notes);
            std::string line;
            while (std::getline(lines, line)) s.out() << "  reader: " << EscapeForTerminal(line) << "\n";
        }
        s.out() << missingLines;
    }
    return status;
}

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Uses the real system clock. The overload below takes any IClock, so its waits and ticks can
    // be replaced.
    return RunCli(argv, out, err, CSystemClock::Instance());
}

int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err, IClock& clock) {
    // A parse error is answered before anything else, including --version and --help.
    const ParseResult parsed = ParseArgs(argv);
    if (!parsed.error.empty()) {
        err << "n640ctl: " << parsed.error << "\ntry: n640ctl --help\n";
        return kExitUsage;
    }
    const Args& a = parsed.args;
    // --version wins over everything else, including help and the words given.
    if (a.version) {
        out << "n640ctl " << N640_VERSION << "\n";
        return kExitOk;
    }
    // With no command, the main help goes to out when --help was asked for, with kExitOk.
    // Otherwise it goes to err with kExitUsage.
    if (a.words.empty()) {
        (a.help ? out : err) << MainHelp();
        return a.help ? kExitOk : kExitUsage;
    }
    const CommandRow* command = FindCommand(a.words[0]);
    if (command == nullptr) {
        std::vector<std::string> names;
        for (const CommandRow& c : CommandTable()) names.emplace_back(c.name);
        err << "n640ctl: unknown command \"" << a.words[0] << "\"" << DidYouMean(a.words[0], names)
            << "\ntry: n640ctl --help\n";
        return kExitUsage;
    }
    if (a.help) {
        // Help for a known command is printed without making a session, so it never touches the
        // data directory or the mouse.
        out << command->usage;
        return kExitOk;
    }
    CSession s(a, out, err, clock);
    // --data-dir and --device are accepted by every command. Any other option must be in the
    // command's own option bits, or it is a usage error.
    constexpr unsigned kEveryCommand = kOptDataDir | kOptDevice;
    for (const OptionBit bit : kOptionBits) {
        if ((a.given & bit) != 0 && ((kEveryCommand | command->options) & bit) == 0) {
            return Usage(s, std::string(command->name),
                         std::string(command->name) + " does not take " + OptionName(bit));
        }
    }
    // The word count, the command word included, must lie from minWords to maxWords.
    if (a.words.size() < command->minWords || a.words.size() > command->maxWords) {
        return Usage(s, std::string(command->name), std::string(command->wordsError));
    }
    // A command with sub-commands runs the sub-row its second word names.
    const SubRow* sub = nullptr;
    // Commands with subcommands pick the row whose name equals the second word. An unknown name
    // gets a suggestion and the command's words error.
    if (!command->subs.empty()) {
        std::vector<std::string> names;
        for (const SubRow& r : command->subs) {
            names.emplace_back(r.name);
            if (r.name == a.words[1]) sub = &r;
        }
        if (sub == nullptr) {
            return Usage(s, std::string(command->name), "unknown subcommand \"" + a.words[1] + "\"" +
                                                            DidYouMean(a.words[1], names) + "; " +
                                                            std::string(command->wordsError));
        }
    }
    // --json is checked last, against all the words, so that a subcommand that does not take it is
    // refused too.
    if (a.json && !TakesJson(a.words)) {
        return Usage(s, std::string(command->name),
                     "--json goes only with " + JsonCommandsText());
    }
    // A chosen subcommand runs in place of the command's own handler.
    return sub != nullptr ? sub->run(s) : command->run(s);
}

} // namespace n640::cli
