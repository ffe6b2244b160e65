#include "cli/WindowSource.h"

#include <cstdlib>
#include <string_view>

#include "cli/GnomeShellWindows.h"
#include "cli/KWinWindows.h"
#include "cli/SessionBus.h"
#include "cli/WlrToplevels.h"
#include "cli/X11ActiveWindow.h"

namespace n640::cli {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether XDG_CURRENT_DESKTOP (a colon-separated list) names DESKTOP.
bool DesktopIs(std::string_view desktop) {
    const std::string list = Env("XDG_CURRENT_DESKTOP");
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (std::string_view(list).substr(start, end - start) == desktop) return true;
        start = end + 1;
    }
    return false;
}

constexpr const char* kCannot = ": the program in front cannot be followed";

} // namespace

std::unique_ptr<IWindowSource> OpenWindowSource(std::string& error) {
    if (Env("WAYLAND_DISPLAY").empty() && Env("WAYLAND_SOCKET").empty()) {
        auto x11 = std::make_unique<CX11ActiveWindow>();
        if (!x11->Open(error)) return nullptr;
        return x11;
    }
    // A Wayland session: X11's active window would tell only of XWayland's windows, so the
    // compositor is asked, in the first way it offers. The desktop's name is used for nothing but
    // the advice when there is none.
    std::string waylandError;
    auto wlr = std::make_unique<CWlrToplevels>();
    switch (wlr->Open(waylandError)) {
    case CWlrToplevels::OpenResult::Opened: return wlr;
    case CWlrToplevels::OpenResult::NotOffered: waylandError.clear(); break;
    case CWlrToplevels::OpenResult::Failed: break;  // KWin and GNOME Shell are asked over the bus all the same
    }
    wlr.reset();

    std::string busError;
    auto bus = std::make_unique<CSessionBus>();
    if (bus->Open(busError)) {
        if (!bus->Owner(CKWinWindows::kBusName).empty()) {
            auto kwin = std::make_unique<CKWinWindows>(std::move(bus));
            if (!kwin->Open(SharedFilesDir() / "kwin" / "n640ctl-watch.js", error)) {
                error += kCannot;
                return nullptr;
            }
            return kwin;
        }
        if (!bus->Owner(CGnomeShellWindows::kBusName).empty()) {
            auto gnome = std::make_unique<CGnomeShellWindows>(std::move(bus));
            if (!gnome->Open(error)) return nullptr;
            return gnome;
        }
    }

    // Nothing answered: the advice for this desktop.
    const std::string why = !waylandError.empty() ? waylandError + "; " : std::string();
    const std::string busNote = busError.empty() ? std::string() : " (" + busError + ")";
    if (DesktopIs("GNOME")) {
        error = why + "GNOME Shell is not on the session bus" + busNote +
                ": run watch in the GNOME session, with its extension on (gnome-extensions enable " +
                CGnomeShellWindows::kExtension + ")";
    } else if (DesktopIs("KDE")) {
        error = why + "KWin is not on the session bus" + busNote + ": run watch in the Plasma session" + kCannot;
    } else if (!waylandError.empty()) {
        error = waylandError + kCannot;
    } else {
        error = "this Wayland compositor does not tell the window in front: wlroots compositors (sway, labwc, "
                "Hyprland, wayfire, river) offer zwlr_foreign_toplevel_manager_v1, KDE Plasma KWin's scripting, "
                "GNOME Shell the n640ctl extension" +
                std::string(kCannot);
    }
    return nullptr;
}

} // namespace n640::cli
