// Profiles that follow the program in front: `rules`, `link` and `unlink` edit AppProfiles.ini in
// the data directory; `watch` follows the active window of the X11 session and applies the
// linked profile to the mouse.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/Args.h"
#include "cli/AppCommands.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Session.h"
#include "cli/X11ActiveWindow.h"
#include "config/AppProfiles.h"
#include "device/ApplyWorker.h"
#include "functions/HookState.h"
#include "functions/PointerSettings.h"
#include "platform/Text.h"
#include "platform/linux/DirectoryLock.h"

namespace n640::cli {

namespace fs = std::filesystem;

namespace {

int UsageError(CSession& s, const std::string& command, const std::string& message) {
    s.err() << "n640ctl " << command << ": " << message << "\n" << CommandHelp(command);
    return kExitUsage;
}

std::string RuleText(const AppRule& rule) {
    return std::string(rule.kind == AppRuleKind::Program ? "program " : "title ") + Utf8(rule.pattern);
}

void ReportBadLines(CSession& s, const fs::path& file, const CAppProfiles& rules) {
    for (const AppProfilesBadLine& bad : rules.BadLines()) {
        s.err() << file.string() << ":" << bad.number << ": " << bad.reason << " (kept as it is): " << bad.text << "\n";
    }
}

// Reads AppProfiles.ini of the data directory; false after a message.
bool LoadRules(CSession& s, CAppProfiles& rules) {
    const fs::path file = CAppProfiles::PathIn(s.DataDir());
    switch (CAppProfiles::Load(s.files(), file, rules)) {
    case CAppProfiles::LoadResult::Ok:
    case CAppProfiles::LoadResult::Missing: return true;
    case CAppProfiles::LoadResult::TooLarge:
        s.err() << "cannot read " << Quoted(file) << ": larger than " << kAppProfilesMaxBytes / 1024 << " KiB\n";
        return false;
    case CAppProfiles::LoadResult::Failed: break;
    }
    s.err() << "cannot read " << Quoted(file) << ": " << s.files().LastError() << "\n";
    return false;
}

// "program NAME", "title PATTERN" or "default" from the words at index at.
struct RuleWords {
    bool isDefault = false;
    AppRuleKind kind = AppRuleKind::Program;
    std::u16string pattern;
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
    return r;
}

// A read-modify-write of AppProfiles.ini under the data directory's lock.
template <class Change>
int EditRules(CSession& s, Change change) {
    if (!s.EnsureDataDir() || !s.LockDataDir()) return kExitFailure;
    CAppProfiles rules;
    if (!LoadRules(s, rules)) return kExitFailure;
    const int status = change(rules);
    if (status != kExitOk) return status;
    const fs::path file = CAppProfiles::PathIn(s.DataDir());
    const std::string text = rules.Text();
    if (!WriteFile(s, file, text.data(), text.size())) return kExitFailure;
    ReportBadLines(s, file, rules);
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
    if (!what) return UsageError(s, "link", "needs N and program NAME, title PATTERN or default");
    return EditRules(s, [&](CAppProfiles& rules) {
        if (what->isDefault) {
            rules.SetDefault(slot);
            s.out() << "profile " << slot << " is used when no rule matches\n";
            return kExitOk;
        }
        if (!rules.Link(what->kind, what->pattern, slot)) {
            return UsageError(s, "link", "the name or pattern is empty or holds control characters");
        }
        const AppRule shown{what->kind, what->kind == AppRuleKind::Program ? ProgramFileName(what->pattern) : what->pattern,
                            slot};
        s.out() << RuleText(shown) << " -> profile " << slot << "\n";
        return kExitOk;
    });
}

int CmdUnlink(CSession& s) {
    const auto what = ParseRuleWords(s.args().words, 1);
    if (!what) return UsageError(s, "unlink", "needs program NAME, title PATTERN or default");
    return EditRules(s, [&](CAppProfiles& rules) {
        if (what->isDefault) {
            const bool had = rules.DefaultSlot().has_value();
            rules.SetDefault(std::nullopt);
            s.out() << (had ? "no default profile any more\n" : "there was no default profile\n");
            return kExitOk;
        }
        if (rules.Unlink(what->kind, what->pattern) == 0) {
            s.err() << "no rule for " << (what->kind == AppRuleKind::Program ? "program " : "title ")
                    << Utf8(what->pattern) << "\n";
            return kExitFailure;
        }
        s.out() << "unlinked " << (what->kind == AppRuleKind::Program ? "program " : "title ") << Utf8(what->pattern)
                << "\n";
        return kExitOk;
    });
}

// ---- watch ------------------------------------------------------------------------------------

namespace {

class CNoPoster final : public IPoster {
public:
    bool Post(WindowRef, uint32_t, uintptr_t, intptr_t) override { return true; }
};

// With N640_WATCH_TRACE set, the watcher notes on standard error when a foreground change arrived
// and when the first report of a switch went to the mouse (milliseconds of the monotonic clock),
// for the latency benchmark.
class CFirstReportNote final : public IHidEnumerator {
public:
    CFirstReportNote(IHidEnumerator& inner, CSession& s) : inner_(inner), s_(s) {}
    std::vector<std::string> InterfacePaths() override { return inner_.InterfacePaths(); }
    std::optional<HidIds> Attributes(const std::string& path) override { return inner_.Attributes(path); }
    std::optional<std::vector<HidValueCap>> FeatureValueCaps(const std::string& path) override {
        return inner_.FeatureValueCaps(path);
    }
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_.Open(path, access);
        if (!handle) return handle;
        return std::make_unique<Handle>(std::move(handle), *this);
    }
    HidError LastError() const override { return inner_.LastError(); }

private:
    class Handle final : public IHidHandle {
    public:
        Handle(std::unique_ptr<IHidHandle> inner, CFirstReportNote& owner) : inner_(std::move(inner)), owner_(owner) {}
        bool SetFeature(const uint8_t* report, size_t len) override {
            owner_.Note();
            return inner_->SetFeature(report, len);
        }
        bool GetFeature(uint8_t* report, size_t len) override { return inner_->GetFeature(report, len); }
        HidWriteStatus Write(const uint8_t* report, size_t len) override {
            owner_.Note();
            return inner_->Write(report, len);
        }
        bool WaitPendingWrite(uint32_t timeoutMs) override { return inner_->WaitPendingWrite(timeoutMs); }
        std::string LastError() const override { return inner_->LastError(); }

    private:
        std::unique_ptr<IHidHandle> inner_;
        CFirstReportNote& owner_;
    };
    void Note() {
        if (noted_) return;
        noted_ = true;
        s_.err() << "trace " << s_.clock().TickMs() << " first-report\n" << std::flush;
    }

    IHidEnumerator& inner_;
    CSession& s_;
    bool noted_ = false;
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
    std::string text = w.programs.empty() ? std::string("a window") : Utf8(w.programs.front());
    if (!w.title.empty()) text += " \"" + Utf8(w.title) + "\"";
    return text;
}

// One switch, as `select N` and `apply` together do it: under the data directory's lock the slot
// becomes the active one in memory, its profile is applied with the normal apply sequence (without
// the progress pacing before its first report: nobody watches a progress bar), and only when the
// mouse took it are the profile and ConfigInfo.cfg saved. False after a message.
bool Switch(CSession& s, int slot, const ForegroundWindow& window, IPointerSettings& pointer, bool trace) {
    const std::string what = "profile " + std::to_string(slot) + " for " + WindowText(window);
    if (trace) s.err() << "trace " << s.clock().TickMs() << " switch " << slot << "\n" << std::flush;
    CDirectoryLock lock;
    if (lock.Acquire(s.DataDir(), 5000) != CDirectoryLock::Result::Locked) {
        s.err() << "could not switch to " << what << ": the data directory is busy (" << lock.Error() << ")\n";
        return false;
    }
    CProfileStore store(s.DataDir(), s.files(), s.notifier(), s.Language());
    store.LoadSlots();
    if (!store.SelectProfile(slot - 1)) {
        s.err() << "could not switch to " << what << ": its profile file was not read\n";
        return false;
    }
    CMacroLibrary library(s.DataDir(), s.files(), s.notifier(), s.Language(), s.clock());
    if (!library.LoadMacroLibrary()) {
        s.err() << "could not switch to " << what << ": the macro library was not read\n";
        return false;
    }
    IHidEnumerator* hid = s.Hid();
    if (hid == nullptr) return false;
    std::unique_ptr<CFirstReportNote> noted;
    if (trace) noted = std::make_unique<CFirstReportNote>(*hid, s);
    CUSBDriver link(noted ? *noted : *hid, s.clock());
    if (!link.Create() || !link.Open()) {
        s.err() << "could not switch to " << what << ": the mouse was not found\n";
        return false;
    }
    CHookState hook;
    CNoPoster poster;
    const ApplyOutcome outcome =
        RunApply(ApplyData{store.Profile(), store.Assignments(), library}, ApplyPorts{link, hook, pointer, s.clock(), poster},
                 nullptr, ApplyPacing::Automatic);
    link.Close();
    s.SaveSimulated();
    if (outcome.kind != ApplyOutcome::Kind::Succeeded) {
        s.err() << "could not switch to " << what << ": "
                << (outcome.failure ? Utf8(ApplyFailureText(*outcome.failure)) : std::string("the apply was stopped\n"));
        PrintLinkError(s, link);
        return false;
    }
    if (!store.SaveActiveProfile()) {
        s.err() << WriteFailureText(s, store.FailedFile(), store.FailedStatus()) << "\n";
        return false;
    }
    s.out() << "switched to " << what << "\n" << std::flush;
    return true;
}

} // namespace

int CmdWatch(CSession& s) {
    if (!s.EnsureDataDir()) return kExitFailure;
    if (s.Hid() == nullptr) return kExitUsage;
    CX11ActiveWindow x11;
    std::string error;
    if (!x11.Open(error)) {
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

    // Ctrl+C and the service manager's stop end the loop between two switches.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC);

    s.err() << "following the program in front (rules: " << file.string() << "); Ctrl+C stops\n" << std::flush;
    bool changed = true;  // the window in front at the start counts as a change
    for (;;) {
        if (changed) {
            // The rules are read again when the file has changed since.
            const fs::file_time_type now = fs::last_write_time(file, ec);
            if (ec) {
                if (rulesTime != fs::file_time_type()) switcher.SetRules(CAppProfiles());
                rulesTime = fs::file_time_type();
            } else if (now != rulesTime) {
                CAppProfiles fresh;
                if (LoadRules(s, fresh)) {
                    ReportBadLines(s, file, fresh);
                    switcher.SetRules(std::move(fresh));
                }
                rulesTime = now;
            }
            const ForegroundWindow window = x11.Current();
            if (trace) s.err() << "trace " << s.clock().TickMs() << " foreground " << WindowText(window) << "\n" << std::flush;
            switcher.OnForeground(window, s.clock().TickMs());
            changed = false;
        }
        if (const auto slot = switcher.Due(s.clock().TickMs(), ActiveSlot(s))) {
            Switch(s, *slot, switcher.Waiting(), pointer, trace);
            switcher.ApplyFinished();
        }
        changed = x11.TakeChanges();
        if (changed) continue;
        if (!x11.Connected()) {
            s.err() << "n640ctl watch: the X display went away\n";
            return kExitFailure;
        }
        int timeout = -1;  // nothing waits: sleep until the next change
        if (const auto due = switcher.NextDueMs()) {
            const uint64_t now = s.clock().TickMs();
            timeout = *due > now ? static_cast<int>(*due - now) : 0;
        }
        pollfd fds[2] = {{x11.Fd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(fds, signals >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) {
            s.err() << "n640ctl watch: poll failed\n";
            return kExitFailure;
        }
        if (signals >= 0 && (fds[1].revents & POLLIN) != 0) return kExitOk;
    }
}

} // namespace n640::cli
