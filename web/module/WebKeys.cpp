/*
 * Maps KeyboardEvent.code strings to the US layout's virtual keys and keeps the page's single
 * keyboard layout. Letters, digits, keypad digits and F keys are computed from the code's text;
 * other positions are looked up in kCodes, and unknown codes give 0. SetCharacters builds the
 * layout's character table from those virtual keys, and CharacterOf reads it, falling back to the
 * US layout.
 */
#include "web/module/WebKeys.h"

#include <array>

namespace n640 {

namespace {

struct CodeKey {
    std::string_view code;
    uint8_t vk;
};

// Positions of the full-size keyboard with the US layout's virtual keys. Letters and digits are
// built below; the keypad's Enter reads as Enter, as the driver's key table has it.
constexpr CodeKey kCodes[] = {
    {"Enter", 0x0D}, {"NumpadEnter", 0x0D}, {"Escape", 0x1B}, {"Backspace", 0x08}, {"Tab", 0x09},
    {"Space", 0x20}, {"Minus", 0xBD}, {"Equal", 0xBB}, {"BracketLeft", 0xDB}, {"BracketRight", 0xDD},
    {"Backslash", 0xDC}, {"Semicolon", 0xBA}, {"Quote", 0xDE},
    {"Backquote", 0xC0}, {"Comma", 0xBC}, {"Period", 0xBE}, {"Slash", 0xBF}, {"CapsLock", 0x14},
    {"PrintScreen", 0x2C}, {"ScrollLock", 0x91}, {"Pause", 0x13}, {"Insert", 0x2D}, {"Home", 0x24},
    {"PageUp", 0x21}, {"Delete", 0x2E}, {"End", 0x23}, {"PageDown", 0x22}, {"ArrowRight", 0x27},
    {"ArrowLeft", 0x25}, {"ArrowDown", 0x28}, {"ArrowUp", 0x26}, {"NumLock", 0x90},
    {"NumpadDivide", 0x6F}, {"NumpadMultiply", 0x6A}, {"NumpadSubtract", 0x6D}, {"NumpadAdd", 0x6B},
    {"NumpadDecimal", 0x6E}, {"ContextMenu", 0x5D}, {"ControlLeft", 0xA2}, {"ControlRight", 0xA3},
    {"ShiftLeft", 0xA0}, {"ShiftRight", 0xA1}, {"AltLeft", 0xA4}, {"AltRight", 0xA5},
    {"MetaLeft", 0x5B}, {"MetaRight", 0x5C},
};

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The number after a prefix ("F12" -> 12), -1 when the rest is not a number of one or two digits.
int NumberAfter(std::string_view code, std::string_view prefix) {
    if (!StartsWith(code, prefix)) return -1;
    const std::string_view rest = code.substr(prefix.size());
    // "F123" gives -1; "Numpad10" gives 10 and is refused by its caller's range check.
    if (rest.empty() || rest.size() > 2) return -1;
    int n = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

uint32_t VirtualKeyOfCode(std::string_view code) {
    // Letters and digits map to their own character code: "KeyA" gives 65 ('A'), "Digit7" gives 55
    // ('7').
    if (code.size() == 4 && StartsWith(code, "Key") && code[3] >= 'A' && code[3] <= 'Z') return static_cast<uint32_t>(code[3]);
    if (code.size() == 6 && StartsWith(code, "Digit") && code[5] >= '0' && code[5] <= '9') return static_cast<uint32_t>(code[5]);
    // "Numpad3" gives 0x63; "NumpadEnter" and the keypad operators are not numbers and fall
    // through to the table.
    if (const int n = NumberAfter(code, "Numpad"); n >= 0 && n <= 9) return 0x60u + static_cast<uint32_t>(n);
    // "F12" gives 0x6F + 12 = 0x7B; "F0" and "F25" fall through and, absent from the table, give
    // 0.
    if (const int n = NumberAfter(code, "F"); n >= 1 && n <= 24) return 0x6Fu + static_cast<uint32_t>(n);
    for (const CodeKey& row : kCodes) {
        if (row.code == code) return row.vk;
    }
    return 0;
}

void CWebKeyboardLayout::SetCharacters(const std::vector<std::pair<std::string, std::u16string>>& keys) {
    // Earlier characters are dropped, so positions missing from the new list fall back to the US
    // layout. Where two codes share a virtual key, as Enter and NumpadEnter do, the later pair
    // wins.
    characters_.clear();
    for (const auto& [code, text] : keys) {
        const uint32_t vk = VirtualKeyOfCode(code);
        if (vk != 0 && HasLayoutMeaning(vk) && !text.empty()) characters_[vk] = text;
    }
}

std::u16string CWebKeyboardLayout::CharacterOf(uint32_t vk) const {
    const auto it = characters_.find(vk);
    return it != characters_.end() ? it->second : us_.CharacterOf(vk);
}

CWebKeyboardLayout& WebKeyboardLayout() {
    // Built on first use and shared by every caller afterwards.
    static CWebKeyboardLayout layout;
    return layout;
}

} // namespace n640
