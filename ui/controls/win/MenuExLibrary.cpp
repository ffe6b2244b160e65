/*
 * Keeps one process-wide MenuExLibrary record, filled by the first LoadMenuEx under
 * std::call_once, and builds the menu calls on it. EnsureMenuEx and OpenMenuEx both load through
 * LoadMenuEx, so the installDir of whichever call comes first decides the file. DestroyMenuExSafe
 * only reads the record and does nothing while it is still empty.
 */
#include "ui/controls/win/MenuExLibrary.h"

#include <mutex>
#include <string>

#include "platform/Notifier.h"
#include "platform/OwnLibrary.h"

namespace n640::win {
namespace {

// A function-local static, so LoadedMenuEx before any load returns an empty record whose entry
// points are null and whose Ok() is false.
MenuExLibrary& State() {
    static MenuExLibrary lib;
    return lib;
}

MenuExLibrary Load(const std::filesystem::path& installDir) {
    MenuExLibrary lib;
    const OwnLibrary library = LoadOwnLibrary(installDir, kMenuExFileName);
    lib.file = library.file;
    lib.error = library.failure;
    // Unlike the next two lookups, this one is given no error string to write to, so its absence
    // is not reported.
    lib.preTranslate = reinterpret_cast<DllPreTranslateMessageFn>(OwnLibraryEntry(library, "DllPreTranslateMessage", nullptr));
    lib.createMenuEx = reinterpret_cast<CreateMenuExFn>(OwnLibraryEntry(library, "CreateMenuEx", &lib.error));
    lib.destroyMenuEx = reinterpret_cast<DestroyMenuExFn>(OwnLibraryEntry(library, "DestroyMenuEx", &lib.error));
    return lib;
}

} // namespace

const MenuExLibrary& LoadMenuEx(const std::filesystem::path& installDir) {
    static std::once_flag once;  // once; the library stays loaded
    // call_once also makes concurrent first callers wait until State is filled; the installDir of
    // any later call is ignored.
    std::call_once(once, [&] { State() = Load(installDir); });
    return State();
}

const MenuExLibrary& LoadedMenuEx() { return State(); }

bool EnsureMenuEx(HWND owner, const std::filesystem::path& installDir) {
    const MenuExLibrary& lib = LoadMenuEx(installDir);
    if (!lib.Ok()) {
        // Said once: the file, the call that failed and the system's code.
        static bool told = false;
        if (!told) {
            // told is set before the box is shown, so a second call made while the modal box runs
            // its message loop shows no second box.
            told = true;
            ShowSystemMessageBox(lib.error, owner);
        }
    }
    return lib.Ok();
}

bool OpenMenuEx(HWND owner, POINT at, const std::filesystem::path& installDir, const MenuExItem* items, int count,
                int itemHeight) {
    if (!EnsureMenuEx(owner, installDir)) return false;
    const MenuExLibrary& lib = LoadedMenuEx();
    // The first and fourth pictures are the same file, and so are the fifth and eighth.
    const std::filesystem::path menu = installDir / L"skins" / L"Menu";
    const std::wstring p[kMenuExPictureCount] = {
        (menu / L"MenuNorL.BMP").wstring(),       (menu / L"MenuOverL.BMP").wstring(),
        (menu / L"MenuDownL.BMP").wstring(),      (menu / L"MenuNorL.BMP").wstring(),
        (menu / L"MenuNorHaveSub.BMP").wstring(), (menu / L"MenuOverHaveSub.BMP").wstring(),
        (menu / L"MenuDownHaveSub.BMP").wstring(), (menu / L"MenuNorHaveSub.BMP").wstring()};
    // The strings in p live until the return, so their c_str pointers stay valid for the whole
    // call; a nonzero result counts as an opened menu.
    return lib.createMenuEx(owner, itemHeight, &at, 0x676153, 0xFFFFFF, 0xB98C15, p[0].c_str(), p[1].c_str(),
                            p[2].c_str(), p[3].c_str(), p[4].c_str(), p[5].c_str(), p[6].c_str(), p[7].c_str(), items,
                            count) != 0;
}

void DestroyMenuExSafe() {
    const MenuExLibrary& lib = LoadedMenuEx();
    if (lib.destroyMenuEx) lib.destroyMenuEx();
}

} // namespace n640::win
