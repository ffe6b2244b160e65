#pragma once
// The browser names a key by its position on the keyboard (KeyboardEvent.code, named after the
// US layout), whatever layout is active; the mouse sends positional key usages too. This turns the
// position into the virtual key the US layout gives it, which the core turns into that position's
// usage, so a key captured in the page sends the same usage the driver sends for it.

#include <cstdint>
#include <string_view>

namespace n640 {

// The virtual key at the position a KeyboardEvent.code names; 0 for a code this table does not
// know (media keys, browser keys and the like).
uint32_t VirtualKeyOfCode(std::string_view code);

} // namespace n640
