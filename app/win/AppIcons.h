#pragma once
// The program's icon in the two sizes the system asks for: the window's caption and task switcher
// (big) and the notification area (small). Loaded once from the program's resources, destroyed
// with this object.

#include <windows.h>

namespace n640::win {

class CAppIcons {
public:
    CAppIcons() = default;
    CAppIcons(const CAppIcons&) = delete;
    CAppIcons& operator=(const CAppIcons&) = delete;
    ~CAppIcons();

    // Loads both sizes and gives them to the window.
    void Load(HWND window);
    HICON Small() const { return small_; }

private:
    HICON big_ = nullptr;
    HICON small_ = nullptr;
};

} // namespace n640::win
