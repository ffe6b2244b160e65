#pragma once
// AppProfiles.ini: the rules that link programs to profile slots, so the profile follows the
// program in front. A human-readable UTF-8 text file in the data directory, one rule a line:
//
//   program game.exe = 2       an executable's file name, in any case
//   title *Editor* = 3         a window title; * stands for any text, ? for one character (any case)
//   default = 1                the slot when no rule matches (without it the profile stays)
//   follow = off               the driver does not follow the program in front for now (the
//                              tray menu's choice; without the line it does)
//
// Lines starting with ; or # and empty lines are comments. The first matching rule wins, in the
// order of the file. A line that is none of the above is reported with its number and kept as it
// is when the file is written again, as are the comments; only the rules' own lines are written
// in the form above. The slot is 1..5 as the profile buttons count.
//
// The file is read and written whole; a change is a read-modify-write that the caller makes under
// the data directory's lock, and the write replaces the file in one step.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"

namespace n640 {

inline constexpr std::string_view kAppProfilesFileName = "AppProfiles.ini";
// Larger files are refused rather than read in part (writing back a part would lose the rest).
inline constexpr size_t kAppProfilesMaxBytes = 256 * 1024;
// The driver's own executable: its windows never switch the profile.
inline constexpr std::u16string_view kDriverExeName = u"N640Driver.exe";
// A target must stay in front this long before the profile follows it.
inline constexpr uint64_t kAppSwitchDebounceMs = 300;
// Title rules look at no more than this many UTF-16 units of a title (a window reader keeps up to
// 64 KiB of it).
inline constexpr size_t kTitleMatchMaxChars = 64 * 1024;

enum class AppRuleKind { Program, Title };

struct AppRule {
    AppRuleKind kind = AppRuleKind::Program;
    std::u16string pattern;  // the program's file name, or the title pattern
    int slot = 1;            // 1..5
};

// A line of the file that is not understood.
struct AppProfilesBadLine {
    int number = 0;      // 1-based
    std::string text;    // the line as it is in the file (without its line ending)
    std::string reason;  // why it was not understood
};

// Whether pattern matches the whole text: * any run of characters (also none), ? exactly one
// character; letters compare without case. Works on code points in one pass over the text, in
// |text| · (|pattern| / 64 + 1) word operations whatever the pattern (no backtracking).
bool MatchTitlePattern(std::u16string_view pattern, std::u16string_view text);
// Program names compare without case (ASCII, Latin-1, Greek and Cyrillic letters).
bool SameProgramName(std::u16string_view a, std::u16string_view b);
// The file name part of a path given with / or \ separators.
std::u16string ProgramFileName(std::u16string_view path);

// The program in front, as the platform tells it.
struct ForegroundWindow {
    // The names the program goes by: the executable's file name and, on X11, the two WM_CLASS
    // words (Wine puts the .exe name there). A program rule matches any of them.
    std::vector<std::u16string> programs;
    std::u16string title;
    bool desktop = false;  // the desktop, a taskbar or panel, or no window at all
};

// The Windows shell's desktop and taskbar window classes.
bool IsDesktopWindowClass(std::u16string_view windowClass);

// What the Windows watcher learns of the window in front. Asking a window of the driver's own
// process for its title sends that window a message and waits for its thread, which may be busy
// (a box, a file write): the watcher's thread, which also runs the input hooks, would stall and
// the system would drop the hooks. So a window of the own process is named by the driver's file
// name without asking it anything, the desktop and taskbar by their class, and only other
// processes' windows are asked for their program (a path, empty when the system refuses it)
// and title.
struct ForegroundFacts {
    bool any = false;          // there is a window in front
    uint32_t process = 0;      // its process
    uint32_t ownProcess = 0;   // the driver's
    std::u16string windowClass;
};
ForegroundWindow ReadForeground(const ForegroundFacts& facts, const std::function<std::u16string()>& programPath,
                                const std::function<std::u16string()>& title);

class CAppProfiles {
public:
    // Reads the text of the file. Never fails: what is not understood becomes a bad line. A file
    // that starts with a UTF-16 byte-order mark (as a Windows editor may save it) is read as
    // UTF-16 and written back as UTF-8.
    static CAppProfiles Parse(std::string_view bytes);
    // Whether the file was UTF-16 text (Text() is UTF-8 all the same).
    bool WasUtf16() const { return utf16_; }
    // The text of the file: comments and bad lines as they were, rules in their written form, each
    // line's ending and a leading byte-order mark as the file had them (every line ends in one).
    std::string Text() const;

    // The file in the data directory.
    static std::filesystem::path PathIn(const std::filesystem::path& dataDir);
    // What Load found: the port's failure in the one vocabulary, and the file's size.
    struct Loaded {
        PortError error;    // None: read; NotFound: no file (no rules); anything else: not read
        uint64_t size = 0;  // over maxBytes the file is not read in part (error is Other)
        // Whether out holds the rules: read, or no file at all.
        bool Usable() const { return error.kind == Failure::None || error.kind == Failure::NotFound; }
    };
    // Reads the file into out (left empty when it is not read). maxBytes above
    // kAppProfilesMaxBytes only to shrink a file that is over it.
    static Loaded Load(IFiles& files, const std::filesystem::path& file, CAppProfiles& out,
                       size_t maxBytes = kAppProfilesMaxBytes);
    Failure Save(IFiles& files, const std::filesystem::path& file) const;

    std::vector<AppRule> Rules() const;
    std::optional<int> DefaultSlot() const;
    const std::vector<AppProfilesBadLine>& BadLines() const { return bad_; }

    // The slot (1..5) for the program in front: the first rule that matches, else the default;
    // nullopt when neither (the profile stays).
    std::optional<int> Match(const ForegroundWindow& window) const;
    // The first rule that matches the window; null when none does (the default then applies).
    // Valid until the rules change.
    const AppRule* MatchingRule(const ForegroundWindow& window) const;

    // Links a program or title pattern to a slot: an existing rule for the same program or the
    // same pattern (compared as they match) takes the new slot in its place; otherwise the rule
    // is added at the end. False for an empty pattern or a slot outside 1..5.
    bool Link(AppRuleKind kind, std::u16string_view pattern, int slot);
    // Removes the rules for that program or pattern; the number removed.
    int Unlink(AppRuleKind kind, std::u16string_view pattern);
    // Sets (1..5) or, with nullopt, removes the default slot: then every default line goes,
    // also a second one that was reported as a bad line (it would be the default once the first
    // is gone).
    bool SetDefault(std::optional<int> slot);
    // Whether there is anything to follow: a rule or a default.
    bool HasRules() const { return DefaultSlot().has_value() || !Rules().empty(); }
    // The driver's switch "follow the program in front" (on unless the file says off).
    bool Following() const;
    void SetFollowing(bool on);

private:
    struct Line {
        enum class Kind { Verbatim, Rule, Default, Follow } kind = Kind::Verbatim;
        std::string text;  // Verbatim: the line as read
        AppRule rule;      // Rule
        int slot = 0;      // Default; Follow: 1 on, 0 off
        bool crlf = false;  // ended in CR LF (written back so; new lines follow the first line)
        bool secondDefault = false;  // Verbatim: a default line after the first
    };
    static bool SameRule(const AppRule& rule, AppRuleKind kind, std::u16string_view pattern);

    std::vector<Line> lines_;
    std::vector<AppProfilesBadLine> bad_;
    bool bom_ = false;
    bool crlf_ = false;  // the first line ended in CR LF
    bool utf16_ = false;
};

// Decides when the profile follows the program in front. Single-threaded: the owner feeds it the
// foreground changes and asks it, at the time NextDueMs names, whether a switch is due; it runs
// that switch (an apply) and reports its end. Time comes from the caller (the clock port).
//
// - A target must stay the same for kAppSwitchDebounceMs; a new foreground with the same target
//   keeps the waiting time, another target starts it again.
// - The driver's own windows and the desktop or taskbar are ignored (the target stays).
// - A target that is already the active slot is not applied again.
// - While an apply runs only the latest target is kept; it is run after the apply ends.
// - A failed apply is not repeated until the program in front changes.
// - A due switch never runs over another apply, the progress box or a message box: it is asked
//   again kAppSwitchRetryMs later.
// - A switch's end is told in the tray icon's tooltip, never in a box (a box would take the focus
//   from the program in front); its profile is saved only if its slot is still the chosen one (a
//   profile button pressed during the switch has chosen another, not yet applied).
inline constexpr uint64_t kAppSwitchRetryMs = 250;

// What holds a due switch back.
struct AppSwitchHold {
    bool applyRunning = false;   // another apply (the OK button's) runs
    bool progressShown = false;  // the progress box is up
    int openBoxes = 0;           // message boxes open over the window
};

// What the owner does when it asks for the switch.
struct AppSwitchAction {
    enum Kind {
        Nothing,    // nothing waits: sleep until the program in front changes
        WaitUntil,  // ask again at atMs
        Switch,     // select slot and apply it, with no progress box and no focus taken
    } kind = Nothing;
    uint64_t atMs = 0;
    int slot = 0;             // Switch: 1..5
    std::u16string program;   // Switch: the program followed (for the tooltip)
};

// What the owner does when an apply has ended.
struct AppApplyEnd {
    enum Tip { NoTip, Switched, SwitchFailed } tip = NoTip;  // the tray tooltip after a switch
    bool save = false;         // save the active profile
    bool showFailure = false;  // show the failure in a box
    int slot = 0;              // the switch's slot and program, for the tooltip
    std::u16string program;
};

class CAppSwitcher {
public:
    explicit CAppSwitcher(CAppProfiles rules) : rules_(std::move(rules)) {}

    void SetRules(CAppProfiles rules) { rules_ = std::move(rules); }
    const CAppProfiles& Rules() const { return rules_; }
    // Whether the profile follows the program in front: with a rule or a default, and not paused.
    bool Follows() const { return rules_.HasRules() && rules_.Following(); }

    // The program in front changed (ignored while the profile does not follow it).
    void OnForeground(const ForegroundWindow& window, uint64_t nowMs);
    // The slot (1..5) to switch to now, given the active slot (1..5, 0 when unknown); the switch
    // counts as running until ApplyFinished. nullopt when nothing is due.
    std::optional<int> Due(uint64_t nowMs, int activeSlot);
    void ApplyFinished() { applying_.reset(); }

    // The switch that is due now, given what holds it back and the active slot (1..5, 0 when
    // unknown). A Switch counts as running until OnApplyEnded.
    AppSwitchAction Run(uint64_t nowMs, const AppSwitchHold& hold, int activeSlot);
    // An apply ended (a switch's or any other), with the active slot at its end. A switch the
    // owner could not start ends here too, as failed.
    AppApplyEnd OnApplyEnded(bool ok, int activeSlot);

    bool Applying() const { return applying_.has_value(); }
    // When Due should be asked next; nullopt when nothing waits (sleep until the next change).
    std::optional<uint64_t> NextDueMs() const;
    // The window whose target is waiting (for the message of the switch).
    const ForegroundWindow& Waiting() const { return waitingWindow_; }

private:
    CAppProfiles rules_;
    std::optional<int> waiting_;  // the target of the program in front, not yet applied
    uint64_t since_ = 0;          // when it became the target
    ForegroundWindow waitingWindow_;
    std::optional<int> applying_;
    std::u16string applyingProgram_;
};

} // namespace n640
