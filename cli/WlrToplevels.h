#pragma once
// The program in front under a wlroots compositor (and others that offer the same protocol):
// zwlr_foreign_toplevel_manager_v1 tells of every toplevel window its app id, title and state;
// the window in the activated state is in front. XWayland windows are among them.

#include <cstdint>
#include <list>
#include <string>

#include "cli/WindowSource.h"

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace n640::cli {

class CWlrToplevels final : public IWindowSource {
public:
    enum class OpenResult { Opened, NotOffered, Failed };

    CWlrToplevels() = default;
    ~CWlrToplevels() override;
    CWlrToplevels(const CWlrToplevels&) = delete;
    CWlrToplevels& operator=(const CWlrToplevels&) = delete;

    // Connects to the compositor of WAYLAND_DISPLAY and reads the list of toplevel windows.
    // NotOffered when the compositor does not offer the protocol; Failed (with the reason) when
    // there is no compositor to connect to.
    OpenResult Open(std::string& error);

    int Fd() const override;
    bool TakeChanges() override;
    bool Connected() const override;
    ForegroundWindow Current() override;
    std::string Name() const override { return "the Wayland compositor"; }

    // Protocol callbacks (public for the C listeners).
    struct Toplevel {
        CWlrToplevels* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string title, appId;
        bool activated = false;
        // What arrived since the last done event.
        std::string pendingTitle, pendingAppId;
        bool pendingActivated = false;
    };
    void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void OnDone(Toplevel& toplevel);
    void OnClosed(Toplevel& toplevel);
    void OnFinished();

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    bool finished_ = false;
    bool changed_ = false;
    std::list<Toplevel> toplevels_;  // stable addresses: each is its handle's listener data
    Toplevel* front_ = nullptr;      // the window activated last, while it stays activated
};

} // namespace n640::cli
