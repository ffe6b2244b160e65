#pragma once
// What every command of n640ctl works with: the directories, the data files, the message sink
// and, when a command needs it, the mouse.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "config/ProfileSlot.h"
#include "config/ProfileStore.h"
#include "device/HidPort.h"
#include "device/ApplyWorker.h"
#include "device/USBDriver.h"
#include "device/sim/SimulatedMouse.h"
#include "edits/ProfileEdits.h"
#include "i18n/LanguageTable.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Notifier.h"
#include "platform/linux/DirectoryLock.h"

namespace n640::cli {

// Boxes the core would show become lines on standard error; the last one is kept so a command
// can tell whether anything was reported.
class CCliNotifier final : public INotifier {
public:
    explicit CCliNotifier(std::ostream& err) : err_(err) {}
    int ShowInfo(std::u16string_view text, InfoButtons buttons, bool countdown) override;
    void ShowSystemInfo(std::u16string_view text, WindowRef owner) override;
    using INotifier::ShowInfo;
    using INotifier::ShowSystemInfo;
    int Count() const { return count_; }
    // While muted, nothing is printed (nor counted).
    void Mute(bool muted) { muted_ = muted; }

private:
    std::ostream& err_;
    int count_ = 0;
    bool muted_ = false;
};

// A profile file as `set` changes it: read with the macro assignments its slot of the data
// directory keeps (none for a file outside it), changed in memory, written back by
// CSession::CommitProfileEdit.
struct ProfileEdit {
    std::filesystem::path file;
    std::unique_ptr<ProfileImage> image = std::make_unique<ProfileImage>();
    MacroAssignments assignments{};
    int slot = -1;                          // 0..4 for a profile of the data directory
    std::unique_ptr<ConfigInfo> slotTable;  // the slot table the assignments came from
    std::string slotTableUnread;            // why an existing slot table could not be read, if so
    std::unique_ptr<ProfileImage> original = std::make_unique<ProfileImage>();  // as it was read
    MacroAssignments originalAssignments{};
};

class CSession {
public:
    // Every fixed wait goes through clock (a test or a fuzz run passes one that does not sleep).
    CSession(const Args& args, std::ostream& out, std::ostream& err, IClock& clock = CSystemClock::Instance());
    ~CSession();

    const Args& args() const { return args_; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }
    CCliNotifier& notifier() { return notifier_; }
    IFiles& files() { return CSystemFiles::Instance(); }
    IClock& clock() { return clock_; }

    // The folder with the default data files and the language files.
    std::optional<std::filesystem::path> InstallDir() const;
    std::filesystem::path DataDir() const { return dataDir_; }
    // Whether the data directory is there (its files are then changed only under its lock).
    bool DataDirExists() const;
    // Makes the data directory ready: creates it with the default files when it does not exist
    // yet or is an empty folder (whole or not at all), and puts back any default file it lacks
    // (saying which). False, after a message, when that is impossible or a file could not be copied.
    bool EnsureDataDir();
    // Takes the lock of the folder for the rest of the command, so that no other n640ctl changes
    // its files in between: a command that writes takes it before it reads what it will change. A
    // second writer waits for it a few seconds. False, after a message, when the folder stays busy.
    bool LockFolder(const std::filesystem::path& dir);
    bool LockDataDir() { return LockFolder(dataDir_); }
    // The command only reads: loading the store writes no defaults over a bad or missing profile.
    void SetReadOnly() { readOnly_ = true; }
    bool ReadOnly() const { return readOnly_; }

    // The store over the data directory, with its slots loaded (the active profile in memory).
    CProfileStore& Store();
    // Saves the active profile and ConfigInfo.cfg of Store(). The store's own words for a failed
    // save are the Windows driver's ("run the driver as administrator"): they are left out, and
    // the caller says it with WriteFailureText.
    bool SaveActiveProfile();
    // The macro library: --macros FILE when given, else the data directory's Macro.cfg.
    CMacroLibrary* Library();

    // The profile PROFILE names (a file, or 1..5), read for a change with its slot's macro
    // assignments; from here to the end of the command no other n640ctl changes the data
    // directory. nullopt after a message, with status kExitUsage or kExitFailure.
    std::optional<ProfileEdit> OpenProfileEdit(const std::string& operand, int& status);
    // Writes the changed profile and, when its macro assignments changed, its slot's line of
    // ConfigInfo.cfg. Both or neither: when the slot table cannot be written, the profile file is
    // put back as it was read. False after a message.
    bool CommitProfileEdit(const ProfileEdit& edit);

    TextLookup Language();

    // The command writes to the mouse: from opening it to its end no other n640ctl may write to
    // the same mouse (the hidraw node, or the simulated mouse's state file, is locked). A second
    // writer waits a little, then gives up ("busy"). Call before Hid() and OpenMouse().
    void SetWritesMouse() { writesMouse_ = true; }
    // The command only queries the mouse: a real one is still held for it (a query between an
    // apply's reports would break that apply); the simulated mouse, whose state it does not
    // change, is not.
    void SetQueriesMouse() { queriesMouse_ = true; }
    // Takes the lock of a simulated mouse's state file, creating the file with the factory memory
    // when there is none. False after a message.
    bool LockSimState(const std::filesystem::path& state);
    // Whether a simulated mouse's state file can be used: missing, or a regular file (a pipe or a
    // device is refused, after a message).
    bool UsableSimState(const std::filesystem::path& state);
    // "cannot write the simulated mouse's state file FILE: " and why (a missing folder, or the
    // system's words for the write that just failed).
    std::string SimStateWriteFailure(const std::filesystem::path& state);

    // The HID interfaces per --device (hidraw, one node, or the simulated mouse). Null, after a
    // message, for an unknown device (HidStatus() kExitUsage) or a mouse that cannot be had
    // (kExitFailure).
    IHidEnumerator* Hid();
    int HidStatus() const { return hidStatus_; }
    // The mouse per --device. Null, after a message, when it cannot be opened.
    CUSBDriver* OpenMouse();
    // Before OpenMouse: onReport runs after every feature or output report sent to the mouse,
    // beforeReport (when given) before each. False, after a message, for an unknown device.
    bool ObserveReports(std::function<void()> onReport, std::function<void()> beforeReport = nullptr);
    // The simulated mouse when --device sim was chosen (null otherwise).
    CSimulatedMouse* Simulated() { return sim_.get(); }
    std::filesystem::path SimStateFile() const;
    // Whether that is the data directory's SimulatedMouse.bin (no sim:STATEFILE given).
    bool DefaultSimState() const;
    // Saves the simulated mouse's memory when one is in use.
    bool SaveSimulated();

private:
    // What a node given by --device is, when the mouse was not found there.
    std::string NodeText(const std::string& node);
    void LoadLanguage();
    // Faults of the simulated mouse for trying the failure handling: N640_SIM_FAIL=COMMAND makes
    // a command fail, N640_SIM_UNPLUG_AFTER=N unplugs the mouse after N reports.
    bool ApplySimFaults();
    long long unplugAfter_ = 0;
    long long slowMs_ = 0;
    bool LockMouseNode(const std::string& node);
    bool writesMouse_ = false;
    bool queriesMouse_ = false;
    const std::string* openedNode_ = nullptr;  // the hidraw node the link opened, once it has
    const std::vector<PortError>* probeFailures_ = nullptr;  // why interfaces could not be looked at
    int hidStatus_ = kExitOk;
    std::unique_ptr<CDirectoryLock> mouseLock_;

    Args args_;
    std::ostream& out_;
    std::ostream& err_;
    IClock& clock_;
    CCliNotifier notifier_;
    std::filesystem::path dataDir_;
    std::unique_ptr<CProfileStore> store_;
    std::unique_ptr<CMacroLibrary> library_;
    bool libraryLoaded_ = false;
    bool languageLoaded_ = false;
    bool readOnly_ = false;
    bool dataDirReady_ = false;
    std::vector<std::unique_ptr<CDirectoryLock>> locks_;
    std::vector<std::filesystem::path> lockedFolders_;
    std::unique_ptr<CSimulatedMouse> sim_;
    std::unique_ptr<IHidEnumerator> hid_;
    std::unique_ptr<CUSBDriver> link_;
};

// The hint after "the mouse was not found": the simulated mouse instead.
extern const char* const kTrySimulatedMouse;

// After "the mouse was not found": why interfaces could not be looked at, each reason once, and
// the udev rule when one of them was a denied access (nothing when there were none).
std::string ProbeFailureText(const std::vector<PortError>& failures);

// After a failed command of the mouse: what failed and the system's reason, e.g. "the mouse did
// not take the report: write (output report): Broken pipe" (nothing when the link has no reason).
void PrintLinkError(CSession& s, const CUSBDriver& link);
// A failed apply in n640ctl's words, with the driver's own text after it, e.g. "the mouse did not
// take the buttons (the driver's message: write mousekey metix fail.)" (one line, ended).
std::string ApplyFailureLine(ApplyFailure failure);

// Text for the terminal.
std::string Utf8(std::u16string_view text);
std::string Quoted(const std::filesystem::path& p);

// PROFILE operands: a file, or 1..5 for the data directory's ProfileN.cfg (the data directory is
// then made ready). Any other number is no profile: nullopt after a usage error, status kExitUsage;
// nullopt with kExitFailure when the data directory cannot be had.
std::optional<std::filesystem::path> ProfilePath(CSession& s, const std::string& operand, int& status);
// Reads a profile file as the driver does: a short file reads as zero-filled, a long one only up
// to the record; the magic decides whether it is a profile. False after a message.
bool ReadProfileFile(CSession& s, const std::filesystem::path& file, ProfileImage& image);
// Writes a whole file safely (the old one stays when the write fails). False after a message.
bool WriteFile(CSession& s, const std::filesystem::path& file, const void* data, size_t size);
// The message for a failed write of file: what failed and the system's reason.
std::string WriteFailureText(CSession& s, const std::filesystem::path& file, Failure status);

} // namespace n640::cli
