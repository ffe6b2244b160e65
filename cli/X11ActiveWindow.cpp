/*
 * Follows the program in front of an X11 session over one xcb connection, using the window
 * manager's properties on the root window. Open must succeed first: it connects, finds the screen
 * that DISPLAY names, interns every atom the later calls compare against, and asks for
 * property-change events on the root. The caller waits on Fd and then calls TakeChanges, which
 * drains the queued events; when that reports a change, Current reads the new active window.
 * Current also subscribes to that window's property changes and stores it in active_, which
 * TakeChanges then uses to notice that window's title changes.
 */
#include "cli/X11ActiveWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CompoundText.h"
#include "cli/ExecutableName.h"
#include "platform/Text.h"

namespace n640::cli {

namespace {

// Widens each byte to the UTF-16 unit of the same value, which is the Latin-1 mapping, and then
// reuses the UTF-16 to UTF-8 conversion. For example, byte 0xE9 becomes U+00E9 and then C3 A9. The
// loop variable is unsigned char so that high bytes are not sign-extended.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::u16string text;
    for (unsigned char b : bytes) text.push_back(b);
    return Utf16ToUtf8(text);
}

} // namespace

CX11ActiveWindow::~CX11ActiveWindow() {
    // xcb_connect returns a connection object even when it fails, so a failed Open also leaves c_
    // set, and it is released here.
    if (c_ != nullptr) xcb_disconnect(c_);
}

uint32_t CX11ActiveWindow::Atom(const char* name) {
    // only_if_exists is 0, so the server creates a missing atom rather than answering none. The
    // reply is allocated by xcb and freed with std::free.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // A failed request gives XCB_ATOM_NONE, which then equals no real atom in the later
    // comparisons.
    if (reply == nullptr) return XCB_ATOM_NONE;
    const uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

std::string CX11ActiveWindow::Property(uint32_t window, uint32_t property, uint32_t type, uint32_t maxWords,
                                       uint32_t* gotType) {
    // Delete is 0, the offset is 0, and the length is maxWords 32-bit units, so a longer value is
    // cut at maxWords * 4 bytes. Items of 32-bit format arrive in host byte order, which is why
    // callers memcpy them straight into uint32_t.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, maxWords), nullptr);
    // Reset first, so that a failed request never leaves a stale type behind for the caller.
    if (gotType != nullptr) *gotType = XCB_ATOM_NONE;
    if (reply == nullptr) return {};
    std::string value;
    if (gotType != nullptr) *gotType = reply->type;
    // A property of another type than asked for comes without its value.
    if (reply->type != XCB_ATOM_NONE && (type == XCB_ATOM_ANY || reply->type == type)) {
        const int length = xcb_get_property_value_length(reply);
        if (length > 0) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<size_t>(length));
    }
    std::free(reply);
    return value;
}

bool CX11ActiveWindow::Open(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset. WAYLAND_DISPLAY only changes the wording of the reason.
    if (display == nullptr || *display == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        error = (wayland != nullptr && *wayland != '\0')
                    ? "a Wayland session without an X display (XWayland): the program in front cannot be followed"
                    : "no X display (DISPLAY is not set): the program in front cannot be followed";
        return false;
    }
    int screenNumber = 0;
    // Passing nullptr makes xcb read DISPLAY itself and report the screen part of it (":0.1" gives
    // 1) in screenNumber.
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_)) {
        error = std::string("cannot connect to the X display ") + display;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Steps the roots iterator once per screen number. If the server has fewer screens, rem
    // reaches 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        error = std::string("the X display ") + display + " has no such screen";
        return false;
    }
    root_ = screens.data->root;
    // Interned once, so each later event and property value can be compared as a plain integer.
    atomActive_ = Atom("_NET_ACTIVE_WINDOW");
    atomPid_ = Atom("_NET_WM_PID");
    atomName_ = Atom("_NET_WM_NAME");
    atomUtf8_ = Atom("UTF8_STRING");
    atomType_ = Atom("_NET_WM_WINDOW_TYPE");
    atomDesktop_ = Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    atomDock_ = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    atomCompound_ = Atom("COMPOUND_TEXT");

    // _NET_SUPPORTED is a list of 32-bit atoms, of which at most 4096 are read. A trailing partial
    // word is skipped by the i + 4 bound.
    const std::string supported = Property(root_, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    bool tellsActive = false;
    for (size_t i = 0; i + 4 <= supported.size(); i += 4) {
        uint32_t atom;
        std::memcpy(&atom, supported.data() + i, 4);
        tellsActive = tellsActive || atom == atomActive_;
    }
    // Without _NET_ACTIVE_WINDOW there would be no root property change to wake on.
    if (!tellsActive) {
        error = std::string("the window manager of the X display ") + display +
                " does not tell the active window (_NET_ACTIVE_WINDOW)";
        return false;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    // Flushed now, so that the subscription reaches the server before the caller starts waiting on
    // Fd.
    xcb_flush(c_);
    return true;
}

int CX11ActiveWindow::Fd() const { return xcb_get_file_descriptor(c_); }

bool CX11ActiveWindow::Connected() const { return c_ != nullptr && xcb_connection_has_error(c_) == 0; }

bool CX11ActiveWindow::TakeChanges() {
    bool changed = false;
    // Non-blocking: takes every event already queued, so one wakeup handles a burst of changes.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // The high bit of response_type marks events sent through SendEvent, and masking it treats
        // them like the others. Errors have type 0 and fall through.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (p->window == root_ && p->atom == atomActive_) changed = true;
            // Earlier active windows stay subscribed, so their events keep arriving. Only the
            // window Current last recorded counts for title changes.
            if (p->window == active_ && active_ != 0 && (p->atom == atomName_ || p->atom == XCB_ATOM_WM_NAME))
                changed = true;
        }
        // Errors (a window that went away between two requests) need nothing.
        std::free(event);
    }
    return changed;
}

ForegroundWindow CX11ActiveWindow::Current() {
    ForegroundWindow window;
    // The property holds one window id. A missing or short value leaves active at 0, which reads
    // as no active window.
    const std::string activeBytes = Property(root_, atomActive_, XCB_ATOM_WINDOW, 1);
    uint32_t active = 0;
    if (activeBytes.size() >= 4) std::memcpy(&active, activeBytes.data(), 4);
    // Subscribes only when the window is new, so re-reading the same window sends no request.
    if (active != active_ && active != 0) {
        // Its title changes are followed too (a browser's tab, an editor's file).
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, active, XCB_CW_EVENT_MASK, &mask);
    }
    active_ = active;
    if (active == 0) {
        window.desktop = true;
        return window;
    }
    // A window can list several types. A desktop or dock type marks it as the desktop, yet its
    // names and title are still gathered.
    const std::string types = Property(active, atomType_, XCB_ATOM_ATOM, 64);
    for (size_t i = 0; i + 4 <= types.size(); i += 4) {
        uint32_t atom;
        std::memcpy(&atom, types.data() + i, 4);
        if (atom == atomDesktop_ || atom == atomDock_) window.desktop = true;
    }
    // The names: WM_CLASS's instance, the executable, WM_CLASS's class (instance and class are
    // two strings, each ending in a null byte).
    const std::string wmClass = Property(active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    // Without a null byte the whole value is the instance and the class stays empty.
    const size_t nul = wmClass.find('\0');
    const std::string instance = wmClass.substr(0, nul);
    std::string className;
    if (nul != std::string::npos) {
        className = wmClass.substr(nul + 1);
        className = className.substr(0, className.find('\0'));
    }
    uint32_t pid = 0;
    const std::string pidBytes = Property(active, atomPid_, XCB_ATOM_CARDINAL, 1);
    if (pidBytes.size() >= 4) std::memcpy(&pid, pidBytes.data(), 4);
    // The order sets the order of programs, whose first entry CAppSwitcher::Run shows. Duplicates
    // are compared exactly, so instance "xterm", executable "xterm" and class "XTerm" give
    // {"xterm", "XTerm"}.
    for (const std::string& name : {Latin1ToUtf8(instance), ExecutableName(pid), Latin1ToUtf8(className)}) {
        if (name.empty()) continue;
        const std::u16string text = Utf8ToUtf16(name);
        bool seen = false;
        for (const auto& p : window.programs) seen = seen || p == text;
        if (!seen) window.programs.push_back(text);
    }
    window.title = Utf8ToUtf16(Title(active));
    return window;
}

std::string CX11ActiveWindow::Title(uint32_t window) {
    constexpr uint32_t kTitleMaxBytes = 64 * 1024;
    // Asked as UTF8_STRING, so a value of any other type comes back empty and falls through to
    // WM_NAME.
    std::string title = Property(window, atomName_, atomUtf8_, kTitleMaxBytes / 4);
    if (!title.empty()) return title;
    uint32_t type = XCB_ATOM_NONE;
    // Any type is accepted here, and the type that is reported picks the decoding.
    title = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, kTitleMaxBytes / 4, &type);
    if (type == atomCompound_) return CompoundTextToUtf8(title);
    if (type == atomUtf8_) return title;
    // Anything else is decoded as Latin-1, and a missing property stays empty.
    return Latin1ToUtf8(title);  // STRING
}

} // namespace n640::cli
