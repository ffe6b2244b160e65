#pragma once
// Where `watch` learns which window is in front: the X11 window manager, a wlroots compositor's
// toplevel list, KWin through a script of ours, GNOME Shell through our extension. Each source is
// event-driven: its descriptor becomes readable when something arrived, and nothing is asked for
// while nothing changes.

#include <memory>
#include <string>

#include "config/AppProfiles.h"

namespace n640::cli {

class IWindowSource {
public:
    virtual ~IWindowSource() = default;
    // The descriptor to wait on (readable when events arrived).
    virtual int Fd() const = 0;
    // Handles what arrived without waiting: true when the window in front or its title changed.
    virtual bool TakeChanges() = 0;
    // False once the display server or the session bus has gone.
    virtual bool Connected() const = 0;
    // The window in front now.
    virtual ForegroundWindow Current() = 0;
    // What went away when Connected() turns false ("the X display", "the Wayland compositor").
    virtual std::string Name() const = 0;
};

// Picks the source from what the session offers: X11 when only DISPLAY is set; in a Wayland
// session the compositor's own way, found from its Wayland globals and the session bus's names.
// Null with a one-line reason that names what would make it work on this desktop.
std::unique_ptr<IWindowSource> OpenWindowSource(std::string& error);

} // namespace n640::cli
