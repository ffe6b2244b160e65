#include "platform/win/GuiResources.h"

#include <windows.h>

namespace n640 {
namespace {

// A GDI handle is its table index in the low word and a reuse count in the high word. Wine takes a
// handle whose high word is 0 for the live object at that index, and its table holds only this
// process's objects, so every index names at most one of ours.
constexpr unsigned kGdiTableSize = 0x10000;

// USER handles (windows, menus, icons and cursors, accelerator tables) are even numbers from 0x20
// up to 0xFFEE in the low word; as with GDI handles, Wine takes a high word of 0 for "whatever
// lives at that index". For a menu, icon or accelerator table the object must belong to this
// process to be found; windows are counted by enumeration instead.
constexpr unsigned kFirstUserHandle = 0x20;
constexpr unsigned kLastUserHandle = 0xFFEE;

HANDLE AtIndex(unsigned index) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(index)); }

BOOL CALLBACK CountChild(HWND, LPARAM counter) {
    ++*reinterpret_cast<unsigned*>(counter);
    return TRUE;
}

// Counts a top-level (or message-only) window of this process with all its descendants.
void CountWindowTree(HWND w, unsigned& count) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId()) return;
    ++count;
    EnumChildWindows(w, CountChild, reinterpret_cast<LPARAM>(&count));
}

BOOL CALLBACK CountTopLevel(HWND w, LPARAM counter) {
    CountWindowTree(w, *reinterpret_cast<unsigned*>(counter));
    return TRUE;
}

unsigned CountWindows() {
    unsigned count = 0;
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
    // Message-only windows are not among the top-level windows EnumWindows lists.
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
        CountWindowTree(w, count);
    return count;
}

// user32's GetCursorFrameInfo answers for any live icon or cursor and creates nothing, unlike
// GetIconInfo (which hands out copies of the icon's bitmaps).
using CursorFrameInfo = HCURSOR(WINAPI*)(HCURSOR, DWORD, DWORD, DWORD*, DWORD*);

CursorFrameInfo CursorFrameInfoEntry() {
    static const CursorFrameInfo entry = reinterpret_cast<CursorFrameInfo>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetCursorFrameInfo")));
    return entry;
}

} // namespace

unsigned WalkGdiObjects() {
    unsigned count = 0;
    for (unsigned index = 0; index < kGdiTableSize; ++index)
        if (GetObjectType(AtIndex(index)) != 0) ++count;
    return count;
}

// Counted: this process's windows (all threads, with their child windows, message-only ones too),
// menus, icons and cursors (shared ones loaded from resources included), accelerator tables.
// Not counted: hooks and window-position structures (BeginDeferWindowPos). Under Wine the system
// cursors a process loads (LoadCursor(nullptr, IDC_ARROW)) are its own objects and are counted.
unsigned WalkUserObjects() {
    unsigned count = CountWindows();
    const CursorFrameInfo frameInfo = CursorFrameInfoEntry();
    for (unsigned index = kFirstUserHandle; index <= kLastUserHandle; index += 2) {
        HANDLE h = AtIndex(index);
        DWORD rate = 0, steps = 0;
        if (IsMenu(static_cast<HMENU>(h)) ||
            (frameInfo && frameInfo(static_cast<HCURSOR>(h), 0, 0, &rate, &steps) != nullptr) ||
            CopyAcceleratorTableW(static_cast<HACCEL>(h), nullptr, 0) > 0)
            ++count;
    }
    return count;
}

unsigned CountGdiObjects() {
    const DWORD answer = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    return answer != 0 ? answer : WalkGdiObjects();
}

unsigned CountUserObjects() {
    const DWORD answer = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    return answer != 0 ? answer : WalkUserObjects();
}

bool AnswerGuiResourceQuery(unsigned message, std::uintptr_t which, std::intptr_t& answer) {
    static const UINT query = RegisterWindowMessageW(kGuiResourceCountMessage);
    if (query == 0 || message != query) return false;
    answer = which == 0 ? CountGdiObjects() : CountUserObjects();
    return true;
}

} // namespace n640
