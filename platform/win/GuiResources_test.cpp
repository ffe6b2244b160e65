// The process's GDI and USER object counts follow exactly what it creates and destroys: the
// system's answer on Windows, the handle-table walk under Wine.

#include "platform/win/GuiResources.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace n640 {
namespace {

struct Kind {
    const char* name;
    unsigned (*count)();
    // Creates one object (or a small tree) and returns how to destroy it and how many objects it is.
    std::function<std::function<void()>(unsigned& objects)> make;
};

HWND Window(HWND parent, DWORD style) {
    return CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 10, 10, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds{
        {"bitmap", CountGdiObjects,
         [](unsigned& n) {
             n = 1;
             HBITMAP b = CreateBitmap(4, 4, 1, 32, nullptr);
             return std::function<void()>([b] { DeleteObject(b); });
         }},
        {"brush, pen and font", CountGdiObjects,
         [](unsigned& n) {
             n = 3;
             HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
             HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
             HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
             return std::function<void()>([=] {
                 DeleteObject(brush);
                 DeleteObject(pen);
                 DeleteObject(font);
             });
         }},
        {"memory DC", CountGdiObjects,
         [](unsigned& n) {
             n = 1;
             HDC dc = CreateCompatibleDC(nullptr);
             return std::function<void()>([dc] { DeleteDC(dc); });
         }},
        {"window with two children", CountUserObjects,
         [](unsigned& n) {
             n = 3;
             HWND top = Window(nullptr, WS_POPUP);
             Window(top, WS_CHILD);
             Window(top, WS_CHILD);
             return std::function<void()>([top] { DestroyWindow(top); });
         }},
        {"message-only window", CountUserObjects,
         [](unsigned& n) {
             n = 1;
             HWND w = Window(HWND_MESSAGE, 0);
             return std::function<void()>([w] { DestroyWindow(w); });
         }},
        {"menu with a submenu", CountUserObjects,
         [](unsigned& n) {
             n = 2;
             HMENU bar = CreateMenu();
             AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"sub");
             return std::function<void()>([bar] { DestroyMenu(bar); });
         }},
        {"icon", CountUserObjects,
         [](unsigned& n) {
             n = 1;
             const BYTE andMask[4 * 4] = {}, xorMask[4 * 4] = {};
             HICON icon = CreateIcon(GetModuleHandleW(nullptr), 16, 2, 1, 1, andMask, xorMask);
             return std::function<void()>([icon] { DestroyIcon(icon); });
         }},
        {"accelerator table", CountUserObjects,
         [](unsigned& n) {
             n = 1;
             ACCEL key{FVIRTKEY, 'A', 1};
             HACCEL table = CreateAcceleratorTableW(&key, 1);
             return std::function<void()>([table] { DestroyAcceleratorTable(table); });
         }},
    };
    return kinds;
}

TEST(GuiResources, CountsFollowWhatTheProcessCreatesAndDestroys) {
    // While a thread has a window, the system keeps its own window for the thread's input method
    // beside it (Wine makes it with the first window and drops it with the last): one window held
    // over the whole test keeps it out of the comparisons.
    HWND anchor = Window(nullptr, WS_POPUP);
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // A first round lets the system make what it makes once per process (a class's cursor)
        // before the counts are compared.
        unsigned objects = 0;
        kind.make(objects)();
        const unsigned before = kind.count();
        std::vector<std::function<void()>> destroy;
        for (int i = 0; i < 3; ++i) destroy.push_back(kind.make(objects));
        EXPECT_EQ(kind.count(), before + 3 * objects);
        for (auto& d : destroy) d();
        EXPECT_EQ(kind.count(), before);
    }
    DestroyWindow(anchor);
}

TEST(GuiResources, TheProcessHoldsObjectsOfBothKinds) {
    // Every process holds its stock GDI objects; a window is a USER object.
    HWND w = Window(nullptr, WS_POPUP);
    EXPECT_GT(CountGdiObjects(), 0u);
    EXPECT_GT(CountUserObjects(), 0u);
    DestroyWindow(w);
}

} // namespace
} // namespace n640
