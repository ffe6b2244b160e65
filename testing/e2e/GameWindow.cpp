// A small window the profile-switching end-to-end test brings to the front under Wine, copied as
// game1.exe, game2.exe and notes.exe so that each runs as its own program.
//
//   GameWindow TITLE          a window with the title; each time it becomes the active window it
//                             raises EVENT_SYSTEM_FOREGROUND for itself
//   GameWindow front TITLE    brings the window with the title to the front, raising the event
//                             for it (also for a window of another program, such as the driver's),
//                             and prints "front TICK", the moment (GetTickCount64) it did so
//   GameWindow close TITLE    posts WM_CLOSE to the window with the title
//   GameWindow post TITLE MSG WPARAM LPARAM
//                             posts a message to the window with the title
//
// Windows raises EVENT_SYSTEM_FOREGROUND itself whenever the foreground window changes; Wine 8
// does not, so the test windows raise it as the system would. The driver sees it through the same
// out-of-context hook either way.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

LRESULT CALLBACK GameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"front") == 0) {
        HWND window = FindWindowW(nullptr, argv[2]);
        if (window == nullptr) return 1;
        // The moment of the change (GetTickCount64), for the profile-switch benchmark.
        std::printf("front %llu\n", static_cast<unsigned long long>(GetTickCount64()));
        std::fflush(stdout);
        SetForegroundWindow(window);
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
        return 0;
    }
    if (argc == 6 && std::wcscmp(argv[1], L"post") == 0) {
        HWND window = FindWindowW(nullptr, argv[2]);
        return window != nullptr && PostMessageW(window, static_cast<UINT>(_wtoi(argv[3])), _wtoi(argv[4]), _wtoi(argv[5]))
                   ? 0
                   : 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"close") == 0) {
        HWND window = FindWindowW(nullptr, argv[2]);
        return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (argc != 2) return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = GameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"N640TestGame";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(L"N640TestGame", argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    SetForegroundWindow(window);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
