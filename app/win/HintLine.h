#pragma once
// The hint line at the window's foot: the text of the control under the pointer, which the
// controls post by number, cleared when the pointer moves on.

#include <windows.h>

#include <string>

#include "ui/controls/win/Window.h"

namespace n640::win {

class CHintLine {
public:
    void Create(HWND window);
    // The pointer moved over the window's background (client coordinates in lParam).
    void OnMouseMove(LPARAM lParam);
    void Show(LPARAM id);
    void Paint(HDC dc) const;

private:
    HWND window_ = nullptr;
    std::u16string text_;
    CFontHandle font_;
};

} // namespace n640::win
