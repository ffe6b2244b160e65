#include "functions/KeyboardLayout.h"

#include "functions/KeyNames.h"

namespace n640 {

namespace {

struct UsageScan {
    uint8_t usage;
    uint8_t scan;
};

// Where each character key sits (scan code set 1, the codes Windows reports). The key left of
// Enter on ISO keyboards reports the same scan code as the US backslash key and reads as its usage.
constexpr UsageScan kPositions[] = {
    {0x04, 0x1E}, {0x05, 0x30}, {0x06, 0x2E}, {0x07, 0x20}, {0x08, 0x12}, {0x09, 0x21},
    {0x0A, 0x22}, {0x0B, 0x23}, {0x0C, 0x17}, {0x0D, 0x24}, {0x0E, 0x25}, {0x0F, 0x26},
    {0x10, 0x32}, {0x11, 0x31}, {0x12, 0x18}, {0x13, 0x19}, {0x14, 0x10}, {0x15, 0x13},
    {0x16, 0x1F}, {0x17, 0x14}, {0x18, 0x16}, {0x19, 0x2F}, {0x1A, 0x11}, {0x1B, 0x2D},
    {0x1C, 0x15}, {0x1D, 0x2C},
    {0x1E, 0x02}, {0x1F, 0x03}, {0x20, 0x04}, {0x21, 0x05}, {0x22, 0x06}, {0x23, 0x07},
    {0x24, 0x08}, {0x25, 0x09}, {0x26, 0x0A}, {0x27, 0x0B},
    {0x2D, 0x0C}, {0x2E, 0x0D}, {0x2F, 0x1A}, {0x30, 0x1B}, {0x31, 0x2B}, {0x33, 0x27},
    {0x34, 0x28}, {0x35, 0x29}, {0x36, 0x33}, {0x37, 0x34}, {0x38, 0x35}, {0x64, 0x56},
};

char16_t UpperCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return u'I';  // dotless i
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs: upper case on the even code in 0x100..0x137 and 0x14A..0x177,
        // on the odd code in 0x139..0x148 and 0x179..0x17E.
        const bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && (c % 2) == 1) return static_cast<char16_t>(c - 1);
        if (oddUpper && (c % 2) == 0) return static_cast<char16_t>(c - 1);
        return c;
    }
    if (c == 0x3C2) return 0x3A3;                                                     // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);             // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);             // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    if (c >= 0x490 && c <= 0x4BF && (c % 2) == 1) return static_cast<char16_t>(c - 1);  // ґ, ғ, қ, ң, ү, ұ, һ …
    return c;
}

} // namespace

bool HasLayoutMeaning(uint32_t vk) {
    return (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) || (vk >= 0xBA && vk <= 0xC0) ||
           (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
}

uint8_t UsageOfScanCode(uint32_t scanCode) {
    for (const UsageScan& row : kPositions) {
        if (row.scan == scanCode) return row.usage;
    }
    return 0;
}

uint32_t ScanCodeOfUsage(uint8_t usage) {
    for (const UsageScan& row : kPositions) {
        if (row.usage == usage) return row.scan;
    }
    return 0;
}

std::u16string KeyCharacterName(std::u16string_view text) {
    if (text.empty() || text[0] == 0) return {};
    const char16_t first = text[0];
    if (first >= 0xD800 && first <= 0xDBFF && text.size() >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        return std::u16string(text.substr(0, 2));
    }
    return std::u16string(1, UpperCase(first));
}

std::u16string CPortableKeyboardLayout::CharacterOf(uint32_t vk) const {
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return std::u16string(1, static_cast<char16_t>(vk));
    return {};
}

uint32_t CPortableKeyboardLayout::ScanCodeOf(uint32_t vk) const {
    if (!HasLayoutMeaning(vk)) return 0;
    return ScanCodeOfUsage(VkToUsage(static_cast<uint8_t>(vk)));
}

uint32_t CPortableKeyboardLayout::VirtualKeyOf(uint32_t scanCode) const {
    const uint8_t usage = UsageOfScanCode(scanCode);
    return usage != 0 ? UsageToVk(usage) : 0;
}

} // namespace n640
