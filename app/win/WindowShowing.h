#pragma once
// The main window going out of sight and coming back: minimised, hidden to the tray, shown again
// from the tray, and at shut-down taken from the screen for good. Out of sight nothing can be
// typed into a page: a recording is stored and every capture ends; in the tray no page holds its
// sheets, nor the window its background.

#include <windows.h>

namespace n640::win {

class CServices;
class CPageSet;
class CMainFace;

class CWindowShowing {
public:
    // closing: the window's flag; once set the window does not come back.
    CWindowShowing(CServices& services, CPageSet& pages, CMainFace& face, const bool& closing)
        : services_(services), pages_(pages), face_(face), closing_(closing) {}

    void SetWindow(HWND window) { window_ = window; }
    // The window's minimise button.
    void Minimise();
    // The hide button and the keys that hide (the window goes to the tray).
    void Hide();
    // The tray icon's double click and its "Config" item.
    void ShowFromTray();
    // Hidden or minimised, also from outside (the taskbar, the system's "show desktop").
    void OnAway();
    // Shut-down: the window goes from the screen and every window it owns, directly or through
    // another (the chooser's Open dialog), is asked to close, innermost first, so that no nested
    // loop keeps the process alive.
    void Retire();

private:
    CServices& services_;
    CPageSet& pages_;
    CMainFace& face_;
    const bool& closing_;
    HWND window_ = nullptr;
};

} // namespace n640::win
