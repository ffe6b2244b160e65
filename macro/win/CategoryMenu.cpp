#include "macro/win/CategoryMenu.h"

#include <algorithm>
#include <array>

#include "ui/controls/win/MenuExLibrary.h"

namespace n640::win {

namespace {

constexpr int kItemHeight = 24;

} // namespace

bool OpenMenuEx(HWND owner, POINT at, const std::filesystem::path& installDir, std::span<const MenuExItem> items) {
    // The caller's array has room for 200 records, as the library expects.
    std::array<MenuExItem, 200> records{};
    const size_t count = std::min(items.size(), records.size());
    std::copy_n(items.begin(), count, records.begin());
    return OpenMenuEx(owner, at, installDir, records.data(), static_cast<int>(count), kItemHeight);
}

void CloseMenuEx() { DestroyMenuExSafe(); }

} // namespace n640::win
