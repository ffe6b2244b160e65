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

std::u16string QuoteIfBlank(std::u16string_view path) {
    if (path.find(u' ') == std::u16string_view::npos) return std::u16string(path);
    std::u16string quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'"';
    quoted += path;
    quoted += u'"';
    return quoted;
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
    const ButtonRecord& record = image.buttons[input];
    if (record.type != kTypeSoftware) return {};
    std::u16string path = GetSoftPath(record);
    if (path.empty()) return {};
    switch (record.softKind) {
    case kSoftSound:
        return {SoftActionKind::PlaySound, std::move(path)};
    case kSoftProgram:
        return {SoftActionKind::Open, std::move(path)};
    case kSoftFile:
    case kSoftFolder:
        return {SoftActionKind::Open, QuoteIfBlank(path)};
    default:
        return {};
    }
}

std::vector<OpeningInput> OpeningInputs(const ProfileImage& image) {
    std::vector<OpeningInput> out;
    for (int i = 0; i < kInputCount; ++i) {
        SoftAction action = SoftwareActionFor(kInputs[static_cast<size_t>(i)].nativeEvent, image);
        if (action.kind == SoftActionKind::Open) out.push_back({i, std::move(action.path)});
    }
    return out;
}

std::u16string ImportOpensQuestion(std::u16string_view file, const std::vector<OpeningInput>& opening, bool chinese) {
    static constexpr std::u16string_view kEnglish[kInputCount] = {u"Left button",    u"Middle button", u"Right button",
                                                                  u"Forward button", u"Back button",   u"Wheel up",
                                                                  u"Wheel down"};
    static constexpr std::u16string_view kChinese[kInputCount] = {u"左键", u"中键", u"右键", u"前进键",
                                                                  u"后退键", u"滚轮向上", u"滚轮向下"};
    std::u16string text(file);
    text += chinese ? u"\n导入后，按下以下按键将打开程序或文件：\n" : u"\nWhen imported, these buttons open a program or file:\n";
    for (const OpeningInput& o : opening) {
        const auto index = static_cast<size_t>(o.input);
        text += chinese ? kChinese[index] : kEnglish[index];
        text += u": ";
        text += o.path;
        text += u"\n";
    }
    text += chinese ? u"确定要导入吗？" : u"Import it?";
    return text;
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
