#pragma once
// MenuEx.dll, the one loader of it for the whole program: loaded once by its full path in
// InstallDir (never by bare name, see platform/OwnLibrary.h) and never unloaded. Its three entry
// points are kept process-wide; a missing library or entry point is reported once with the file,
// the failed call and the system's error code.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "menuex/MenuExApi.h"

namespace n640::win {

inline constexpr std::u16string_view kMenuExFileName = u"MenuEx.dll";

struct MenuExLibrary {
    CreateMenuExFn createMenuEx = nullptr;
    DestroyMenuExFn destroyMenuEx = nullptr;
    DllPreTranslateMessageFn preTranslate = nullptr;
    std::filesystem::path file;
    std::u16string error;  // empty when the library and the two called entry points were found
    // Usable: the library and "CreateMenuEx" and "DestroyMenuEx" are there.
    bool Ok() const { return createMenuEx && destroyMenuEx; }
};

// The first call loads the library from installDir; later calls return the same result.
const MenuExLibrary& LoadMenuEx(const std::filesystem::path& installDir);
// What the first LoadMenuEx found; nothing before it.
const MenuExLibrary& LoadedMenuEx();

// Loads the library (the first time) and says once, in a message box owned by owner, what is
// missing when it cannot be used. True when the menu can be opened.
bool EnsureMenuEx(HWND owner, const std::filesystem::path& installDir);

// Closes an open menu; harmless without one or without the library.
void DestroyMenuExSafe();

// Opens the skinned menu at a screen point with the program's colours (background 0x676153, text
// 0xFFFFFF, highlight 0xB98C15) and the eight pictures of InstallDir\skins\Menu; the choice
// reaches owner as msg::MenuItemChosen with the item's id. False when the library is missing (said once in a
// message box) or no menu opened.
bool OpenMenuEx(HWND owner, POINT at, const std::filesystem::path& installDir, const MenuExItem* items, int count,
                int itemHeight = 24);

} // namespace n640::win
