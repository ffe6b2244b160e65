// Profiles that follow the program in front: `rules`, `link` and `unlink` edit AppProfiles.ini in
// the data directory; `watch` follows the window in front (X11 or Wayland: WindowSource.h) and
// applies the linked profile to the mouse.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/Args.h"
#include "cli/AppCommands.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Suggest.h"
#include "cli/Session.h"
#include "cli/TerminalText.h"
#include "cli/WindowSource.h"
#include "config/AppProfiles.h"
#include "device/ApplyWorker.h"
#include "functions/HookState.h"
#include "functions/PointerSettings.h"
#include "platform/Text.h"
#include "platform/linux/DirectoryLock.h"

namespace n640::cli {

namespace fs = std::filesystem;

namespace {

// One line that names what is wrong, then where the command's help is (as every command does).
int UsageError(CSession& s, const std::string& command, const std::string& message) {
    s.err() << "n640ctl " << command << ": " << message << "\n" << MoreHelp(command);
    return kExitUsage;
}

// The usage error for rule words that ParseRuleWords refused: the word it did not know, when
// that is what is wrong.
std::string RuleWordsError(const std::vector<std::string>& w, size_t at, const char* needs) {
    if (w.size() > at && w[at] != "program" && w[at] != "title" && w[at] != "default") {
        return "unknown rule \"" + w[at] + "\"" + DidYouMean(w[at], {"program", "title", "default"}) + "; " + needs;
    }
    return needs;
}

std::string RuleText(const AppRule& rule) {
    return std::string(rule.kind == AppRuleKind::Program ? "program " : "title ") + EscapeForTerminal(rule.pattern);
}

void ReportBadLines(CSession& s, const fs::path& file, const CAppProfiles& rules) {
    for (const AppProfilesBadLine& bad : rules.BadLines()) {
        s.err() << EscapeForTerminal(file.string()) << ":" << bad.number << ": " << bad.reason
                << " (kept as it is): " << EscapeForTerminal(bad.text) << "\n";
    }
}

// Reads AppProfiles.ini of the data directory; false after a message. maxBytes above the cap
// only for a change that shrinks the file.
bool LoadRules(CSession& s, CAppProfiles& rules, size_t maxBytes = kAppProfilesMaxBytes) {
    const fs::path file = CAppProfiles::PathIn(s.DataDir());
    const CAppProfiles::Loaded loaded = CAppProfiles::Load(s.files(), file, rules, maxBytes);
    if (loaded.Usable()) return true;
    if (loaded.size > maxBytes) {
        s.err() << "cannot read " << Quoted(file) << ": larger than " << maxBytes / 1024
                << " KiB; n640ctl unlink still removes rules from it, or shorten it in a text editor\n";
    } else {
        s.err() << "cannot read " << Quoted(file) << ": " << loaded.error.message << "\n";
    }
    return false;
}

// How large a file unlink still reads to shrink it.
constexpr size_t kShrinkMaxBytes = 64 * kAppProfilesMaxBytes;

// "program NAME", "title PATTERN" or "default" from the words at index at.
struct RuleWords {
    bool isDefault = false;
    AppRuleKind kind = AppRuleKind::Program;
    std::u16string pattern;
    bool utf8 = true;  // the NAME or PATTERN was UTF-8 text
};

std::optional<RuleWords> ParseRuleWords(const std::vector<std::string>& w, size_t at) {
    RuleWords r;
    if (w.size() == at + 1 && w[at] == "default") {
        r.isDefault = true;
        return r;
    }
    if (w.size() != at + 2 || (w[at] != "program" && w[at] != "title")) return std::nullopt;
    r.kind = w[at] == "program" ? AppRuleKind::Program : AppRuleKind::Title;
    r.pattern = Utf8ToUtf16(w[at + 1]);
    r.utf8 = Utf16ToUtf8(r.pattern) == w[at + 1];
    return r;
}

// A read-modify-write of AppProfiles.ini under the data directory's lock. change edits the rules
// and puts what it did into said, which is printed only once the file is written; a change that
// would take the file past the cap is refused. unlink (shrink) also reads a file over the cap.
template <class Change>
int EditRules(CSession& s, const char* command, bool shrink, Change change) {
    if (!s.EnsureDataDir() || !s.LockDataDir()) return kExitFailure;
    CAppProfiles rules;
    if (!LoadRules(s, rules, shrink ? kShrinkMaxBytes : kAppProfilesMaxBytes)) return kExitFailure;
    const fs::path file = CAppProfiles::PathIn(s.DataDir());
    const size_t before = rules.Text().size();
    std::string said;
    const int status = change(rules, said);
    if (status != kExitOk) return status;
    const std::string text = rules.Text();
    if (text.size() > kAppProfilesMaxBytes && text.size() > before) {
        s.err() << "n640ctl " << command << ": " << Quoted(file) << " would grow past " << kAppProfilesMaxBytes / 1024
                << " KiB; remove rules first (n640ctl unlink); the file was left as it was\n";
        return kExitFailure;
    }
    if (rules.WasUtf16()) s.err() << Quoted(file) << " was UTF-16 text: it is written back as UTF-8\n";
    if (!WriteFile(s, file, text.data(), text.size())) return kExitFailure;
    s.out() << said;
    // The lines as the file now holds them.
    ReportBadLines(s, file, CAppProfiles::Parse(text));
    return kExitOk;
}

} // namespace

int CmdRules(CSession& s) {
    if (!s.EnsureDataDir()) return kExitFailure;
    CAppProfiles rules;
    if (!LoadRules(s, rules)) return kExitFailure;
    const auto list = rules.Rules();
    for (size_t i = 0; i < list.size(); ++i) {
        s.out() << RuleText(list[i]) << " -> profile " << list[i].slot << "\n";
    }
    if (const auto slot = rules.DefaultSlot()) {
        s.out() << "default -> profile " << *slot << "\n";
    } else if (list.empty()) {
        s.out() << "no programs are linked to a profile\n";
    }
    if (!rules.Following()) s.out() << "the driver's switching by program is off (follow = off)\n";
    ReportBadLines(s, CAppProfiles::PathIn(s.DataDir()), rules);
    return kExitOk;
}

int CmdLink(CSession& s) {
    const auto& w = s.args().words;
    const int slot = w[1].size() == 1 && w[1][0] >= '1' && w[1][0] <= '5' ? w[1][0] - '0' : 0;
    if (slot == 0) return UsageError(s, "link", "N is 1..5");
    const auto what = ParseRuleWords(w, 2);
    if (!what) return UsageError(s, "link", RuleWordsError(w, 2, "needs N and program NAME, title PATTERN or default"));
    if (!what->utf8) return UsageError(s, "link", "a program name or title pattern must be UTF-8 text");
    return EditRules(s, "link", false, [&](CAppProfiles& rules, std::string& said) {
        if (what->isDefault) {
            rules.SetDefault(slot);
            said = "profile " + std::to_string(slot) + " is used when no rule matches\n";
            return kExitOk;
        }
        if (!rules.Link(what->kind, what->pattern, slot)) {
            return UsageError(s, "link", "the name or pattern is empty or holds control characters");
        }
        const AppRule shown{what->kind, what->kind == AppRuleKind::Program ? ProgramFileName(what->pattern) : what->pattern,
                            slot};
        said = RuleText(shown) + " -> profile " + std::to_string(slot) + "\n";
        return kExitOk;
    });
}

int CmdUnlink(CSession& s) {
    const auto what = ParseRuleWords(s.args().words, 1);
    if (!what) return UsageError(s, "unlink", RuleWordsError(s.args().words, 1, "needs program NAME, title PATTERN or default"));
    if (!what->utf8) return UsageError(s, "unlink", "a program name or title pattern must be UTF-8 text");
    return EditRules(s, "unlink", true, [&](CAppProfiles& rules, std::string& said) {
        if (what->isDefault) {
            const bool had = rules.DefaultSlot().has_value();
            rules.SetDefault(std::nullopt);
            said = had ? "no default profile any more\n" : "there was no default profile\n";
            return kExitOk;
        }
        const char* kind = what->kind == AppRuleKind::Program ? "program " : "title ";
        if (rules.Unlink(what->kind, what->pattern) == 0) {
            s.err() << "no rule for " << kind << EscapeForTerminal(what->pattern) << "\n";
            return kExitFailure;
        }
        said = "unlinked " + std::string(kind) + EscapeForTerminal(what->pattern) + "\n";
        return kExitOk;
    });
}

// ---- watch ------------------------------------------------------------------------------------

namespace {

class CNoPoster final : public IPoster {
public:
    bool Post(WindowRef, uint32_t, uintptr_t, intptr_t) override { return true; }
};

// The active slot (1..5) of ConfigInfo.cfg; 0 when none is.
int ActiveSlot(CSession& s) {
    ConfigInfo table;
    if (CProfileStore::ReadSlotTable(s.files(), CProfileStore::ConfigInfoPathIn(s.DataDir()), table) != Failure::None)
        return 0;
    for (int i = 0; i < kSlotCount; ++i) {
        if (IsSelectedSlot(table.slots[i])) return i + 1;
    }
    return 0;
}

std::string WindowText(const ForegroundWindow& w) {
    std::string text = w.programs.empty() ? std::string("a window") : EscapeForTerminal(w.programs.front());
    if (!w.title.empty()) text += " \"" + EscapeForTerminal(w.title) + "\"";
    return text;
}

enum class SwitchResult {
    Done,         // the mouse holds the profile and it is saved as the active one
    NotSaved,     // the mouse holds the profile, but it could not be saved as the active one
    Failed,       // the mouse may hold anything: the switch did not complete
};

// One switch, as `select N` and `apply` together do it, in a session of its own: under the data
// directory's lock the slot becomes the active one in memory, the mouse is taken (waiting for
// another n640ctl that writes to it, as `apply` does) and its state read afresh, the profile is
// applied with the normal apply sequence (without the progress pacing before its first report:
// nobody watches a progress bar), and only when the mouse took it are the profile and
// ConfigInfo.cfg saved. Every outcome but Done comes after a message.
SwitchResult Switch(CSession& watcher, int slot, const ForegroundWindow& window, const CAppProfiles& rules,
                    IPointerSettings& pointer, bool trace) {
    // The window, then why it leads to this profile: the rule that matched it, or the default.
    const AppRule* rule = rules.MatchingRule(window);
    const std::string what = "profile " + std::to_string(slot) + " for " + WindowText(window) +
                             (rule != nullptr ? ", by the rule " + RuleText(*rule) : ", the default profile (no rule matched)");
    if (trace) watcher.err() << "trace " << watcher.clock().TickMs() << " switch " << slot << "\n" << std::flush;
    CSession s(watcher.args(), watcher.out(), watcher.err(), watcher.clock());
    const auto failed = [&](const std::string& why) {
        s.err() << "could not switch to " << what << ": " << why << "\n" << std::flush;
        return SwitchResult::Failed;
    };
    if (!s.LockDataDir()) return failed("the data directory was not available");
    CProfileStore& store = s.Store();
    if (!store.SelectProfile(slot - 1)) return failed("its profile file was not read");
    CMacroLibrary* library = s.Library();
    if (library == nullptr) return failed("the macro library was not read");
    s.SetWritesMouse();
    bool noted = false;
    if (trace && !s.ObserveReports(nullptr, [&] {
            if (noted) return;
            noted = true;
            s.err() << "trace " << s.clock().TickMs() << " first-report\n" << std::flush;
        }))
        return failed("the mouse was not available");
    CUSBDriver* link = s.OpenMouse();
    if (link == nullptr) return failed("the mouse was not available");
    CHookState hook;
    CNoPoster poster;
    const ApplyOutcome outcome =
        RunApply(ApplyData{store.Profile(), store.Assignments(), *library}, ApplyPorts{*link, hook, pointer, s.clock(), poster},
                 nullptr, ApplyPacing::Automatic);
    link->Close();
    const bool simSaved = s.SaveSimulated();
    if (outcome.kind != ApplyOutcome::Kind::Succeeded) {
        const std::string why = outcome.failure ? ApplyFailureLine(*outcome.failure) : std::string("the apply was stopped\n");
        s.err() << "could not switch to " << what << ": " << why;
        PrintLinkError(s, *link);
        return SwitchResult::Failed;
    }
    if (!simSaved) return failed("the simulated mouse's new state was not saved");
    if (!s.SaveActiveProfile()) {
        s.err() << "switched the mouse to " << what << ", but could not save it as the active profile: "
                << WriteFailureText(s, store.FailedFile(), store.FailedStatus()) << "\n"
                << std::flush;
        return SwitchResult::NotSaved;
    }
    s.out() << "switched to " << what << "\n" << std::flush;
    return SwitchResult::Done;
}

// One watcher per mouse: two would both apply every switch. The lock is a file in the user's
// runtime folder named after the mouse: the simulated mouse's state file, or the real mice (one
// watcher follows them all). Held until the process ends. False after a message.
bool LockWatchedMouse(CSession& s, CDirectoryLock& lock) {
    std::string key = "hidraw";
    const std::string& device = s.args().device;
    if (device == "sim" || device.rfind("sim:", 0) == 0) {
        std::error_code ec;
        const fs::path state = fs::weakly_canonical(fs::absolute(s.SimStateFile(), ec), ec);
        char hex[24];
        std::snprintf(hex, sizeof hex, "sim-%016llx",
                      static_cast<unsigned long long>(std::hash<std::string>{}(state.string())));
        key = hex;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path dir = runtime != nullptr && *runtime == '/' ? fs::path(runtime) : fs::temp_directory_path();
    const fs::path file = dir / ("n640ctl-watch-" + std::to_string(::getuid()) + "-" + key + ".lock");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    switch (lock.AcquireFile(file, 0)) {
    case CDirectoryLock::Result::Locked: return true;
    case CDirectoryLock::Result::Busy:
        s.err() << "n640ctl watch: another n640ctl watch already follows the program in front for this mouse ("
                << EscapeForTerminal(key == "hidraw" ? std::string("--device ") + device : s.SimStateFile().string())
                << "); stop it first (Ctrl+C, or systemctl --user stop n640ctl-watch)\n";
        return false;
    case CDirectoryLock::Result::Failed: break;
    }
    s.err() << "n640ctl watch: cannot lock " << Quoted(file) << ": " << lock.Error() << "\n";
    return false;
}

void SayFollowing(CSession& s, const fs::path& file, const CAppSwitcher& switcher) {
    if (!switcher.Rules().Following()) {
        s.err() << "following the program in front is off (follow = off in " << Quoted(file)
                << "): nothing is switched until that line says follow = on or is removed; the file is read again "
                   "at the next window change\n"
                << std::flush;
    } else if (!switcher.Rules().HasRules()) {
        s.err() << "no rules in " << Quoted(file)
                << " yet: nothing is switched until one is linked (n640ctl link N program NAME)\n"
                << std::flush;
    }
}

} // namespace

int CmdWatch(CSession& s) {
    // Ctrl+C, the service manager's stop and a closed terminal (or a reload) end the loop between
    // two switches: a switch under way is finished first. Blocked before anything is set up, so a
    // stop while the desktop is asked (a KWin script loaded) still takes the way out that undoes it.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC);

    if (!s.EnsureDataDir()) return kExitFailure;
    // The device is checked at the start; each switch takes the mouse in a session of its own.
    if (s.Hid() == nullptr) return s.HidStatus();
    CDirectoryLock watching;
    if (!LockWatchedMouse(s, watching)) return kExitFailure;
    std::string error;
    const std::unique_ptr<IWindowSource> windows = OpenWindowSource(error);
    if (!windows) {
        s.err() << "n640ctl watch: " << error << "\n";
        return kExitFailure;
    }
    const fs::path file = CAppProfiles::PathIn(s.DataDir());
    CAppProfiles rules;
    if (!LoadRules(s, rules)) return kExitFailure;
    ReportBadLines(s, file, rules);
    std::error_code ec;
    fs::file_time_type rulesTime = fs::last_write_time(file, ec);
    CAppSwitcher switcher(std::move(rules));
    CSystemPointerSettings pointer(nullptr, &s.err());  // notes once that these are Windows settings
    const bool trace = std::getenv("N640_WATCH_TRACE") != nullptr;


    s.err() << "following the program in front (rules: " << EscapeForTerminal(file.string()) << "); Ctrl+C stops\n";
    SayFollowing(s, file, switcher);
    s.err() << std::flush;
    // The slot this watcher last wrote to the mouse (0: none yet, or the last switch failed). It
    // counts as the mouse's only while ConfigInfo.cfg still names it: a failed save leaves the
    // mouse on another slot than the file, and another n640ctl may have selected one meanwhile.
    int written = 0;
    bool changed = true;  // the window in front at the start counts as a change
    for (;;) {
        if (changed) {
            // The rules are read again when the file has changed since.
            const fs::file_time_type now = fs::last_write_time(file, ec);
            if (ec) {
                if (rulesTime != fs::file_time_type()) {
                    switcher.SetRules(CAppProfiles());
                    SayFollowing(s, file, switcher);
                }
                rulesTime = fs::file_time_type();
            } else if (now != rulesTime) {
                CAppProfiles fresh;
                if (LoadRules(s, fresh)) {
                    ReportBadLines(s, file, fresh);
                    const bool wasFollowing = switcher.Rules().Following();
                    switcher.SetRules(std::move(fresh));
                    if (!switcher.Rules().Following() || wasFollowing != switcher.Rules().Following())
                        SayFollowing(s, file, switcher);
                    if (!wasFollowing && switcher.Rules().Following())
                        s.err() << "following the program in front again (follow = on)\n" << std::flush;
                }
                rulesTime = now;
            }
            const ForegroundWindow window = windows->Current();
            if (trace) s.err() << "trace " << s.clock().TickMs() << " foreground " << WindowText(window) << "\n" << std::flush;
            switcher.OnForeground(window, s.clock().TickMs());
            changed = false;
        }
        const int known = written != 0 && ActiveSlot(s) == written ? written : 0;
        if (const auto slot = switcher.Due(s.clock().TickMs(), known)) {
            const SwitchResult result = Switch(s, *slot, switcher.Waiting(), switcher.Rules(), pointer, trace);
            written = result == SwitchResult::Failed ? 0 : *slot;
            switcher.ApplyFinished();
        }
        changed = windows->TakeChanges();
        if (changed) continue;
        if (!windows->Connected()) {
            s.err() << "n640ctl watch: " << windows->Name() << " went away\n";
            return kExitFailure;
        }
        int timeout = -1;  // nothing waits: sleep until the next change
        if (const auto due = switcher.NextDueMs()) {
            const uint64_t now = s.clock().TickMs();
            timeout = *due > now ? static_cast<int>(*due - now) : 0;
        }
        pollfd fds[2] = {{windows->Fd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(fds, signals >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) {
            s.err() << "n640ctl watch: poll failed\n";
            return kExitFailure;
        }
        if (signals >= 0 && (fds[1].revents & POLLIN) != 0) return kExitOk;
    }
}

} // namespace n640::cli
