/*
 * Loads the program's icon resource at the system's large and small icon sizes, gives both to the
 * window through WM_SETICON, and keeps the handles until the destructor destroys them.
 */
#include "app/win/AppIcons.h"

#include "app/MainWindowModel.h"

namespace n640::win {

CAppIcons::~CAppIcons() {
    if (big_) DestroyIcon(big_);
    if (small_) DestroyIcon(small_);
}

void CAppIcons::Load(HWND window) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    // A failed load leaves the handle null, and the destructor's checks then skip it.
    big_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                         GetSystemMetrics(SM_CYICON), 0));
    small_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
}

} // namespace n640::win
