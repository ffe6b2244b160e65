/*
 * Builds the session behind one n640ctl command. It prepares the data directory, seeding or
 * completing it from the installed default files, and loads the language table, the profile store
 * and the macro library only when first asked. It picks the HID enumerator named by --device and
 * stacks forwarding wrappers on it: a node filter, notes on opened nodes, fault injection for the
 * simulated mouse, and report observers. One CUSBDriver link sits on top. Locks on folders, the
 * mouse node or the simulated state file are kept in members once taken, so a concurrent n640ctl
 * waits or reports that the target is busy.
 */
#include "cli/Session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "cli/Help.h"
#include "cli/ProfileText.h"
#include "cli/TerminalText.h"
#include "config/Seeding.h"
#include "config/ProfileStore.h"
#include "device/HidWrappers.h"
#include "device/ReportSet.h"
#include "device/linux/Hidraw.h"
#include "i18n/UiLanguage.h"
#include "platform/Directories.h"
#include "platform/Text.h"

namespace n640::cli {

namespace fs = std::filesystem;

// Converts UTF-16 texts from the shared code, such as box texts and seed failure reasons, for the
// byte streams out_ and err_.
std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

namespace {

// A box's text as lines on standard error: its own line breaks kept, everything else escaped
// (a file name in it may hold anything).
void PrintBoxText(std::ostream& err, std::u16string_view text) {
    // Splits at each \n and drops one trailing \r, so "a\r\nb" prints as the two lines "a" and
    // "b". A text that ends in \n prints a final empty line.
    for (;;) {
        const size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        err << EscapeForTerminal(line) << "\n";
        if (end == std::u16string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

} // namespace

// A muted notifier neither prints nor counts. count_ lets a caller tell whether a failure was
// already shown as a box: Library compares Count() before and after a load. The answer is always
// kInfoOk, so the caller goes on as if OK were pressed.
int CCliNotifier::ShowInfo(std::u16string_view text, InfoButtons, bool) {
    if (muted_) return kInfoOk;
    ++count_;
    PrintBoxText(err_, text);
    return kInfoOk;
}

// Counted and muted exactly as ShowInfo is, so both kinds of box take part in the same
// before-and-after comparison.
void CCliNotifier::ShowSystemInfo(std::u16string_view text, WindowRef) {
    if (muted_) return;
    ++count_;
    PrintBoxText(err_, text);
}

namespace {

// One hidraw node only: the enumerator shows nothing else.
class COneNodeEnumerator final : public CForwardingEnumerator {
public:
    explicit COneNodeEnumerator(std::string node)
        : CForwardingEnumerator(std::make_unique<CHidrawEnumerator>()), node_(std::move(node)) {}
    // Keeps the node only when the hidraw enumerator lists it. A node that is not listed but
    // exists is still offered, so it gets probed and OpenMouse can say through NodeText what it
    // is. A path that does not exist yields no interfaces.
    std::vector<std::string> InterfacePaths() override {
        for (const auto& p : inner_->InterfacePaths()) {
            if (p == node_) return {p};
        }
        std::error_code ec;
        return fs::exists(node_, ec) ? std::vector<std::string>{node_} : std::vector<std::string>{};
    }

private:
    std::string node_;
};

// Unplugs the simulated mouse after a number of reports, to try the handling of a mouse that
// goes away in the middle of an apply.
class CUnplugAfter final : public CForwardingEnumerator {
public:
    // left_ starts at the number of reports given and counts down. Once it reaches zero it stays
    // there, so the mouse is unplugged exactly once.
    CUnplugAfter(std::unique_ptr<IHidEnumerator> inner, CSimulatedMouse& mouse, long long reports)
        : CForwardingEnumerator(std::move(inner)), mouse_(mouse), left_(reports) {}
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        if (!handle) return handle;
        // Count goes in the first callback place, which is where CReportObserver passes its
        // before-report callback. The count is therefore taken as each report starts.
        return std::make_unique<CReportCallbacks>(std::move(handle), [this] { Count(); }, nullptr);
    }

private:
    void Count() {
        if (left_ > 0 && --left_ == 0) mouse_.SetPlugged(false);
    }

    CSimulatedMouse& mouse_;
    long long left_;
};

// A slow mouse: every report takes a while longer, to try what happens between two reports.
class CSlowReports final : public CForwardingEnumerator {
public:
    CSlowReports(std::unique_ptr<IHidEnumerator> inner, IClock& clock, uint32_t ms)
        : CForwardingEnumerator(std::move(inner)), clock_(clock), ms_(ms) {}
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        if (!handle) return handle;
        // Each report through a handle opened here first sleeps ms_ on the session's clock. This
        // widens the gap in which another process can act between two reports.
        return std::make_unique<CReportCallbacks>(std::move(handle), [this] { clock_.Sleep(ms_); }, nullptr);
    }

private:
    IClock& clock_;
    uint32_t ms_;
};

// Notes the interface the link opened for writing, so that the mouse can be locked, and why the
// interfaces that could not be looked at could not, for the message when no mouse is found.
class CNoteOpened final : public CForwardingEnumerator {
public:
    using CForwardingEnumerator::CForwardingEnumerator;
    // Attributes and FeatureValueCaps record the inner enumerator's LastError whenever they return
    // nothing. The list is kept in order of failure and feeds ProbeFailureText when no mouse is
    // found.
    std::optional<HidIds> Attributes(const std::string& path) override {
        return Noted(inner_->Attributes(path));
    }
    std::optional<std::vector<HidValueCap>> FeatureValueCaps(const std::string& path) override {
        return Noted(inner_->FeatureValueCaps(path));
    }
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        // Only opens for writing are noted, and a later one replaces an earlier one. OpenMouse
        // locks this node.
        if (handle && access == HidAccess::Write) opened = path;
        return handle;
    }
    // The session keeps raw pointers to opened and failures (openedNode_, probeFailures_). They
    // stay valid after ObserveReports wraps hid_, because wrapping moves ownership of this object
    // without destroying it.
    std::string opened;
    std::vector<PortError> failures;

private:
    template <typename T>
    std::optional<T> Noted(std::optional<T> answer) {
        if (!answer) failures.push_back(inner_->LastError());
        return answer;
    }
};

// Appended wherever access to a node was denied, both when opening the link fails and in
// ProbeFailureText.
const char* const kUdevRuleHint =
    "Install the udev rule and plug the mouse in again:\n"
    "  sudo install -m 644 cli/70-n640.rules /etc/udev/rules.d/ && sudo udevadm control --reload\n";

// Calls back after every report sent through the handles it opens.
class CReportObserver final : public CForwardingEnumerator {
public:
    CReportObserver(std::unique_ptr<IHidEnumerator> inner, std::function<void()> onReport,
                    std::function<void()> beforeReport)
        : CForwardingEnumerator(std::move(inner)), onReport_(std::move(onReport)), beforeReport_(std::move(beforeReport)) {}
    // Every handle opened through this wrapper calls beforeReport_ as a report starts and
    // onReport_ after it. Failed opens are passed on unchanged.
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        if (!handle) return handle;
        return std::make_unique<CReportCallbacks>(std::move(handle), beforeReport_, onReport_);
    }

private:
    std::function<void()> onReport_;
    std::function<void()> beforeReport_;
};

// How long a second writer waits for the mouse before it gives up: an apply takes seconds, so a
// command that waits for all of it would seem to hang.
constexpr int kMouseWaitMs = 2000;

} // namespace

// A missing state file is accepted, because LockSimState creates it from factory memory and a
// reader starts from factory memory. A regular file is accepted too. Anything else, such as a
// folder, is refused before any state is read or written.
bool CSession::UsableSimState(const fs::path& state) {
    std::error_code ec;
    const fs::file_status status = fs::status(state, ec);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) return true;
    err_ << "the simulated mouse's state file " << state.string() << " is not a regular file\n";
    return false;
}

// mouseLock_ is shared with LockMouseNode, so a session holds at most one mouse lock and later
// calls return at once.
bool CSession::LockSimState(const fs::path& state) {
    if (mouseLock_) return true;
    std::error_code ec;
    if (!fs::exists(state, ec)) {
        // A missing state file is the factory memory: written whole beside it, then linked into
        // place unless another n640ctl made it first (its file is not replaced).
        const fs::path temp = TemporaryFileFor(state);
        // The factory state is written to a temporary file first, so no other n640ctl ever reads a
        // half-written state file.
        if (!CSimulatedMouse().SaveFile(temp.string())) {
            err_ << SimStateWriteFailure(state) << "\n";
            return false;
        }
        // A hard link fails with file_exists when another run created the state first. That is
        // accepted, and the other run's file is kept rather than replaced.
        fs::create_hard_link(temp, state, ec);
        const std::error_code linked = ec;
        // The temporary file goes in every case. ec is reused for the removal, so the link's
        // result was saved in linked first.
        fs::remove(temp, ec);
        if (linked && linked != std::errc::file_exists) {
            err_ << "cannot write the simulated mouse's state file " << state.string() << ": " << linked.message()
                 << "\n";
            return false;
        }
    }
    auto lock = std::make_unique<CDirectoryLock>();
    // AcquireFile waits up to kMouseWaitMs (2000 ms). Busy means another writer still held the
    // file when that time ran out.
    switch (lock->AcquireFile(state, kMouseWaitMs)) {
    case CDirectoryLock::Result::Locked:
        mouseLock_ = std::move(lock);
        return true;
    case CDirectoryLock::Result::Busy:
        err_ << "the simulated mouse in " << state.string() << " is busy: another n640ctl is writing to it; try again\n";
        return false;
    case CDirectoryLock::Result::Failed:
        break;
    }
    err_ << "cannot lock the simulated mouse's state file " << state.string() << ": " << lock->Error() << "\n";
    return false;
}

bool CSession::LockMouseNode(const std::string& node) {
    // The same two-second wait as for the simulated state, taken on the hidraw node that the link
    // opened for writing.
    if (mouseLock_) return true;
    auto lock = std::make_unique<CDirectoryLock>();
    switch (lock->AcquireFile(node, kMouseWaitMs)) {
    case CDirectoryLock::Result::Locked:
        mouseLock_ = std::move(lock);
        return true;
    case CDirectoryLock::Result::Busy:
        err_ << "the mouse " << node << " is busy: another n640ctl is using it; try again\n";
        return false;
    case CDirectoryLock::Result::Failed:
        break;
    }
    err_ << "cannot lock the mouse " << node << ": " << lock->Error() << "\n";
    return false;
}

bool CSession::ObserveReports(std::function<void()> onReport, std::function<void()> beforeReport) {
    // Refused once the link exists, because the link already holds a reference to the unwrapped
    // enumerator and its reports would bypass the observer. Also refused when --device names no
    // usable enumerator.
    if (link_ || Hid() == nullptr) return false;
    hid_ = std::make_unique<CReportObserver>(std::move(hid_), std::move(onReport), std::move(beforeReport));
    return true;
}

bool CSession::ApplySimFaults() {
    // Only reached for a simulated device. An empty variable counts as unset. An unknown command
    // name stops the session rather than running without the fault.
    if (const char* fail = std::getenv("N640_SIM_FAIL"); fail != nullptr && *fail != '\0') {
        const std::optional<uint8_t> code = ParseSimFault(std::string_view(fail));
        if (!code) {
            err_ << "N640_SIM_FAIL names no command (" << SimFaultNameList() << ")\n";
            return false;
        }
        sim_->FailCommand(*code);
    }
    if (const char* after = std::getenv("N640_SIM_UNPLUG_AFTER"); after != nullptr && *after != '\0') {
        // Accepts 1..1000000000. A text that does not parse leaves 0, which the check below
        // reports. slowMs_ is handled the same way with 1..10000.
        const auto reports = ParseNumber(after, 1, 1000000000);
        unplugAfter_ = reports ? *reports : 0;
        if (unplugAfter_ <= 0) {
            err_ << "N640_SIM_UNPLUG_AFTER=" << after << " is not a number of reports (a whole number from 1)\n";
            return false;
        }
    }
    if (const char* slow = std::getenv("N640_SIM_SLOW_MS"); slow != nullptr && *slow != '\0') {
        const auto ms = ParseNumber(slow, 1, 10000);
        slowMs_ = ms ? *ms : 0;
        if (slowMs_ <= 0) {
            err_ << "N640_SIM_SLOW_MS=" << slow << " is not a number of milliseconds (1..10000)\n";
            return false;
        }
    }
    return true;
}

CSession::CSession(const Args& args, std::ostream& out, std::ostream& err, IClock& clock)
    : args_(args), out_(out), err_(err), clock_(clock), notifier_(err) {
    // Only "sc" selects Chinese. Any other value, or no --lang at all, gives English.
    SetUiChinese(args_.lang && *args_.lang == "sc");
    // An empty default, when no data folder can be derived, is reported later by EnsureDataDir.
    dataDir_ = args_.dataDir ? fs::path(*args_.dataDir) : DefaultDataDir();
}

CSession::~CSession() = default;

std::optional<fs::path> CSession::InstallDir() const {
    std::vector<fs::path> candidates;
    // Candidates are tried in order: N640_INSTALL_DIR, then ../dist and ../share/zentu-n640 beside
    // the executable. The first one holding the slot table file wins.
    if (const char* env = std::getenv("N640_INSTALL_DIR"); env != nullptr && *env != '\0') candidates.emplace_back(env);
    const fs::path exe = ExecutableDir();
    candidates.push_back(exe / ".." / "dist");
    candidates.push_back(exe / ".." / "share" / "zentu-n640");
    for (const auto& dir : candidates) {
        std::error_code ec;
        // weakly_canonical resolves the ".." parts, so later messages and copies use a plain path.
        if (fs::exists(CProfileStore::ConfigInfoPathIn(dir), ec)) return fs::weakly_canonical(dir, ec);
    }
    return std::nullopt;
}

namespace {

// A staging folder is named with this prefix followed by the decimal pid of the run that made it.
constexpr std::string_view kStagingPrefix = ".n640-seed-";

// Staging folders left by an n640ctl that was killed while it seeded: removed once their process
// is gone.
void RemoveLeftStaging(const fs::path& parent) {
    std::error_code ec;
    // An error opening or stepping through the parent ends the scan quietly, because leftover
    // folders only waste space.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kStagingPrefix, 0) != 0) continue;
        const std::string digits = name.substr(kStagingPrefix.size());
        // Names whose tail is not a number in 1..0x7FFFFFFF are skipped. This run's own folder is
        // skipped as well.
        const auto pid = ParseNumber(digits, 1, 0x7FFFFFFF);
        if (!pid || *pid == static_cast<long long>(::getpid())) continue;
        // kill with signal 0 only tests for the process. Only ESRCH, meaning no such process, lets
        // the folder go; EPERM means a live process of another user. For example ".n640-seed-4242"
        // is removed once pid 4242 has exited.
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
            std::error_code removed;
            fs::remove_all(it->path(), removed);
        }
    }
}

// Joins the paths relative to dir with forward slashes: under /d, the files /d/a/b and /d/c give
// "a/b, c".
std::string FileList(const std::vector<fs::path>& files, const fs::path& dir) {
    std::string text;
    for (const fs::path& f : files) {
        if (!text.empty()) text += ", ";
        text += f.lexically_relative(dir).generic_string();
    }
    return text;
}

} // namespace

bool CSession::EnsureDataDir() {
    // dataDirReady_ caches success, so the checks, the seeding and the lock run at most once per
    // session.
    if (dataDirReady_) return true;
    if (dataDir_.empty()) {
        err_ << "no data directory: set HOME or XDG_DATA_HOME, or pass --data-dir DIR\n";
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow a link, so a link to a folder is seen as a link. Any error
    // other than not_found stops here.
    const fs::file_status entry = fs::symlink_status(dataDir_, ec);
    if (ec && entry.type() != fs::file_type::not_found) {
        err_ << "cannot use the data directory " << dataDir_.string() << ": " << ec.message() << "\n";
        return false;
    }
    const bool existed = entry.type() != fs::file_type::not_found;
    if (existed && !fs::is_directory(dataDir_, ec)) {
        err_ << "the data directory " << dataDir_.string() << " is not a directory\n";
        return false;
    }
    // A folder whose emptiness cannot be read counts as not empty, so it is never replaced.
    const bool empty = existed && fs::is_empty(dataDir_, ec) && !ec;
    const auto install = InstallDir();
    // Without the installed defaults, only an existing folder that already holds files can be
    // used.
    if (!install) {
        if (existed && !empty) {
            dataDirReady_ = true;  // the user's files, and no defaults to complete them with
            return true;
        }
        err_ << "cannot create " << dataDir_.string()
             << ": the default data files were not found (set N640_INSTALL_DIR to the folder that holds them)\n";
        return false;
    }

    // The absolute name, so that the staging folder goes beside it even for "x" or ".".
    fs::path target = fs::absolute(dataDir_, ec).lexically_normal();
    // A path that ends in a separator has an empty filename, so its parent is the folder itself.
    // Without this, the staging folder would land inside the target.
    if (target.filename().empty()) target = target.parent_path();
    // The pid in the name lets RemoveLeftStaging in a later run tell whether the folder's maker is
    // still alive.
    const fs::path staging = target.parent_path() / (std::string(kStagingPrefix) + std::to_string(::getpid()));
    // A missing folder, or an empty one (not a link to one, nor the working folder), is seeded
    // whole: no other n640ctl ever sees it half made, and a kill leaves it as it was.
    const bool replaceable = !existed || (empty && entry.type() == fs::file_type::directory &&
                                           !fs::equivalent(target, fs::current_path(ec), ec));
    // replaceable holds for a missing folder, or for an empty real folder that is not the working
    // directory. Such a folder can be swapped in whole.
    if (replaceable) {
        // The parent must exist so that the staging folder can sit beside the target.
        const Failure created = files().CreateDirectories(target.parent_path());
        if (created != Failure::None) {
            err_ << "cannot create the data directory " << dataDir_.string() << ": " << files().LastError().message << "\n";
            return false;
        }
        // Clears stale staging left by killed runs before this run stages its own.
        RemoveLeftStaging(target.parent_path());
        // SeedDataDirWhole fills the staging folder and then puts it in place as the target.
        // failed lists each file that could not be written; placed says whether this run's copy
        // became the data directory.
        const WholeSeed seed = SeedDataDirWhole(files(), *install, target, staging);
        if (!seed.report.failed.empty()) {
            err_ << "cannot create the data directory " << dataDir_.string() << " with the default files:\n";
            for (const SeedFailure& f : seed.report.failed) {
                // Failed files are named under the path as the user wrote it, not under the
                // absolute target.
                err_ << "  cannot write " << Quoted(dataDir_ / f.file.lexically_relative(target)) << ": "
                     << (f.reason.empty() ? std::string("the copy failed") : Utf8(f.reason)) << "\n";
            }
            return false;
        }
        if (seed.placed) {
            err_ << (existed ? "filled the empty data directory " : "created the data directory ") << dataDir_.string()
                 << " with the default files\n";
            dataDirReady_ = true;
            return true;
        }
        // Another n640ctl put its own in place meanwhile (or the folder could not be replaced):
        // it is completed below when it lacks anything.
    }
    // A quick check without the lock. After the lock is taken it is made again, because another
    // run may have completed the folder while this one waited.
    if (MissingDefaultFiles(files(), *install, dataDir_).empty()) {
        dataDirReady_ = true;
        return true;
    }
    // A folder that lacks default files (a run killed by an older n640ctl, or files the user
    // removed) is completed under its lock; another n640ctl completing it is waited for.
    if (!LockDataDir()) return false;
    if (MissingDefaultFiles(files(), *install, dataDir_).empty()) {
        dataDirReady_ = true;
        return true;
    }
    // Only the missing files are copied, through the same staging folder. report.copied lists what
    // was added, for the message below.
    const SeedReport report = CompleteDataDir(files(), *install, dataDir_, staging);
    if (!report.failed.empty()) {
        err_ << "cannot complete the data directory " << dataDir_.string() << " with the default files:\n";
        for (const SeedFailure& f : report.failed) {
            err_ << "  cannot write " << Quoted(f.file) << ": "
                 << (f.reason.empty() ? std::string("the copy failed") : Utf8(f.reason)) << "\n";
        }
        return false;
    }
    // A folder that was empty but could not be replaced whole, such as a link to an empty folder
    // or the working directory, ends here. It is reported as filled rather than completed.
    if (empty) {
        err_ << "filled the empty data directory " << dataDir_.string() << " with the default files\n";
    } else {
        err_ << "completed the data directory " << dataDir_.string()
             << " with the default files it lacked: " << FileList(report.copied, dataDir_) << "\n";
    }
    dataDirReady_ = true;
    return true;
}

bool CSession::LockFolder(const fs::path& dir) {
    std::error_code ec;
    // A folder already locked is not locked again. equivalent catches different spellings of the
    // same folder; it is false when either path is missing.
    for (const fs::path& held : lockedFolders_) {
        if (held == dir || fs::equivalent(held, dir, ec)) return true;
    }
    // Long enough for another command's apply to finish.
    constexpr int kLockWaitMs = 5000;
    auto lock = std::make_unique<CDirectoryLock>();
    // The lock lives in locks_ until the session ends, so every later write of this command runs
    // under it.
    switch (lock->Acquire(dir, kLockWaitMs)) {
    case CDirectoryLock::Result::Locked:
        locks_.push_back(std::move(lock));
        lockedFolders_.push_back(dir);
        return true;
    case CDirectoryLock::Result::Busy:
        // The comparison is with dataDir_ as written, so another spelling of the data directory is
        // called "the folder".
        err_ << (dir == dataDir_ ? "the data directory " : "the folder ") << dir.string()
             << " is busy: another n640ctl is changing it; try again\n";
        return false;
    case CDirectoryLock::Result::Failed:
        break;
    }
    err_ << "cannot lock " << dir.string() << ": " << lock->Error() << "\n";
    return false;
}

void CSession::LoadLanguage() {
    if (languageLoaded_) return;
    // Set before the lookup, so a missing install folder or language file is tried only once.
    // Lookups then go on without a loaded file.
    languageLoaded_ = true;
    const auto install = InstallDir();
    if (!install) return;
    const fs::path file = *install / "Language" / (UiChinese() ? "sc.xml" : "en.xml");
    std::error_code ec;
    // The file is chosen by the language SetUiChinese set in the constructor: sc.xml or en.xml in
    // the install's Language folder.
    if (fs::exists(file, ec)) LanguageTable().LoadLanguageFile(PathText(file));
}

TextLookup CSession::Language() {
    LoadLanguage();
    // The returned lookup goes through the global LangText, loaded above, so it holds no reference
    // to the session.
    return [](std::string_view key) { return LangText(key); };
}

CProfileStore& CSession::Store() {
    if (!store_) {
        // Built once per session. The read-only flag is taken as readOnly_ stands at the first
        // call, and the slots are loaded at once.
        store_ = std::make_unique<CProfileStore>(dataDir_, files(), notifier_, Language());
        store_->SetReadOnly(readOnly_);
        store_->LoadSlots();
    }
    return *store_;
}

bool CSession::SaveActiveProfile() {
    CProfileStore& store = Store();
    // Muted so that the store's boxes do not print while it saves. Any failure is then for the
    // caller to report from the returned value.
    notifier_.Mute(true);
    const bool saved = store.SaveActiveProfile();
    notifier_.Mute(false);
    return saved;
}

CMacroLibrary* CSession::Library() {
    // The data directory's own library: the folder is made ready first, as for every command.
    if (!args_.macros && !EnsureDataDir()) return nullptr;
    // --macros names the Macro.cfg file itself, so its folder becomes the library's folder.
    // Without --macros the data directory is used, and it was made ready just above.
    if (!library_) {
        const fs::path dir = args_.macros ? fs::path(*args_.macros).parent_path() : dataDir_;
        library_ = std::make_unique<CMacroLibrary>(dir, files(), notifier_, Language(), clock());
    }
    if (!libraryLoaded_) {
        // The name is checked before every load attempt. A failed load leaves libraryLoaded_
        // false, so a later call tries again.
        if (args_.macros && fs::path(*args_.macros).filename() != "Macro.cfg") {
            err_ << "--macros must name a file called Macro.cfg\n";
            return nullptr;
        }
        // The generic "cannot read" line is printed only when the load showed no box of its own,
        // so a failure is never reported twice.
        const int reported = notifier_.Count();
        if (!library_->LoadMacroLibrary()) {
            if (notifier_.Count() == reported) {
                err_ << "cannot read " << Quoted(library_->FilePath()) << ": " << files().LastError().message << "\n";
            }
            return nullptr;
        }
        libraryLoaded_ = true;
    }
    return library_.get();
}

bool CSession::DefaultSimState() const {
    const std::string& d = args_.device;
    // "sim" and "sim:" use the default file in the data directory. "sim:" followed by at least one
    // character names a file of its own: "sim:/tmp/m.bin" uses /tmp/m.bin.
    return d.size() <= 4 || d.rfind("sim:", 0) != 0;
}

fs::path CSession::SimStateFile() const {
    if (!DefaultSimState()) return fs::path(args_.device.substr(4));
    return dataDir_ / "SimulatedMouse.bin";
}

IHidEnumerator* CSession::Hid() {
    // Built once. hidStatus_ tells the caller which exit status a null result stands for: failure
    // for a simulated-mouse problem, usage for an unknown --device, ok on success.
    if (hid_) return hid_.get();
    const std::string& d = args_.device;
    if (d == "sim" || d.rfind("sim:", 0) == 0) {
        hidStatus_ = kExitFailure;
        const fs::path state = SimStateFile();
        if (!UsableSimState(state)) return nullptr;
        // The default state file lives in the data directory, which a writer needs.
        if (writesMouse_ && DefaultSimState() && !EnsureDataDir()) return nullptr;
        // A writer reads the state only once it holds the mouse, so it goes on from the last
        // writer's state.
        sim_ = std::make_unique<CSimulatedMouse>();
        // The order of steps matters. The state file's type is checked, the data directory is made
        // ready when a writer uses the default file, faults are applied, and the lock is taken.
        // Only then is the state read, so a writer continues from the last writer's saved state.
        if (!ApplySimFaults() || (writesMouse_ && !LockSimState(state))) return nullptr;
        std::error_code ec;
        // A damaged state is reported and the fresh CSimulatedMouse keeps its factory memory.
        if (fs::exists(state, ec) && !sim_->LoadFile(state.string())) {
            err_ << "the simulated mouse's state file " << state.string() << " is damaged; starting from factory memory\n";
        }
        hid_ = std::make_unique<CSimHidEnumerator>(*sim_);
        // The wrappers stack with the last one outermost. With both set, each report first sleeps
        // and then counts toward the unplug.
        if (unplugAfter_ > 0) hid_ = std::make_unique<CUnplugAfter>(std::move(hid_), *sim_, unplugAfter_);
        if (slowMs_ > 0) hid_ = std::make_unique<CSlowReports>(std::move(hid_), clock_, static_cast<uint32_t>(slowMs_));
    } else if (d == "auto") {
        // Every hidraw node is probed, and the note keeper records what was opened and why probes
        // failed.
        auto noted = std::make_unique<CNoteOpened>(std::make_unique<CHidrawEnumerator>());
        openedNode_ = &noted->opened;
        probeFailures_ = &noted->failures;
        hid_ = std::move(noted);
    } else if (d.rfind("/dev/", 0) == 0) {
        // Only the named node is offered. Its opened node and probe failures are noted as for
        // auto.
        auto noted = std::make_unique<CNoteOpened>(std::make_unique<COneNodeEnumerator>(d));
        openedNode_ = &noted->opened;
        probeFailures_ = &noted->failures;
        hid_ = std::move(noted);
    } else {
        hidStatus_ = kExitUsage;
        err_ << "unknown device \"" << d << "\" (auto, sim[:STATEFILE] or /dev/hidrawN)\n";
        return nullptr;
    }
    hidStatus_ = kExitOk;
    return hid_.get();
}

// What the node given by --device is, when it is not the mouse's interface with the vendor feature.
std::string CSession::NodeText(const std::string& node) {
    // Uses hid_ directly, so it is only called after Hid() succeeded. The checks run in order: the
    // node exists, its attributes can be read, its ids are the mouse's, and otherwise it is a
    // mouse interface without the vendor feature.
    std::error_code ec;
    if (!fs::exists(node, ec)) return node + " does not exist (n640ctl devices lists the mouse's nodes)";
    const auto ids = hid_->Attributes(node);
    if (!ids) return node + " is not a HID device that can be read";  // the probe's reason follows
    if (!IsMouseIds(*ids)) {
        return node + " is another HID device (" + IdsText(*ids) + "), not the mouse (" + IdsText(kMouseIds) + ")";
    }
    return node + " is one of the mouse's interfaces, but not the one with the vendor feature "
                  "(n640ctl devices names that one)";
}

CUSBDriver* CSession::OpenMouse() {
    // A link that failed or was closed is not retried within the session; later calls return null.
    if (link_) return link_->IsOpen() ? link_.get() : nullptr;
    const std::string& d = args_.device;
    if (Hid() == nullptr) return nullptr;
    link_ = std::make_unique<CUSBDriver>(*hid_, clock());
    // Create and then Open. Access denied gets the udev hint; any other failure explains what
    // --device named, lists the probe failures and suggests the simulated mouse.
    if (!link_->Create() || !link_->Open()) {
        if (link_->LastError().kind == Failure::AccessDenied) {
            err_ << "the mouse was found but access was denied. " << kUdevRuleHint;
        } else {
            err_ << "the mouse was not found";
            if (d == "auto") {
                err_ << " (--device auto, the default: no HID interface " << IdsText(kMouseIds)
                     << " with the vendor feature)";
            } else if (d.rfind("/dev/", 0) == 0) {
                err_ << ": " << NodeText(d);
            }
            err_ << "\n";
            if (probeFailures_ != nullptr) err_ << ProbeFailureText(*probeFailures_);
            err_ << kTrySimulatedMouse;
        }
        return nullptr;
    }
    // Only writers and queriers lock the real node, and a simulated mouse is already locked by its
    // state file. When the lock cannot be had, the link is closed and later calls return null.
    if ((writesMouse_ || queriesMouse_) && !sim_) {
        // The enumerator that noted the node may sit under another (ObserveReports).
        if (openedNode_ != nullptr && !openedNode_->empty() && !LockMouseNode(*openedNode_)) {
            link_->Close();
            return nullptr;
        }
    }
    return link_.get();
}

const char* const kTrySimulatedMouse =
    "Without the mouse, every command works on the simulated mouse: --device sim:FILE (its memory is kept in FILE;\n"
    "n640ctl sim show FILE shows it).\n";

// Reasons keep their first order and appear once each, and an empty message becomes "no reason
// given". Three failures with one message give the singular heading and one line. The udev hint
// follows when any failure was access denied.
std::string ProbeFailureText(const std::vector<PortError>& failures) {
    std::vector<std::string> reasons;
    bool denied = false;
    for (const PortError& failure : failures) {
        denied = denied || failure.kind == Failure::AccessDenied;
        const std::string reason = failure.message.empty() ? "no reason given" : failure.message;
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
    }
    if (reasons.empty()) return {};
    std::string text = reasons.size() == 1 ? "An interface could not be looked at:\n"
                                           : "Interfaces could not be looked at:\n";
    for (const std::string& reason : reasons) text += "  " + reason + "\n";
    if (denied) text += kUdevRuleHint;
    return text;
}

// Nothing is printed when the link gives no message.
void PrintLinkError(CSession& s, const CUSBDriver& link) {
    const std::string reason = link.LastError().message;
    if (!reason.empty()) s.err() << "the mouse did not take the report: " << reason << "\n";
}

// Gives a plain-words line for the stage that failed, with a general line for any failure not
// listed. The driver's own text follows in brackets, with its trailing line breaks removed.
std::string ApplyFailureLine(ApplyFailure failure) {
    const char* what = "the mouse did not take the profile";
    switch (failure) {
    case ApplyFailure::KeyMatrix: what = "the mouse did not take the buttons"; break;
    case ApplyFailure::LedColour: what = "the mouse did not take the lighting colour"; break;
    case ApplyFailure::Effect: what = "the mouse did not take the lighting effect"; break;
    case ApplyFailure::CycleColours: what = "the mouse did not take the cycle colours"; break;
    case ApplyFailure::DpiTable: what = "the mouse did not take the DPI levels"; break;
    }
    std::string legacy = Utf8(ApplyFailureText(failure));
    while (!legacy.empty() && (legacy.back() == '\n' || legacy.back() == '\r')) legacy.pop_back();
    return std::string(what) + " (the driver's message: " + legacy + ")\n";
}

// A real mouse keeps its own memory, so only a simulated one is saved.
bool CSession::SaveSimulated() {
    if (!sim_) return true;
    const fs::path state = SimStateFile();
    if (!sim_->SaveFile(state.string())) {
        err_ << SimStateWriteFailure(state) << "\n";
        return false;
    }
    return true;
}

// An operand made only of digits names a slot. A single digit from 1 up to kSlotCount maps to
// index 0 upward; "0" or "12" is a usage error. Any other operand, "./3" included, is a path taken
// as written.
std::optional<fs::path> ProfilePath(CSession& s, const std::string& operand, int& status) {
    status = kExitOk;
    const bool number = !operand.empty() && std::all_of(operand.begin(), operand.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!number) return fs::path(operand);
    if (operand.size() != 1 || operand[0] < '1' || operand[0] >= '1' + kSlotCount) {
        const std::string command = s.args().words.empty() ? std::string() : s.args().words[0];
        s.err() << "n640ctl " << command << ": there is no profile " << operand
                << ": the profiles of the data directory are 1..5 (write ./" << operand
                << " for a file of that name)\n"
                << MoreHelp(command);
        // kExitUsage marks a bad operand, and kExitFailure below marks a data directory that could
        // not be made ready.
        status = kExitUsage;
        return std::nullopt;
    }
    if (!s.EnsureDataDir()) {
        status = kExitFailure;
        return std::nullopt;
    }
    return CProfileStore::ProfilePathIn(s.DataDir(), operand[0] - '1');
}

// The path is escaped for the terminal, since a file name may hold anything.
std::string Quoted(const fs::path& p) {
    std::string text(1, '"');
    text.append(EscapeForTerminal(p.string())).push_back('"');
    return text;
}

// Reads a profile file as the driver does: a short file reads as zero-filled, a long one only up to
// the record; the magic decides whether it is a profile.
bool ReadProfileFile(CSession& s, const fs::path& file, ProfileImage& image) {
    // Not found and access denied get short messages of their own. Any other failure prints the
    // file layer's last error message.
    const Failure status = ReadProfileImage(s.files(), file, image);
    if (status == Failure::NotFound) {
        s.err() << "cannot open " << Quoted(file) << ": no such file\n";
        return false;
    }
    if (status == Failure::AccessDenied) {
        s.err() << "cannot open " << Quoted(file) << ": access denied\n";
        return false;
    }
    if (status != Failure::None) {
        s.err() << "cannot read " << Quoted(file) << ": " << s.files().LastError().message << "\n";
        return false;
    }
    // A file read whole but without kProfileMagic at its start is refused.
    if (image.magic != kProfileMagic) {
        // The driver's words for it, with the name quoted and the reason in plain words.
        s.err() << Quoted(file) << " is an invaild Profile! (it does not start with a profile's mark: not a profile "
                   "file, or a damaged one)\n";
        return false;
    }
    return true;
}

std::string CSession::SimStateWriteFailure(const fs::path& state) {
    std::string text = "cannot write the simulated mouse's state file " + state.string() + ": ";
    std::error_code ec;
    // A bare file name lives in the working folder. A missing folder is named, because the file
    // layer's own message would not say which folder is missing.
    const fs::path folder = state.parent_path().empty() ? fs::path(".") : state.parent_path();
    if (!fs::is_directory(folder, ec)) return text + "the folder " + folder.string() + " does not exist";
    const std::string reason = files().LastError().message;
    return text + (reason.empty() ? std::string("the write failed") : reason);
}

std::string WriteFailureText(CSession& s, const fs::path& file, Failure status) {
    std::string text = "cannot write " + Quoted(file) + ": ";
    std::error_code ec;
    // A write goes through a link to its target: a link whose target's folder is missing is named.
    const bool link = fs::symlink_status(file, ec).type() == fs::file_type::symlink;
    // Not found on a link means the link's target cannot be created, so the link's target is named
    // instead of the link.
    if (status == Failure::NotFound && link) {
        text += "it is a link to " + Quoted(fs::read_symlink(file, ec)) + ", which cannot be made (its folder does not exist)";
    } else {
        text += status == Failure::AccessDenied ? "access denied"
                : status == Failure::NotFound   ? "the folder does not exist"
                                                   : "the write failed";
    }
    // The file layer's own message, when it has one, follows the plain reason in brackets.
    const std::string reason = s.files().LastError().message;
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

bool WriteFile(CSession& s, const fs::path& file, const void* data, size_t size) {
    // WriteFileReplacing takes the data and size as given. On failure the message says the file
    // was not changed.
    const Failure status = WriteFileReplacing(s.files(), file, data, size);
    if (status == Failure::None) return true;
    s.err() << WriteFailureText(s, file, status) << "; the file was left as it was\n";
    return false;
}

// Only checks; unlike EnsureDataDir it never creates or seeds.
bool CSession::DataDirExists() const {
    std::error_code ec;
    return !dataDir_.empty() && fs::is_directory(dataDir_, ec);
}

namespace {

// The slot (0..4) of the data directory whose profile file this is, or -1.
int SlotOfFile(const fs::path& dataDir, const fs::path& file) {
    // equivalent is false when either file is missing, so a slot whose profile file does not exist
    // never matches.
    std::error_code ec;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (fs::equivalent(CProfileStore::ProfilePathIn(dataDir, slot), file, ec)) return slot;
    }
    return -1;
}

} // namespace

std::optional<ProfileEdit> CSession::OpenProfileEdit(const std::string& operand, int& status) {
    const auto path = ProfilePath(*this, operand, status);
    if (!path) return std::nullopt;
    // Set to failure once the path is known, so every early return below reports kExitFailure,
    // while a bad operand keeps the usage status set by ProfilePath.
    status = kExitFailure;
    ProfileEdit edit;
    edit.file = *path;
    // The whole read-change-write runs under the data directory's lock.
    const bool dataDir = DataDirExists();
    // The data directory is locked whenever it exists, even for a profile outside it, and stays
    // locked through CommitProfileEdit.
    if (dataDir && !LockDataDir()) return std::nullopt;
    if (!ReadProfileFile(*this, edit.file, *edit.image)) return std::nullopt;
    *edit.original = *edit.image;
    // A profile of the data directory keeps its macro assignments in its slot.
    edit.slot = dataDir ? SlotOfFile(dataDir_, edit.file) : -1;
    // Only a profile that is one of the data directory's slot files carries macro assignments,
    // read from that slot's row of the slot table.
    if (edit.slot >= 0) {
        edit.slotTable = std::make_unique<ConfigInfo>();
        const fs::path table = CProfileStore::ConfigInfoPathIn(dataDir_);
        const Failure read = CProfileStore::ReadSlotTable(files(), table, *edit.slotTable);
        if (read == Failure::None) {
            const auto& ids = edit.slotTable->slots[edit.slot].macroIds;
            std::copy(std::begin(ids), std::end(ids), edit.assignments.begin());
        } else if (read != Failure::NotFound) {
            // A missing table leaves the assignments as default-made. An unreadable table is
            // remembered; it only stops the commit when the assignments change.
            edit.slotTableUnread = read == Failure::AccessDenied ? "access denied" : files().LastError().message;
        }
    }
    // Kept so that CommitProfileEdit can tell whether the slot table needs writing at all.
    edit.originalAssignments = edit.assignments;
    status = kExitOk;
    return edit;
}

bool CSession::CommitProfileEdit(const ProfileEdit& edit) {
    // The profile is written first and the slot table second. When the table write fails, the
    // profile is restored from original, so the two files do not disagree.
    const bool assignmentsChange = edit.slotTable && edit.assignments != edit.originalAssignments;
    if (assignmentsChange && !edit.slotTableUnread.empty()) {
        // Writing a table that was never read would wipe every other slot's assignments.
        err_ << "cannot read " << Quoted(CProfileStore::ConfigInfoPathIn(dataDir_)) << ": " << edit.slotTableUnread
             << "; nothing was changed\n";
        return false;
    }
    if (!WriteFile(*this, edit.file, edit.image.get(), sizeof *edit.image)) return false;
    if (!assignmentsChange) return true;
    // A copy of the table as read, with only this slot's row replaced, so every other slot's
    // assignments are written back unchanged.
    ConfigInfo table = *edit.slotTable;
    std::copy(edit.assignments.begin(), edit.assignments.end(), std::begin(table.slots[edit.slot].macroIds));
    if (WriteFile(*this, CProfileStore::ConfigInfoPathIn(dataDir_), &table, sizeof table)) return true;
    // The profile alone would name a macro its slot does not assign: it goes back as it was.
    if (WriteFileReplacing(files(), edit.file, edit.original.get(), sizeof *edit.original) == Failure::None) {
        err_ << "the profile " << Quoted(edit.file) << " was put back as it was\n";
    } else {
        err_ << "the profile " << Quoted(edit.file) << " could not be put back as it was: it names macros its slot "
             << "does not assign\n";
    }
    return false;
}

} // namespace n640::cli
