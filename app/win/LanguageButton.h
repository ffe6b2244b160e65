#pragma once
// The language button in the window's corner with its menu and the flag beside it, and the
// language switch the menu (or the start-up) asks for.

#include <windows.h>

#include <functional>

#include "app/MainWindowModel.h"
#include "ui/controls/win/GDIBitmapBtn.h"
#include "ui/controls/win/LanguageMenu.h"

namespace n640::win {

class CServices;

class CLanguageButton {
public:
    explicit CLanguageButton(CServices& services) : services_(services) {}

    void CreateButton(HWND parent, const SkinSheets& sheets);
    void CreateFlag(HWND parent);
    void ShowFlag(uint32_t picture);
    HWND Flag() const { return flag_; }
    // Every press and release on the window's thread, before it is dispatched: a press that closes
    // the open menu must not open it again.
    void Watch(const MSG& msg);
    // The language switch message. When the interface language changed, the flag shows it, then
    // followLanguage brings the window's texts and looks along, then the whole window is redrawn.
    void OnSwitch(WPARAM wParam, LPARAM lParam, const std::function<void()>& followLanguage);

private:
    void OpenMenu();

    CServices& services_;
    HWND parent_ = nullptr;
    CGDIBitmapBtn button_;
    HWND flag_ = nullptr;
    CLanguageMenu menu_;
    CMenuButtonToggle toggle_;
};

} // namespace n640::win
