#include "functions/SoftwareFunctions.h"

#include <algorithm>
#include <cstdint>

#include "functions/FunctionModel.h"

namespace n640 {

int InputOfEvent(uint32_t code) {
    // The left button is deliberately absent: its event is never dispatched.
    for (int input = kInputMiddle; input < kInputCount; ++input)
        if (kInputs[input].nativeEvent == code) return input;
    return -1;
}

std::u16string WorkingFolderOf(std::u16string_view path) {
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // Where the folder part may end at the earliest: after "C:\" or after "\\server\share".
    size_t rootEnd = 0;
    if (path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
        path[1] == u':' && separator(path[2])) {
        rootEnd = 3;
    } else if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        const size_t server = path.find_first_of(u"\\/", 2);
        if (server == std::u16string_view::npos || server == 2) return {};
        const size_t share = path.find_first_of(u"\\/", server + 1);
        if (share == std::u16string_view::npos || share == server + 1) return {};
        rootEnd = share;
    } else {
        return {};
    }
    size_t last = path.size();
    while (last > rootEnd && separator(path[last - 1])) --last;  // a folder given with a trailing '\'
    while (last > rootEnd && !separator(path[last - 1])) --last;
    if (last <= rootEnd) return rootEnd == 3 ? std::u16string(path.substr(0, 3)) : std::u16string();
    // The folder without its closing separator, unless that is the drive's root.
    size_t end = last;
    while (end > rootEnd && separator(path[end - 1])) --end;
    return std::u16string(path.substr(0, std::max(end, rootEnd)));
}

SoftAction SoftwareActionFor(uint32_t code, const ProfileImage& image) {
    const int input = InputOfEvent(code);
    if (input < 0) return {};
    return SoftwareActionOf(image.buttons[input]);
}

void OnHookEvent(uintptr_t wParam, intptr_t lParam, const ProfileImage& image, IPoster& poster, WindowRef statsPage,
                 IShellActions& shell) {
    if (statsPage != nullptr) poster.Post(statsPage, msg::StatsMouseEvent, wParam, lParam);
    // Event codes are 32-bit; a wider wParam is no event of the hook.
    if (wParam > UINT32_MAX) return;
    const SoftAction action = SoftwareActionFor(static_cast<uint32_t>(wParam), image);
    switch (action.kind) {
    case SoftActionKind::PlaySound:
        shell.PlaySoundFile(action.path);
        break;
    case SoftActionKind::Open:
        shell.Open(action.path);
        break;
    case SoftActionKind::None:
        break;
    }
}

} // namespace n640
