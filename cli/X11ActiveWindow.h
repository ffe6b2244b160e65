#pragma once
// The program in front in an X11 session, through the window manager's EWMH properties: the root
// window's _NET_ACTIVE_WINDOW, and of that window _NET_WM_PID (its executable through
// /proc/PID/exe), WM_CLASS (Wine puts the .exe name there), _NET_WM_NAME (else WM_NAME) and
// _NET_WM_WINDOW_TYPE (desktop and dock windows count as the desktop). A title is read whole up to
// 64 KiB. Event-driven: the root's
// and the active window's property changes arrive on the connection's file descriptor; nothing is
// asked for while nothing changes.

#include <cstdint>
#include <string>

#include "cli/WindowSource.h"
#include "config/AppProfiles.h"

struct xcb_connection_t;

namespace n640::cli {

class CX11ActiveWindow final : public IWindowSource {
public:
    CX11ActiveWindow() = default;
    ~CX11ActiveWindow() override;
    CX11ActiveWindow(const CX11ActiveWindow&) = delete;
    CX11ActiveWindow& operator=(const CX11ActiveWindow&) = delete;

    // Connects to the display of DISPLAY and checks that the window manager tells the active
    // window. False with the reason (no display, a Wayland session without X, no such manager).
    bool Open(std::string& error);
    // The connection's descriptor, to wait on.
    int Fd() const override;
    // Handles the events that arrived: true when the active window or its title changed.
    bool TakeChanges() override;
    // False once the X server has gone.
    bool Connected() const override;
    // Asks for the active window and its properties now (and follows its title from then on).
    ForegroundWindow Current() override;
    std::string Name() const override { return "the X display"; }

private:
    uint32_t Atom(const char* name);
    // The value of a property of that type (XCB_ATOM_ANY: any, its type in *gotType), up to maxWords
    // 32-bit words.
    std::string Property(uint32_t window, uint32_t property, uint32_t type, uint32_t maxWords = 1024,
                         uint32_t* gotType = nullptr);
    // The window's title: _NET_WM_NAME, else WM_NAME (Latin-1, COMPOUND_TEXT or UTF-8), whole up
    // to kTitleMaxBytes.
    std::string Title(uint32_t window);

    xcb_connection_t* c_ = nullptr;
    uint32_t root_ = 0;
    uint32_t active_ = 0;
    uint32_t atomActive_ = 0, atomPid_ = 0, atomName_ = 0, atomUtf8_ = 0, atomType_ = 0, atomDesktop_ = 0,
             atomDock_ = 0, atomCompound_ = 0;
};

} // namespace n640::cli
