#include "functions/KeyboardLayout.h"

#include <windows.h>

namespace n640 {

namespace {

// The layout of the window in front: keyboard layouts belong to threads, and the key the user
// means is the one that window's layout produces (our own window while choosing a key).
HKL ForegroundLayout() {
    const HWND front = GetForegroundWindow();
    const DWORD thread = front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0;
    return GetKeyboardLayout(thread);
}

class CWindowsKeyboardLayout final : public IKeyboardLayout {
public:
    // Virtual key -> scan code -> text with an all-zero keyboard state.
    std::u16string CharacterOf(uint32_t vk) const override {
        if (vk == 0 || vk > 0xFF) return {};  // not a virtual key
        const HKL layout = ForegroundLayout();
        const UINT scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout);
        BYTE state[256] = {};
        wchar_t buffer[8] = {};
        int n = ToUnicodeEx(vk, scan, state, buffer, 8, 0, layout);
        if (n == 0) return {};
        if (n < 0) {
            // A dead key gives its spacing character; clear it from the layout's state so later
            // translations are unaffected.
            wchar_t scratch[8] = {};
            ToUnicodeEx(vk, scan, state, scratch, 8, 0, layout);
            n = 1;
        }
        return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
    }

    uint32_t ScanCodeOf(uint32_t vk) const override {
        if (vk == 0 || vk > 0xFF) return 0;
        return MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, ForegroundLayout());
    }

    uint32_t VirtualKeyOf(uint32_t scanCode) const override {
        if (scanCode == 0) return 0;
        return MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK_EX, ForegroundLayout());
    }
};

} // namespace

const IKeyboardLayout& PlatformKeyboardLayout() {
    static const CWindowsKeyboardLayout layout;
    return layout;
}

} // namespace n640
