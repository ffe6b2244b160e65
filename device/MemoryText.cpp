/*
 * Turns a SimMemory image into readable text. DescribeMemory writes one line per setting, then one
 * line per key-matrix slot and one per macro slot. It relies on DescribeDeviceCode, which splits a
 * 32-bit code into bytes with the kind in the lowest, and on DescribeMacroBlock, which walks
 * two-byte macro entries. Names come from the function model and the key-name helpers, and HexText
 * is the fallback whenever no name is found.
 */
#include "device/MemoryText.h"

#include <cstdio>
#include <vector>

#include "functions/FunctionModel.h"
#include "functions/KeyNames.h"
#include "functions/KeyboardLayout.h"
#include "platform/Text.h"

namespace n640 {
namespace {

// The "+" goes only between parts, so {"Ctrl", "Shift"} gives "Ctrl+Shift" and an empty list gives
// "".
std::string JoinPlus(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "+") + p;
    return text;
}

// When a usage has no virtual key or the key has no name, the text falls back to the usage in two
// hex digits, such as "usage 0x07".
std::string MacroKeyText(uint8_t usage) {
    const uint8_t vk = UsageToVk(usage);
    const std::string name = vk != 0 ? Utf16ToUtf8(MacroKeyName(vk)) : std::string();
    return name.empty() ? "usage " + HexText(usage, 2) : name;
}

// The words of the dump for the function types whose fixed code it names itself.
struct TypeWords {
    int type;
    const char* text;
};
// These rows are consulted only after the key, media, macro and fixed checks in
// DescribeDeviceCode. A type not listed here falls through to the raw hex code.
constexpr TypeWords kTypeWords[] = {
    {kTypeClick, "button left"},   {kTypeMenu, "button right"},     {kTypeMiddle, "button middle"},
    {kTypeBack, "button back"},    {kTypeForward, "button forward"}, {kTypeScrollUp, "wheel up"},
    {kTypeScrollDown, "wheel down"}, {kTypeDisable, "disabled"},    {kTypeSnipe, "sniper"},
    {kTypeFire, "fire"},
};

constexpr uint8_t kKindKey = 0x00;
constexpr uint8_t kKindMedia = 0x03;
constexpr uint8_t kKindMacro = 0x09;

} // namespace

// The "*" takes the width from digits with zero padding, so HexText(5, 2) gives "0x05". A wider
// value keeps all its digits, and 16 chars fit "0x", eight digits and the terminator.
std::string HexText(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The order of the checks decides the kind. Zero comes first, then key, media, macro, the fixed
// slot code, the type table, and last the raw code.
std::string DescribeDeviceCode(uint32_t code) {
    const uint8_t kind = static_cast<uint8_t>(code);
    const uint8_t b1 = static_cast<uint8_t>(code >> 8);
    const uint8_t b2 = static_cast<uint8_t>(code >> 16);
    const uint8_t b3 = static_cast<uint8_t>(code >> 24);
    if (code == 0) return "none";
    // A key code needs byte 3 to be zero. For example, b1 = 0x05 with b2 = 0 gives "key Ctrl+Alt",
    // so modifiers alone are named without a key.
    if (kind == kKindKey && b3 == 0) {
        // A key combination: modifier bits in byte 1, the key's usage in byte 2.
        std::vector<std::string> parts;
        if (b1 & 0x01) parts.push_back("Ctrl");
        if (b1 & 0x02) parts.push_back("Shift");
        if (b1 & 0x04) parts.push_back("Alt");
        if (b1 & 0x08) parts.push_back("Win");
        const std::string key = Utf16ToUtf8(KeyName(UsageToVk(b2), CPortableKeyboardLayout()));
        if (b2 != 0) parts.push_back(key.empty() ? "usage " + HexText(b2, 2) : key);
        return "key " + JoinPlus(parts);
    }
    if (kind == kKindMedia) {
        // The consumer usage in the upper half; the mouse ignores byte 1.
        const uint16_t usage = static_cast<uint16_t>(code >> 16);
        // Byte 1 is cleared before the lookup, so a media code finds its type whatever byte 1
        // holds. Without a type, the 16-bit usage is shown in four hex digits.
        const int type = FunctionTypeOfCode((code & 0xFFFF0000u) | kKindMedia);
        return "media " + (type != 0 ? Utf16ToUtf8(FunctionName(type, false)) : HexText(usage, 4));
    }
    if (kind == kKindMacro) return "macro slot " + std::to_string(b2) + ", " + std::to_string(b3) + " entries";
    // This is tested before the type lookup, so the fixed slot code always reads "fixed".
    if (code == kKeyMatrixSlot3) return "fixed";
    const int type = FunctionTypeOfCode(code);
    // A type of 0 means none was found, so it matches no row.
    for (const TypeWords& row : kTypeWords) {
        if (type != 0 && row.type == type) return row.text;
    }
    return "code " + HexText(code, 8);
}

// Entry 0 holds the big-endian repeat count, for example bytes 01 02 give 258. Each later entry is
// an action byte and a value, and trailing zero entries are not printed.
std::string DescribeMacroBlock(const uint8_t (&block)[kMacroBlockSize]) {
    size_t last = 0;  // last entry that is not zero
    for (size_t i = 1; i < kMacroBlockEntries; ++i)
        if (block[i * 2] != 0 || block[i * 2 + 1] != 0) last = i;
    if (last == 0 && block[0] == 0 && block[1] == 0) return "empty";
    std::string text = "repeat " + std::to_string(block[0] << 8 | block[1]) + ":";
    const char* separator = " ";
    auto add = [&](const std::string& item) {
        text += separator + item;
        separator = ", ";
    };
    for (size_t i = 1; i <= last; ++i) {
        const uint8_t b = block[i * 2];
        const uint8_t v = block[i * 2 + 1];
        if (b == 0) {
            // A zero action byte with a value indexing kMacroDelayUnits is a delay. The next entry
            // holds the big-endian count, the delay is count times unit, and ++i consumes that
            // entry. A value of 0, a value past the table, or no room for a following entry reads
            // as "long pause".
            if (v >= 1 && v < std::size(kMacroDelayUnits) && i + 1 < kMacroBlockEntries) {
                const uint32_t count = uint32_t{block[(i + 1) * 2]} << 8 | block[(i + 1) * 2 + 1];
                add(std::to_string(count * kMacroDelayUnits[v]) + " ms");
                ++i;
            } else {
                add("long pause");
            }
            continue;
        }
        add(std::string(b & kMacroReleaseBit ? "release " : "press ") + MacroKeyText(v));
        // The low bits of the action byte are steps. Steps of 3 add a wait of 2 × kMacroStepMs
        // after the key.
        const uint32_t steps = b & kMacroStepMask;
        if (steps > 1) add(std::to_string((steps - 1) * kMacroStepMs) + " ms");
    }
    return text;
}

namespace {

// The inputs by the numbers of the driver's mouse picture (1..7, the input index + 1).
constexpr const char* kInputWords[kInputCount] = {"left button",   "middle button", "right button", "forward button",
                                                  "back button",   "wheel up",      "wheel down"};

// What a key-matrix slot serves: "input 4, forward button", or why no input uses it.
std::string SlotRole(size_t slot) {
    // This is a linear search over kInputs, so the first input mapped to the slot names it.
    for (int i = 0; i < kInputCount; ++i) {
        if (static_cast<size_t>(kInputs[static_cast<size_t>(i)].matrixSlot) == slot)
            return "input " + std::to_string(i + 1) + ", " + kInputWords[i];
    }
    if (slot == 3) return "no input, always " + HexText(kKeyMatrixSlot3, 8);
    return "no input";
}

// Eight chars fit "#RRGGBB" plus the terminator.
std::string Rgb(uint8_t r, uint8_t g, uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    return text;
}

// The light effect's bytes in words: mode 1 steady (p brightness), 2 breathing (p speed),
// 3 and 4 fixed effects, 5 colour cycle (p speed, q own colours), 0 off.
std::string EffectText(const uint8_t (&e)[3]) {
    std::string text;
    switch (e[0]) {
    case 0: text = "off"; break;
    case 1: text = "steady, brightness " + std::to_string(e[1]); break;
    case 2: text = "breathing, breathing speed " + std::to_string(e[1]); break;
    case 3: text = "effect3"; break;
    case 4: text = "effect4"; break;
    case 5:
        // The speed is halved with integer division, so byte 5 shows as 2.
        text = "cycle, cycle speed " + std::to_string(e[1] / 2) + " of 3, own colours " +
               (e[2] == 1 ? "on" : "off");
        break;
    default: text = "unknown mode " + std::to_string(e[0]); break;
    }
    return text + " (bytes " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " + std::to_string(e[2]) + ")";
}

} // namespace

std::string DescribeMemory(const SimMemory& m) {
    std::string text;
    auto line = [&](const std::string& l) { text += l + "\n"; };
    // The two firmware bytes combine as first × 10 + second, so 1 and 2 print 12.
    line("firmware: " + std::to_string(m.firmware[0] * 10 + m.firmware[1]));

    std::string interval = "report interval: " + std::to_string(m.reportInterval) + " ms";
    // Only these intervals get a rate, which also keeps 0 from being a divisor; 4 ms gives 250.
    if (m.reportInterval == 1 || m.reportInterval == 2 || m.reportInterval == 4 || m.reportInterval == 8)
        interval += " (" + std::to_string(1000 / m.reportInterval) + " reports per second)";
    line(interval);

    // Levels in table order; "-" marks an unused one between used ones, unused ones at the end
    // are named once.
    int used = 0;
    size_t last = 0;
    // used counts the levels in use, and last is one past the highest of them. With levels 1, 2
    // and 4 in use, used is 3, last is 4, and the line ends "-, x (levels 5..7 not used)".
    for (size_t i = 0; i < 7; ++i) {
        if (DpiOfCode(m.dpiTable[i]) != 0) {
            ++used;
            last = i + 1;
        }
    }
    std::string dpi = "DPI levels:";
    for (size_t i = 0; i < last; ++i) {
        const int32_t value = DpiOfCode(m.dpiTable[i]);
        dpi += (i ? ", " : " ") + (value ? std::to_string(value) : std::string("-"));
    }
    if (last == 0) dpi += " none";
    else if (last < 7) dpi += " (level" + std::string(last == 6 ? " 7" : "s " + std::to_string(last + 1) + "..7") + " not used)";
    line(dpi);
    std::string raw = "DPI table bytes:";
    for (uint8_t b : m.dpiTable) {
        char hex[4];
        // Four chars fit a space, two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, " %02X", b);
        raw += hex;
    }
    line(raw);
    const int level = m.dpiLevelValue;
    std::string current = "DPI level: ";
    // The level value is 1-based and is shown as a level only when its table entry is in use;
    // anything else is printed as a bare value.
    if (level >= 1 && level <= 7 && DpiOfCode(m.dpiTable[level - 1]) != 0) {
        current += "level " + std::to_string(level) + " of " + std::to_string(used) + " (" +
                   std::to_string(DpiOfCode(m.dpiTable[level - 1])) + " DPI)";
    } else {
        current += "value " + std::to_string(level) + " (no level in use)";
    }
    line(current);

    // 0x00BBGGRR, red in the low byte.
    line("steady and breathing colour: " +
         Rgb(static_cast<uint8_t>(m.ledColour), static_cast<uint8_t>(m.ledColour >> 8),
             static_cast<uint8_t>(m.ledColour >> 16)));
    line("light effect: " + EffectText(m.effect));
    std::string cycle = "own cycle colours:";
    for (size_t i = 0; i < 3; ++i) {
        // cycleColours holds three triples in red, green, blue byte order.
        cycle += (i ? ", " : " ") + Rgb(m.cycleColours[i * 3], m.cycleColours[i * 3 + 1], m.cycleColours[i * 3 + 2]);
    }
    // An apply sends the own colours only when the cycle uses them; otherwise the mouse keeps
    // what it held before (zeros on a new mouse) and does not show them.
    if (m.effect[0] != 5 || m.effect[2] != 1) {
        cycle += m.effect[0] == 5 ? " (not in use: own colours are off, so an apply does not write them)"
                                  : " (not in use; an apply writes them only for the cycle with own colours on)";
    }
    line(cycle);

    for (size_t i = 0; i < kKeyMatrixSlots; ++i)
        line("slot " + std::to_string(i) + " (" + SlotRole(i) + "): " + DescribeDeviceCode(m.keyMatrix[i]));
    // Macro slots are printed 1-based, while key-matrix slots keep their 0-based index.
    for (int i = 0; i < kMacroSlotCount; ++i)
        line("macro slot " + std::to_string(i + 1) + ": " + DescribeMacroBlock(m.macros[i]));
    return text;
}

} // namespace n640
