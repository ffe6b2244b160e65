/*
 * Converts between HID keyboard usages and Windows virtual-key codes, and builds the display text
 * for keys, key-combination codes and macro event keys. Naming a key checks kKeyNames first and
 * asks an IKeyboardLayout for the key's character only when no row matches. The layout-aware
 * conversions send character keys through the layout's scan codes and the position table of
 * KeyboardLayout.cpp, and fall back to kUsageVkTable otherwise. CombinationText chains the two:
 * stored usage, then the virtual key through the layout, then its name. Every lookup is a linear
 * scan in which the first matching row wins.
 */
#include "functions/KeyNames.h"

#include "functions/KeyboardLayout.h"
#include "i18n/UiLanguage.h"

namespace n640 {

namespace {

// A row may carry an empty name (0x00, 0xFF); KeyName returns that empty name as it is, and those
// codes never reach the layout.
struct KeyNameRow {
    uint8_t vk;
    std::u16string_view name;
};

// Keys named by the program itself; every other key is named by the keyboard layout.
constexpr KeyNameRow kKeyNames[] = {
    {0x00, u""}, {0xFF, u""},
    {0x08, u"Backspace"}, {0x09, u"Tab"}, {0x0C, u"Clr"},
    {0x0D, u"Enter"}, {0x2B, u"Enter"},
    {0x10, u"Shift"}, {0x11, u"Ctrl"}, {0x12, u"Alt"}, {0x13, u"Pause"}, {0x14, u"CapsLock"},
    {0x1B, u"Esc"}, {0x20, u"Space"},
    {0x21, u"PageUp"}, {0x22, u"PageDown"}, {0x23, u"End"}, {0x24, u"Home"},
    {0x25, u"Left"}, {0x26, u"Up"}, {0x27, u"Right"}, {0x28, u"Down"},
    {0x29, u"Select"}, {0x2A, u"Print"}, {0x2C, u"PrtSc SysRq"}, {0x2D, u"Insert"},
    {0x2E, u"Delete"}, {0x2F, u"Help"},
    {0x5B, u"LWin"}, {0x5C, u"RWin"}, {0x5D, u"App"},
    {0x60, u"(0)"}, {0x61, u"(1)"}, {0x62, u"(2)"}, {0x63, u"(3)"}, {0x64, u"(4)"},
    {0x65, u"(5)"}, {0x66, u"(6)"}, {0x67, u"(7)"}, {0x68, u"(8)"}, {0x69, u"(9)"},
    {0x6A, u"(*)"}, {0x6B, u"(+)"}, {0x6C, u"\\"}, {0x6D, u"(-)"}, {0x6E, u"(.)"}, {0x6F, u"(/)"},
    {0x70, u"F1"}, {0x71, u"F2"}, {0x72, u"F3"}, {0x73, u"F4"}, {0x74, u"F5"}, {0x75, u"F6"},
    {0x76, u"F7"}, {0x77, u"F8"}, {0x78, u"F9"}, {0x79, u"F10"}, {0x7A, u"F11"}, {0x7B, u"F12"},
    {0x90, u"Numlock"}, {0x91, u"Scroll Lock"},
    {0xA0, u"LShift"}, {0xA1, u"RShift"}, {0xA2, u"LCtrl"}, {0xA3, u"RCtrl"},
    {0xA4, u"LAlt"}, {0xA5, u"RAlt"},
};

} // namespace

// Both directions scan the rows from the front, so order only matters where a virtual key repeats:
// 0x0D belongs to main Enter (usage 0x28) before keypad Enter (0x58), so VkToUsage(0x0D) gives
// 0x28. No row uses usage 0 or vk 0, so a result of 0 always means "not found".
constexpr std::array<UsageVkPair, 107> kUsageVkTable = {{
    // Escape, F1..F12
    {0x29, 0x1B},
    {0x3A, 0x70}, {0x3B, 0x71}, {0x3C, 0x72}, {0x3D, 0x73}, {0x3E, 0x74}, {0x3F, 0x75},
    {0x40, 0x76}, {0x41, 0x77}, {0x42, 0x78}, {0x43, 0x79}, {0x44, 0x7A}, {0x45, 0x7B},
    // letters a..z
    {0x04, 0x41}, {0x05, 0x42}, {0x06, 0x43}, {0x07, 0x44}, {0x08, 0x45}, {0x09, 0x46},
    {0x0A, 0x47}, {0x0B, 0x48}, {0x0C, 0x49}, {0x0D, 0x4A}, {0x0E, 0x4B}, {0x0F, 0x4C},
    {0x10, 0x4D}, {0x11, 0x4E}, {0x12, 0x4F}, {0x13, 0x50}, {0x14, 0x51}, {0x15, 0x52},
    {0x16, 0x53}, {0x17, 0x54}, {0x18, 0x55}, {0x19, 0x56}, {0x1A, 0x57}, {0x1B, 0x58},
    {0x1C, 0x59}, {0x1D, 0x5A},
    // digits 1..9, 0
    {0x1E, 0x31}, {0x1F, 0x32}, {0x20, 0x33}, {0x21, 0x34}, {0x22, 0x35}, {0x23, 0x36},
    {0x24, 0x37}, {0x25, 0x38}, {0x26, 0x39}, {0x27, 0x30},
    // Tab, Caps Lock, Enter, Backspace, Space
    {0x2B, 0x09}, {0x39, 0x14}, {0x28, 0x0D}, {0x2A, 0x08}, {0x2C, 0x20},
    // [ ] \ ; ' , . / ` = -
    {0x2F, 0xDB}, {0x30, 0xDD}, {0x31, 0xDC}, {0x33, 0xBA}, {0x34, 0xDE}, {0x36, 0xBC},
    {0x37, 0xBE}, {0x38, 0xBF}, {0x35, 0xC0}, {0x2E, 0xBB}, {0x2D, 0xBD},
    // Print Screen, Scroll Lock, Pause, Insert, Home, Page Up, Delete, End, Page Down
    {0x46, 0x2C}, {0x47, 0x91}, {0x48, 0x13}, {0x49, 0x2D}, {0x4A, 0x24}, {0x4B, 0x21},
    {0x4C, 0x2E}, {0x4D, 0x23}, {0x4E, 0x22},
    // Up, Down, Left, Right
    {0x52, 0x26}, {0x51, 0x28}, {0x50, 0x25}, {0x4F, 0x27},
    // keypad 1..9, 0, +, -, *, /, Num Lock, Enter, .
    {0x59, 0x61}, {0x5A, 0x62}, {0x5B, 0x63}, {0x5C, 0x64}, {0x5D, 0x65}, {0x5E, 0x66},
    {0x5F, 0x67}, {0x60, 0x68}, {0x61, 0x69}, {0x62, 0x60},
    {0x57, 0x6B}, {0x56, 0x6D}, {0x55, 0x6A}, {0x54, 0x6F}, {0x53, 0x90}, {0x58, 0x0D},
    {0x63, 0x6E},
    // left Ctrl, Shift, Alt, GUI; right Ctrl, Shift, Alt, GUI; Application
    {0xE0, 0xA2}, {0xE1, 0xA0}, {0xE2, 0xA4}, {0xE3, 0x5B},
    {0xE4, 0xA3}, {0xE5, 0xA1}, {0xE6, 0xA5}, {0xE7, 0x5C}, {0x65, 0x5D},
    // the mouse's left, right and middle button
    {0xF0, 0x01}, {0xF1, 0x02}, {0xF2, 0x04},
}};
// An initializer one row short would leave a zero row at the end unnoticed.
static_assert(kUsageVkTable.back().usage == 0xF2 && kUsageVkTable.back().vk == 0x04);

// The array size must equal the number of initializers; the static_assert after the table checks
// the last row.
constexpr std::array<MacroKeyRow, 106> kMacroKeyTable = {{
    {'Q', u"Q"}, {'W', u"W"}, {'E', u"E"}, {'R', u"R"}, {'T', u"T"}, {'Y', u"Y"}, {'U', u"U"},
    {'I', u"I"}, {'O', u"O"}, {'P', u"P"}, {'A', u"A"}, {'S', u"S"}, {'D', u"D"}, {'F', u"F"},
    {'G', u"G"}, {'H', u"H"}, {'J', u"J"}, {'K', u"K"}, {'L', u"L"}, {'Z', u"Z"}, {'X', u"X"},
    {'C', u"C"}, {'V', u"V"}, {'B', u"B"}, {'N', u"N"}, {'M', u"M"},
    {0xC0, u"~"},
    {0x31, u"1"}, {0x32, u"2"}, {0x33, u"3"}, {0x34, u"4"}, {0x35, u"5"}, {0x36, u"6"},
    {0x37, u"7"}, {0x38, u"8"}, {0x39, u"9"}, {0x30, u"0"},
    {0xBD, u"-"}, {0xBB, u"="}, {0x08, u"Backspace"}, {0xDC, u"|"}, {0xDB, u"["}, {0xDD, u"]"},
    {0xBA, u";"}, {0xDE, u"'"}, {0x0D, u"Enter"}, {0xBC, u"<"}, {0xBE, u">"}, {0xBF, u"?"},
    {0x09, u"Tab"}, {0x14, u"Cap"},
    {0xA0, u"L_Shift"}, {0xA2, u"L_Ctrl"}, {0xA4, u"L_Alt"}, {0x5B, u"L_Win"},
    {0xA1, u"R_Shift"}, {0xA3, u"R_Ctrl"}, {0xA5, u"R_Alt"}, {0x5C, u"R_Win"},
    {0x20, u"Space"}, {0x1B, u"ESC"},
    {0x70, u"F1"}, {0x71, u"F2"}, {0x72, u"F3"}, {0x73, u"F4"}, {0x74, u"F5"}, {0x75, u"F6"},
    {0x76, u"F7"}, {0x77, u"F8"}, {0x78, u"F9"}, {0x79, u"F10"}, {0x7A, u"F11"}, {0x7B, u"F12"},
    {0x61, u"NUM 1"}, {0x62, u"NUM 2"}, {0x63, u"NUM 3"}, {0x64, u"NUM 4"}, {0x65, u"NUM 5"},
    {0x66, u"NUM 6"}, {0x67, u"NUM 7"}, {0x68, u"NUM 8"}, {0x69, u"NUM 9"}, {0x60, u"NUM 0"},
    {0x6D, u"NUM -"}, {0x6B, u"NUM +"}, {0x6A, u"NUM *"}, {0x6F, u"NUM /"},
    {0x6C, u"NUM Enter"}, {0x6E, u"NUM Del"}, {0x90, u"NUM Lock"},
    {0x2A, u"Print"}, {0x91, u"Scroll"}, {0x13, u"Pause"}, {0x2D, u"Insert"}, {0x24, u"Home"},
    {0x2E, u"Delete"}, {0x23, u"End"}, {0x21, u"Page Up"}, {0x22, u"Page Down"},
    {0x26, u"UP"}, {0x28, u"DOWN"}, {0x25, u"LEFT"}, {0x27, u"RIGHT"},
    {0x01, u"Left Button"}, {0x02, u"Right Button"}, {0x04, u"Middle Button"},
}};
// Trailing rows left out of a short initializer would be value-initialized with vk 0 and an empty
// name, and this check on the last row would fail.
static_assert(kMacroKeyTable.back().vk == 0x04 && !kMacroKeyTable.back().name.empty());

// On Windows the platform layout is the one of the window in front, so the same code can name
// differently over time.
std::u16string KeyName(uint32_t vk) { return KeyName(vk, PlatformKeyboardLayout()); }

std::u16string KeyName(uint32_t vk, const IKeyboardLayout& layout) {
    // Rejecting here keeps the layout from being asked about a code that is no virtual key, e.g.
    // 0x141.
    if (vk > 0xFF) return {};
    for (const KeyNameRow& row : kKeyNames) {
        if (row.vk == vk) return std::u16string(row.name);
    }
    // Example: 'A' with a layout answering "a" gives "A"; a layout answering "" gives "".
    return KeyCharacterName(layout.CharacterOf(vk));
}

uint8_t UsageToVk(uint8_t usage) {
    for (const UsageVkPair& row : kUsageVkTable) {
        if (row.usage == usage) return row.vk;
    }
    return 0;
}

uint8_t VkToUsage(uint8_t vk) {
    for (const UsageVkPair& row : kUsageVkTable) {
        if (row.vk == vk) return row.usage;
    }
    return 0;
}

// Only usages with a character position have a scan code. The layout's answer is taken only for a
// key with layout meaning, so a layout placing F1 on a character position changes nothing.
// Example, German layout: usage 0x1C gives scan 0x15, which that layout gives to 'Z'.
uint8_t UsageToVk(uint8_t usage, const IKeyboardLayout& layout) {
    const uint32_t scan = ScanCodeOfUsage(usage);
    if (scan != 0) {
        const uint32_t vk = layout.VirtualKeyOf(scan);
        if (HasLayoutMeaning(vk)) return static_cast<uint8_t>(vk);
    }
    return UsageToVk(usage);
}

// Reverse example, German: 'Z' gives scan 0x15, which gives usage 0x1C. A scan code of 0 or an
// extended 0xE0nn code matches no position row, so the table answers instead.
uint8_t VkToUsage(uint8_t vk, const IKeyboardLayout& layout) {
    if (HasLayoutMeaning(vk)) {
        const uint8_t usage = UsageOfScanCode(layout.ScanCodeOf(vk));
        if (usage != 0) return usage;
    }
    return VkToUsage(vk);
}

std::u16string CombinationText(uint32_t comboCode) { return CombinationText(comboCode, PlatformKeyboardLayout()); }

std::u16string CombinationText(uint32_t comboCode, const IKeyboardLayout& layout) {
    // Example: 0x00060100 gives key 0x06 and modifiers 0x01, which reads as "Ctrl + C". The top
    // and low bytes are dropped.
    const uint8_t key = static_cast<uint8_t>(comboCode >> 16);
    const uint8_t modifiers = static_cast<uint8_t>(comboCode >> 8) & 0x0F;
    // The same layout does both steps, so the key reads as the character the layout puts at that
    // position. An unknown usage gives vk 0, whose table name is "".
    const std::u16string keyName = KeyName(UsageToVk(key, layout), layout);
    if (modifiers == 0) return keyName;

    struct Modifier {
        uint8_t bit;
        std::u16string_view name;
    };
    // The display order differs from the bit order: modifier byte 0x03 reads "Shift + Ctrl".
    static constexpr Modifier kOrder[] = {{0x02, u"Shift"}, {0x01, u"Ctrl"}, {0x04, u"Alt"}, {0x08, u"Win"}};
    std::u16string text;
    for (const Modifier& m : kOrder) {
        if ((modifiers & m.bit) == 0) continue;
        if (!text.empty()) text += u" + ";
        text += m.name;
    }
    // The separator is appended even when the key name is empty, so 0x00000100 reads "Ctrl + ".
    text += u" + ";
    text += keyName;
    return text;
}

std::u16string MacroKeyName(uint32_t key) {
    // Every table code fits in one byte. Example: 0x80000141 looks up 0x41 and gives "A".
    const uint32_t low = key & 0xFF;
    for (const MacroKeyRow& row : kMacroKeyTable) {
        if (row.vk == low) return std::u16string(row.name);
    }
    // A code with no row, such as 0x03 or 0x2C, gives "".
    return {};
}

} // namespace n640
