#include "config/SoftwareAction.h"

#include "config/FunctionType.h"

namespace n640 {

std::u16string QuoteIfBlank(std::u16string_view path) {
    if (path.find(u' ') == std::u16string_view::npos) return std::u16string(path);
    std::u16string quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'"';
    quoted += path;
    quoted += u'"';
    return quoted;
}

SoftAction SoftwareActionOf(const ButtonRecord& record) {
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
    // The left button is left out: a software function on it performs nothing.
    for (int i = kInputMiddle; i < kInputCount; ++i) {
        SoftAction action = SoftwareActionOf(image.buttons[i]);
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

}  // namespace n640
