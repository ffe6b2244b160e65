#pragma once
// The main window: the one top-level window of the driver and its message hub. It draws its face,
// runs the start-up in its order, and hands its buttons and the system's notices to the pieces
// that own them: the pages, the tray icon, the mouse's presence and the profile switching. It
// holds no rule of its own (those are in MainWindowModel).

#include <windows.h>

#include <string>

#include "app/MainWindowModel.h"
#include "app/win/ApplyAnswers.h"
#include "app/win/HintLine.h"
#include "app/win/LanguageButton.h"
#include "app/win/MainFace.h"
#include "app/win/MouseWatch.h"
#include "app/win/PageSet.h"
#include "app/win/ProfileSwitching.h"
#include "app/win/Services.h"
#include "app/win/TrayIcon.h"
#include "ui/controls/win/Window.h"

namespace n640::win {

class CMainWindow : public CWindow {
public:
    explicit CMainWindow(CServices& services);
    ~CMainWindow() override;
    // Creates the window, initialises it and runs it modally until it closes.
    void Run();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& msg) override;

private:
    bool Initialise();             // false: the window is closing
    void LoadIcons();
    void CreateControls();
    bool SearchDevice();           // false: the window is closing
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
    // The session ends (or the end was called off): an apply in progress is waited for, bounded.
    void OnEndSession(bool ending);
    void OnClose();

    void OnIrrButton(int index);
    void Minimise();
    void OnOk();
    void SwitchPage(int page);
    void SelectProfileButton(int slot);
    void OnTray(LPARAM event);
    void ShowFromTray();
    void Hide();
    // Hidden or minimised: a recording is stored and every capture ends.
    void OnWindowAway();
    void ReadFirmwareVersion();
    void OnLanguageSwitch(WPARAM wParam, LPARAM lParam);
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
    HICON iconBig_ = nullptr;
    HICON iconSmall_ = nullptr;
};

} // namespace n640::win
