/*
 * Tracks the window in front through the wlroots foreign-toplevel protocol. Open connects, binds
 * the manager found in the registry and does round trips until the first toplevel list and its
 * properties have arrived. Each handle's events are held as pending fields in its Toplevel and
 * committed only on its done event, where OnDone decides whether the front window moved or its
 * names changed and sets changed_. TakeChanges drains the socket without blocking and returns and
 * clears changed_, and Current reads front_. Entries live in a std::list because their addresses
 * are the C listeners' user data and front_'s target.
 */
#include "cli/WlrToplevels.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace n640::cli {

namespace {

// The highest manager version bound: OnGlobal takes the smaller of this and the compositor's
// version, so a newer compositor is bound at 3 and an older one at its own.
constexpr uint32_t kManagerVersion = 3;

using Toplevel = CWlrToplevels::Toplevel;

// Recovers the Toplevel whose address OnToplevel registered as the handle's listener data.
Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

// Title and app id stay pending until done commits them, so OnDone compares whole groups, never a
// half-updated window.
void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { Of(data).pendingTitle = title; }
void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) { Of(data).pendingAppId = appId; }
void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
// The array holds uint32_t states; memcpy reads each one without relying on the array's alignment.
// Example: 8 bytes holding {maximized, activated} gives count 2 and activated true; an empty array
// means not activated.
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    bool activated = false;
    const size_t count = states->size / sizeof(uint32_t);
    for (size_t i = 0; i < count; ++i) {
        uint32_t state;
        std::memcpy(&state, static_cast<const char*>(states->data) + i * sizeof state, sizeof state);
        activated = activated || state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    Of(data).pendingActivated = activated;
}
void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) { Of(data).owner->OnDone(Of(data)); }
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { Of(data).owner->OnClosed(Of(data)); }
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

// Order follows the listener struct: title, app_id, output_enter, output_leave, state, done,
// closed, parent; OnOutput fills both output slots because outputs are not tracked.
const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    OnTitle, OnAppId, OnOutput, OnOutput, OnState, OnDone, OnClosed, OnParent,
};

void OnManagerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<CWlrToplevels*>(data)->OnToplevel(handle);
}
void OnManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1*) { static_cast<CWlrToplevels*>(data)->OnFinished(); }

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {OnManagerToplevel, OnManagerFinished};

void OnRegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    static_cast<CWlrToplevels*>(data)->OnGlobal(registry, name, interface, version);
}
// Removed globals are ignored; the manager going away shows through its finished event instead.
void OnRegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnRegistryGlobal, OnRegistryGlobalRemove};

} // namespace

// Handles go before the manager, the manager before the registry, and the display is disconnected
// last, because all of these proxies belong to that connection.
CWlrToplevels::~CWlrToplevels() {
    for (Toplevel& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
}

CWlrToplevels::OpenResult CWlrToplevels::Open(std::string& error) {
    // The socket's name is relative to XDG_RUNTIME_DIR; without it the library would only complain
    // on the terminal.
    const char* socketName = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* socketFd = std::getenv("WAYLAND_SOCKET");
    // wl_display_connect finds the socket from WAYLAND_SOCKET, an absolute WAYLAND_DISPLAY or a
    // name under XDG_RUNTIME_DIR; when none of these is available, this returns Failed with a
    // readable reason.
    if ((socketFd == nullptr || *socketFd == '\0') && (socketName == nullptr || socketName[0] != '/') &&
        (runtimeDir == nullptr || *runtimeDir == '\0')) {
        error = "XDG_RUNTIME_DIR is not set: the Wayland compositor's socket cannot be found";
        return OpenResult::Failed;
    }
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        error = std::string("cannot connect to the Wayland compositor ") + (socketName != nullptr ? socketName : "wayland-0");
        return OpenResult::Failed;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // This round trip delivers the registry's globals, and OnGlobal binds the manager if one of
    // them is the protocol.
    if (wl_display_roundtrip(display_) < 0) {
        error = "the Wayland compositor closed the connection";
        return OpenResult::Failed;
    }
    // NotOffered tells the caller to try other sources; Failed is kept for a connection that
    // broke.
    if (manager_ == nullptr) return OpenResult::NotOffered;
    // The first round trip brings the toplevel events, the second their properties.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        error = "the Wayland compositor closed the connection";
        return OpenResult::Failed;
    }
    // The first burst of events set changed_ for the window already activated; clearing it means
    // only later switches are reported, while Current already returns that window.
    changed_ = false;
    return OpenResult::Opened;
}

void CWlrToplevels::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    // Only the first matching global is bound; any later one is ignored.
    if (manager_ != nullptr || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
}

void CWlrToplevels::OnToplevel(zwlr_foreign_toplevel_handle_v1* handle) {
    // A list keeps the addresses of the other entries stable when this one is added, which the
    // listener data and front_ need.
    Toplevel& t = toplevels_.emplace_back();
    t.owner = this;
    t.handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, &t);
}

void CWlrToplevels::OnDone(Toplevel& t) {
    // Computed before the pending values are committed, so the comparison is between the old state
    // and the new one.
    const bool wasFront = front_ == &t;
    const bool namesChanged = t.title != t.pendingTitle || t.appId != t.pendingAppId;
    t.title = t.pendingTitle;
    t.appId = t.pendingAppId;
    t.activated = t.pendingActivated;
    // Example: A is in front and B becomes activated. If B's done comes first, front_ becomes B,
    // and A's later done changes nothing. If A's done comes first, the rescan finds no committed
    // activation, so front_ is null until B's done sets it.
    if (t.activated && !wasFront) {
        front_ = &t;
        changed_ = true;
    } else if (wasFront && !t.activated) {
        // Another window's activation usually comes in its own group; until then none is in front
        // unless another one is still activated (a second seat).
        front_ = nullptr;
        // When several windows are activated, the last one in list order wins.
        for (Toplevel& other : toplevels_)
            if (other.activated) front_ = &other;
        changed_ = true;
    } else if (wasFront && namesChanged) {
        changed_ = true;
    }
}

void CWlrToplevels::OnClosed(Toplevel& t) {
    // wasFront is taken before the erase, because t dangles afterwards; remove_if compares
    // addresses, so it erases exactly this entry.
    zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    const bool wasFront = front_ == &t;
    toplevels_.remove_if([&](const Toplevel& other) { return &other == &t; });
    if (wasFront) {
        front_ = nullptr;
        for (Toplevel& other : toplevels_)
            if (other.activated) front_ = &other;
        changed_ = true;
    }
}

// Nulling the manager keeps the destructor from destroying it twice; finished_ turns Connected()
// false.
void CWlrToplevels::OnFinished() {
    finished_ = true;
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    manager_ = nullptr;
}

int CWlrToplevels::Fd() const { return wl_display_get_fd(display_); }

bool CWlrToplevels::Connected() const {
    return display_ != nullptr && wl_display_get_error(display_) == 0 && !finished_;
}

bool CWlrToplevels::TakeChanges() {
    if (!Connected()) return false;
    // Reads what arrived on the socket without waiting, then handles it.
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd fd = {wl_display_get_fd(display_), POLLIN, 0};
    // A zero-timeout poll never blocks: when the socket is readable the events are read, otherwise
    // cancel_read releases the prepare.
    if (poll(&fd, 1, 0) > 0 && fd.revents != 0)
        wl_display_read_events(display_);  // an error shows in Connected()
    else
        wl_display_cancel_read(display_);
    // Dispatching runs OnDone and OnClosed for what was just read, and these may set changed_.
    wl_display_dispatch_pending(display_);
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

ForegroundWindow CWlrToplevels::Current() {
    ForegroundWindow window;
    // When no window is activated, the desktop is treated as the window in front.
    if (front_ == nullptr) {
        window.desktop = true;
        return window;
    }
    // An empty app id adds no program, so only the title is there to match.
    if (!front_->appId.empty()) window.programs.push_back(Utf8ToUtf16(front_->appId));
    window.title = Utf8ToUtf16(front_->title);
    return window;
}

} // namespace n640::cli
