#pragma once
// The main window: the one top-level window of the driver and its message hub. It runs the start-up
// and the shut-down in their order, and hands its buttons and the system's notices to the pieces
// that own them: the face, the pages, the tray icon, the mouse's presence, the profile switching,
// the window's showing and hiding, the session's end. It holds no rule of its own (those are in
// MainWindowModel).

#include <windows.h>

#include <filesystem>
#include <string>

#include "app/MainWindowModel.h"
#include "app/win/AppIcons.h"
#include "app/win/ApplyAnswers.h"
#include "app/win/HintLine.h"
#include "app/win/LanguageButton.h"
#include "app/win/MainFace.h"
#include "app/win/MouseWatch.h"
#include "app/win/PageSet.h"
#include "app/win/ProfileSwitching.h"
#include "app/win/Services.h"
#include "app/win/SessionEnding.h"
#include "app/win/TrayIcon.h"
#include "app/win/UpdaterLaunch.h"
#include "app/win/WindowShowing.h"
#include "ui/controls/win/Window.h"

namespace n640::win {

class CMainWindow : public CWindow {
public:
    explicit CMainWindow(CServices& services);
    ~CMainWindow() override;
    // Creates the window, initialises it and runs it modally until it closes.
    void Run();
    // Starts decoding the first window's built-in pictures on a worker (GDI+ started).
    static void DecodeFirstPicturesAhead(const std::filesystem::path& installDir);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& msg) override;

private:
    bool Initialise();             // false: the window is closing
    void CreateControls();
    bool SearchDevice();           // false: the window is closing
    void AddTrayIcon();
    // What a mouse found at start, or arriving later, starts once: the apply worker, the updater's
    // timer and the minimise box.
    void StartWithMouse();
    void PostClose();

    // One handler per message.
    void Paint(HDC dc);
    void OnLeftButtonDown(LPARAM lParam);
    void OnCommand(WPARAM wParam);
    void OnRestoreDefaults();
    void OnTimer(WPARAM id);
    void OnClose();

    void OnIrrButton(int index);
    void OnOk();
    void SelectProfileButton(int slot);
    void OnTray(LPARAM event);
    void ReadFirmwareVersion();
    void ShutDown();

    CServices& services_;
    bool closing_ = false;
    bool shutDown_ = false;
    bool linkCreated_ = false;

    CMainFace face_;
    CLanguageButton language_{services_};
    CPageSet pages_;
    CHintLine hint_;
    CTrayIcon tray_;
    CMouseWatch mouse_{services_, closing_,
                       {[this](std::optional<int> version) { pages_.SetFirmwareVersion(version); },
                        [this] { StartWithMouse(); }}};
    CProfileSwitching switching_{services_, tray_, closing_, [this](int slot) {
                                     face_.HighlightProfile(slot);
                                     pages_.Refresh();
                                 }};
    CApplyAnswers answers_{services_, switching_, mouse_, closing_, [this] { face_.RedrawOk(); }};
    CWindowShowing showing_{services_, pages_, face_, closing_};
    CSessionEnding sessionEnd_{services_, pages_, answers_, [this] { OnClose(); }};
    CUpdaterLaunch updater_{services_};
    CAppIcons icons_;
};

} // namespace n640::win
