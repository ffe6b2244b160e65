/*
 * Turns a button record's software function into the action a press would perform, and builds the
 * import question from those actions. SoftwareActionOf reads the record's type, softKind and
 * GetSoftPath. OpeningInputs applies it to the inputs from the middle button onward.
 * ImportOpensQuestion then writes one line per such input and marks the paths that IsRemotePath
 * takes for UNC paths. Only file and folder paths are quoted; program and sound paths pass through
 * as stored.
 */
#include "config/SoftwareAction.h"

#include "config/FunctionType.h"

#include <algorithm>

namespace n640 {

// Only a blank triggers quoting. For example, C:\My Files\a.txt becomes "C:\My Files\a.txt", with
// two extra characters reserved for the quotes, while C:\a.txt comes back unchanged.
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
    // A record of another type, an empty path or an unknown softKind each yield the default
    // SoftAction, whose kind is None.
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

// Traces: \\host\share has two slashes and then 'h', so it is remote. ///x has a third slash, so
// it is not. \\?\C:\x leaves "C:\x", which is not UNC, so it is not remote. \\?\UNC\h is remote.
bool IsRemotePath(std::u16string_view path) {
    if (!path.empty() && path.front() == u'"') path.remove_prefix(1);
    auto slash = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (path.size() < 3 || !slash(path[0]) || !slash(path[1])) return false;
    // \\?\ and \\.\ prefixes: a remote path only in the \\?\UNC\ form.
    if ((path[2] == u'?' || path[2] == u'.') && (path.size() == 3 || slash(path[3]))) {
        // rest starts after the four-character prefix. The min covers a bare "\\?" of length 3,
        // whose rest is empty and so is judged not remote.
        const std::u16string_view rest = path.substr(std::min<size_t>(4, path.size()));
        if (rest.size() < 4) return false;
        const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        return upper(rest[0]) == u'U' && upper(rest[1]) == u'N' && upper(rest[2]) == u'C' && slash(rest[3]);
    }
    return !slash(path[2]);
}

std::vector<OpeningInput> OpeningInputs(const ProfileImage& image) {
    std::vector<OpeningInput> out;
    // The left button is left out: a software function on it performs nothing.
    for (int i = kInputMiddle; i < kInputCount; ++i) {
        SoftAction action = SoftwareActionOf(image.buttons[i]);
        if (action.kind != SoftActionKind::None)
            out.push_back({i, std::move(action.path), action.kind == SoftActionKind::PlaySound});
    }
    return out;
}

std::u16string ImportOpensQuestion(std::u16string_view file, const std::vector<OpeningInput>& opening, bool chinese) {
    // Both tables are indexed by input number and hold kInputCount labels in input order. o.input
    // must therefore lie in [0, kInputCount).
    static constexpr std::u16string_view kEnglish[kInputCount] = {u"Left button",    u"Middle button", u"Right button",
                                                                  u"Forward button", u"Back button",   u"Wheel up",
                                                                  u"Wheel down"};
    static constexpr std::u16string_view kChinese[kInputCount] = {u"左键", u"中键", u"右键", u"前进键",
                                                                  u"后退键", u"滚轮向上", u"滚轮向下"};
    std::u16string text(file);
    text += chinese ? u"\n导入后，按下以下按键将打开程序或文件，或播放声音：\n"
                    : u"\nWhen imported, these buttons open a program or file, or play a sound:\n";
    for (const OpeningInput& o : opening) {
        const auto index = static_cast<size_t>(o.input);
        text += chinese ? kChinese[index] : kEnglish[index];
        if (o.sound) text += chinese ? u"（声音）" : u" (sound)";
        text += u": ";
        text += o.path;
        // The test runs on the path as stored, including any quotes added by QuoteIfBlank, which
        // IsRemotePath skips.
        if (IsRemotePath(o.path))
            text += chinese ? u"  ← 位于其他计算机，Windows 会向其发送您的登录凭据"
                            : u"  <- on another computer: Windows sends it your sign-in";
        text += u"\n";
    }
    text += chinese ? u"确定要导入吗？" : u"Import it?";
    return text;
}

}  // namespace n640
