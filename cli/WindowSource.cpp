#include "cli/WindowSource.h"

#include <cstdlib>

#include "cli/WlrToplevels.h"
#include "cli/X11ActiveWindow.h"

namespace n640::cli {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

std::unique_ptr<IWindowSource> OpenWindowSource(std::string& error) {
    if (!Set("WAYLAND_DISPLAY") && !Set("WAYLAND_SOCKET")) {
        auto x11 = std::make_unique<CX11ActiveWindow>();
        if (!x11->Open(error)) return nullptr;
        return x11;
    }
    // A Wayland session: X11's active window would only tell of XWayland's windows, so the
    // compositor is asked, in the first way it offers.
    auto wlr = std::make_unique<CWlrToplevels>();
    switch (wlr->Open(error)) {
    case CWlrToplevels::OpenResult::Opened: return wlr;
    case CWlrToplevels::OpenResult::Failed: return nullptr;
    case CWlrToplevels::OpenResult::NotOffered: break;
    }
    error = "this Wayland compositor does not tell the window in front (zwlr_foreign_toplevel_manager_v1): "
            "the program in front cannot be followed";
    return nullptr;
}

} // namespace n640::cli
