#pragma once
// The main window's face: its background sheet, the profile buttons' caption in the interface
// language, the eleven irregular buttons (tabs, profiles, OK) and the minimise and hide buttons.

#include <windows.h>

#include <array>
#include <filesystem>
#include <functional>

#include "app/MainWindowModel.h"
#include "ui/controls/win/GDIBitmapBtn.h"
#include "ui/controls/win/IrrButton.h"
#include "ui/controls/win/SkinImage.h"

namespace n640::win {

class CMainFace {
public:
    struct Calls {
        std::function<void()> minimise;
        std::function<void()> hide;
        std::function<void(int)> irrButton;               // index among the eleven
        std::function<void(int, POINT)> profileMenu;      // profile 1..5, screen point
        // Further own buttons, cut from the same sheets, made after minimise and hide.
        std::function<void(const SkinSheets&)> moreButtons;
    };
    // Loads the sheets, sizes the window and centres it on its monitor's work area, and makes
    // the buttons.
    void Create(HWND window, const std::filesystem::path& installDir, const Calls& calls);
    // The buttons' looks and the caption of the interface language; without hover, the looks of
    // IrrBitmapsAtStart until CompleteLooks.
    void ApplyLanguageLooks(bool withHover = true);
    // The hover looks, when they were left out.
    void CompleteLooks();
    void Paint(HDC dc) const;

    void HighlightTab(int page);        // 1..5
    void HighlightProfile(int slot);    // 0..4
    void HighlightProfiles(const std::function<bool(int)>& selected);
    void EnableProfilesAndOk(bool enabled);
    // The window gets its minimise box (once a mouse was found).
    void AllowMinimise();
    void RedrawOk() { irr_[kOkButton].Invalidate(); }
    // In the tray the background sheet is let go; it is read again when the window comes back.
    void LetGoBackground() { normal_ = SkinImage{}; }
    void ReloadBackground();

private:
    HWND window_ = nullptr;
    std::filesystem::path skins_;
    SkinImage normal_;
    std::array<CIrrButton, kIrrButtonCount> irr_;
    CGDIBitmapBtn minimise_, hide_;
    CBitmapHandle caption_;  // cut from the language's window-sized picture
    bool hoverPending_ = false;
};

} // namespace n640::win
