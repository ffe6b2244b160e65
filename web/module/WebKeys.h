#pragma once
// The browser names a key by its position on the keyboard (KeyboardEvent.code, named after the
// US layout), whatever layout is active; the mouse sends positional key usages too. This turns the
// position into the virtual key the US layout gives it, which the core turns into that position's
// usage, so a key captured in the page sends the same usage the driver sends for it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "functions/KeyboardLayout.h"

namespace n640 {

// The virtual key at the position a KeyboardEvent.code names; 0 for a code this table does not
// know (media keys, browser keys and the like).
uint32_t VirtualKeyOfCode(std::string_view code);

// The user's keyboard layout as the browser tells it (navigator.keyboard.getLayoutMap(): the
// character each key position produces), for naming keys: the German key at the US "Y" position is
// named "Z". Positions, scan codes and virtual keys stay the US layout's, which the captured keys
// use. Until the browser told, and for positions it does not name, the names are the US layout's.
class CWebKeyboardLayout final : public IKeyboardLayout {
public:
    // Pairs of KeyboardEvent.code and the text the key produces; replaces the earlier ones.
    void SetCharacters(const std::vector<std::pair<std::string, std::u16string>>& keys);

    std::u16string CharacterOf(uint32_t vk) const override;
    uint32_t ScanCodeOf(uint32_t vk) const override { return us_.ScanCodeOf(vk); }
    uint32_t VirtualKeyOf(uint32_t scanCode) const override { return us_.VirtualKeyOf(scanCode); }

private:
    CPortableKeyboardLayout us_;
    std::map<uint32_t, std::u16string> characters_;
};

// The page's one layout.
CWebKeyboardLayout& WebKeyboardLayout();

}  // namespace n640
