/*
 * Follows the window in front under KWin by having KWin run a script that calls back into this
 * process over the session bus. Open checks that KWin owns its bus name, takes the watcher's own
 * name, exports the WindowInFront method and adds a NameOwnerChanged match. It then loads and
 * starts the script and pumps the bus until the first report arrives or kFirstReportMs runs out.
 * After that, OnWindowInFront stores each report in window_ and sets changed_, which TakeChanges
 * hands out once. The destructor unloads the script if Open loaded it and drops both bus slots.
 */
#include "cli/KWinWindows.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace n640::cli {

namespace {

constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kWatcherPath = "/com/zentu/N640ctl/Watch";
constexpr int kFirstReportMs = 3000;

// These trampolines take sd-bus's C callbacks to the object passed as userdata when the vtable and
// match were added.
int WindowInFront(sd_bus_message* m, void* data, sd_bus_error*) {
    return static_cast<CKWinWindows*>(data)->OnWindowInFront(m);
}

int NameOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    return static_cast<CKWinWindows*>(data)->OnNameOwnerChanged(m);
}

// The method takes five strings and returns nothing; the check on who may call it is in
// OnWindowInFront.
const sd_bus_vtable kWatcherVtable[] = {
    SD_BUS_VTABLE_START(0),
    // resource name, resource class, caption, process id ("0" when unknown), "window" or "desktop"
    SD_BUS_METHOD("WindowInFront", "sssss", "", WindowInFront, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Uses the bus error's message first, then its name, and falls back to the errno text of the
// negative return code.
std::string ErrorText(const sd_bus_error& e, int r) {
    if (e.message != nullptr) return e.message;
    if (e.name != nullptr) return e.name;
    return std::strerror(-r);
}

} // namespace

// One byte of the buffer is held back. When readlink fails, the fixed install location is used;
// otherwise a/bin/n640ctl gives a/share/n640ctl.
std::filesystem::path SharedFilesDir() {
    char target[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (n <= 0) return "/usr/share/n640ctl";
    const std::filesystem::path exe(std::string(target, static_cast<size_t>(n)));
    return exe.parent_path().parent_path() / "share" / "n640ctl";
}

CKWinWindows::~CKWinWindows() {
    // Unloads only when Open got as far as loading and the bus is still connected. The reply is
    // not checked.
    if (loaded_ && bus_->Connected()) {
        sd_bus_error e = SD_BUS_ERROR_NULL;
        sd_bus_call_method(bus_->Get(), kBusName, kScriptingPath, kScriptingInterface, "unloadScript", &e, nullptr, "s",
                           kScriptName);
        sd_bus_error_free(&e);
    }
    sd_bus_slot_unref(ownerMatch_);
    sd_bus_slot_unref(object_);
}

bool CKWinWindows::Open(const std::filesystem::path& script, std::string& error) {
    sd_bus* bus = bus_->Get();
    // kwin_ holds KWin's unique name. Each report's sender is compared with it, and so is the new
    // owner in NameOwnerChanged.
    kwin_ = bus_->Owner(kBusName);
    if (kwin_.empty()) {
        error = "KWin is not on the session bus";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec)) {
        error = "KWin: the script " + script.string() + " that reports the window in front is missing";
        return false;
    }
    // With flags 0, a name held by another connection fails with EEXIST and one this connection
    // already holds fails with EALREADY. Both cases are reported as a second watcher.
    int r = sd_bus_request_name(bus, kWatcherName, 0);
    if (r == -EEXIST || r == -EALREADY) {
        error = "KWin: another n640ctl watch already follows the windows of this session";
        return false;
    }
    if (r < 0) {
        error = std::string("KWin: the session bus refused the name ") + kWatcherName + " (" + std::strerror(-r) + ")";
        return false;
    }
    // The object must be exported before the script starts, because the script calls WindowInFront
    // as soon as it runs.
    r = sd_bus_add_object_vtable(bus, &object_, kWatcherPath, kWatcherName, kWatcherVtable, this);
    if (r >= 0)
        r = sd_bus_match_signal(bus, &ownerMatch_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameOwnerChanged", NameOwnerChanged, this);
    if (r < 0) {
        error = std::string("KWin: cannot listen on the session bus (") + std::strerror(-r) + ")";
        return false;
    }

    // A watcher that was killed left its script loaded: it goes first.
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int loadedBefore = 0;
    // Failures here are not errors; the loadScript call below decides.
    if (sd_bus_call_method(bus, kBusName, kScriptingPath, kScriptingInterface, "isScriptLoaded", &e, &reply, "s",
                           kScriptName) >= 0 &&
        sd_bus_message_read(reply, "b", &loadedBefore) >= 0 && loadedBefore != 0) {
        sd_bus_call_method(bus, kBusName, kScriptingPath, kScriptingInterface, "unloadScript", nullptr, nullptr, "s",
                           kScriptName);
    }
    // Both reply and e are reset so the loadScript call can reuse them.
    reply = sd_bus_message_unref(reply);
    sd_bus_error_free(&e);

    int32_t id = -1;
    r = sd_bus_call_method(bus, kBusName, kScriptingPath, kScriptingInterface, "loadScript", &e, &reply, "ss",
                           script.c_str(), kScriptName);
    if (r >= 0) r = sd_bus_message_read(reply, "i", &id);
    reply = sd_bus_message_unref(reply);
    // A negative id also counts as failure. The bus error text is added only when the call itself
    // failed.
    if (r < 0 || id < 0) {
        error = "KWin did not load the script " + script.string() + (r < 0 ? " (" + ErrorText(e, r) + ")" : "");
        sd_bus_error_free(&e);
        return false;
    }
    // This is set before start, so the destructor unloads the script even if starting fails.
    loaded_ = true;
    r = sd_bus_call_method(bus, kBusName, kScriptingPath, kScriptingInterface, "start", &e, nullptr, "");
    if (r < 0) {
        error = "KWin did not start the script " + script.string() + " (" + ErrorText(e, r) + ")";
        sd_bus_error_free(&e);
        return false;
    }
    // The script reports the window in front as it starts.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstReportMs);
    // Process handles queued bus traffic, where a WindowInFront call sets reported_. Wait never
    // sleeps past the deadline, so the loop ends by then, even without a report.
    for (;;) {
        bus_->Process();
        if (reported_ || !Connected()) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        bus_->Wait(static_cast<int>(left));
    }
    if (!reported_) {
        error = "KWin ran the script " + script.string() + " but it did not report the window in front";
        return false;
    }
    // The first report only confirms that the script runs. Current() already returns that window,
    // while TakeChanges reports nothing new until the next report.
    changed_ = false;
    return true;
}

int CKWinWindows::OnWindowInFront(sd_bus_message* m) {
    const char* sender = sd_bus_message_get_sender(m);
    // Calls from any sender other than the unique name KWin had when Open ran are refused.
    if (sender == nullptr || kwin_ != sender)
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED, "only KWin reports the window in front");
    const char *name = nullptr, *resourceClass = nullptr, *caption = nullptr, *pidText = nullptr, *kind = nullptr;
    const int r = sd_bus_message_read(m, "sssss", &name, &resourceClass, &caption, &pidText, &kind);
    if (r < 0) return r;
    char* end = nullptr;
    // A process id that is not a whole decimal number, or that does not fit in 32 bits, becomes 0:
    // for "12x", end stops at 'x'.
    const unsigned long pid = std::strtoul(pidText, &end, 10);
    const bool pidValid = end != pidText && *end == '\0' && pid <= UINT32_MAX;
    window_ = ReportedWindow({name, resourceClass}, pidValid ? static_cast<uint32_t>(pid) : 0, caption,
                             std::strcmp(kind, "desktop") == 0);
    reported_ = true;
    changed_ = true;
    return sd_bus_reply_method_return(m, "");
}

int CKWinWindows::OnNameOwnerChanged(sd_bus_message* m) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    // Only changes of KWin's own name count. When the new owner differs from the one recorded
    // (empty when KWin left the bus), Connected() turns false.
    if (sd_bus_message_read(m, "sss", &name, &before, &after) >= 0 && std::strcmp(name, kBusName) == 0 &&
        kwin_ != after)
        kwinGone_ = true;
    return 0;
}

bool CKWinWindows::TakeChanges() {
    bus_->Process();
    // Reading clears the flag, so a burst of reports is seen once and only the last one is kept in
    // window_.
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

} // namespace n640::cli
