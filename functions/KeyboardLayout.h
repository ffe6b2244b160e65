#pragma once
#include <cstdint>
#include <string>

namespace n640 {

// The keyboard layout the program names keys with and turns character keys into the mouse's
// positional key usages with.
class IKeyboardLayout {
public:
    virtual ~IKeyboardLayout() = default;
    // The text the key produces with no other key held, as the layout gives it (lower-case
    // letters, possibly more than one UTF-16 unit); "" when it produces none.
    virtual std::u16string CharacterOf(uint32_t vk) const = 0;
    // The scan code of the key carrying this virtual key (0xE0nn for an extended key); 0 when no
    // key of the layout carries it.
    virtual uint32_t ScanCodeOf(uint32_t vk) const = 0;
    // The virtual key the layout puts on this scan code; 0 when none.
    virtual uint32_t VirtualKeyOf(uint32_t scanCode) const = 0;
};

// A US layout without the platform: 0x30..0x39 and 0x41..0x5A give their characters, every
// other key none; scan codes are the US positions of the usage/virtual-key table.
class CPortableKeyboardLayout final : public IKeyboardLayout {
public:
    std::u16string CharacterOf(uint32_t vk) const override;
    uint32_t ScanCodeOf(uint32_t vk) const override;
    uint32_t VirtualKeyOf(uint32_t scanCode) const override;
};

// The platform's layout (Windows: the layout of the window in front; Linux: the portable one).
const IKeyboardLayout& PlatformKeyboardLayout();

// Keys whose character depends on the layout (letters, digits, punctuation and the extra key of
// ISO keyboards). Every other key (function, navigation, keypad, modifiers) keeps its fixed usage.
bool HasLayoutMeaning(uint32_t vk);

// The HID keyboard usage of the key at a scan-code position, 0 for a position without one; and
// the reverse (0 for a usage without a character position).
uint8_t UsageOfScanCode(uint32_t scanCode);
uint32_t ScanCodeOfUsage(uint8_t usage);

// The key's name from the layout's text: its first character (a surrogate pair kept whole),
// upper case where the script has case; "" for no text.
std::u16string KeyCharacterName(std::u16string_view text);

} // namespace n640
