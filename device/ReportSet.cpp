/*
 * Turns profile settings into the byte layouts the mouse's commands carry: report interval, DPI
 * codes and table, light effect, LED and cycle colours, key matrix and macro blocks, and reads the
 * firmware answer back. The functions keep no state and do not depend on each other's order; the
 * link sends the arrays they return, and DpiOfCode mirrors DpiCode through the same kDpiCodes
 * rows.
 */
#include "device/ReportSet.h"

#include <algorithm>

#include "config/MouseFacts.h"
#include "functions/KeyNames.h"
#include "functions/KeyboardLayout.h"

namespace n640 {

uint8_t ReportIntervalByte(int32_t interval) {
    // The match is on the whole value, so 0x101 gives 2, not its low byte 1.
    return (interval == 1 || interval == 2 || interval == 4 || interval == 8) ? static_cast<uint8_t>(interval) : 2;
}

uint8_t DpiCode(int32_t dpi) {
    for (const DpiCodeRow& row : kDpiCodes) {
        if (row.dpi == dpi) return row.code;
    }
    // Matching is exact: a DPI between two rows, such as 251, has no code.
    return kDpiUnused;
}

int32_t DpiOfCode(uint8_t code) {
    for (const DpiCodeRow& row : kDpiCodes) {
        if (row.code == code) return row.dpi;
    }
    return 0;
}

DpiGroup MakeDpiGroup(const int32_t (&dpiLevels)[7]) {
    DpiGroup group;
    for (size_t i = 0; i < 7; ++i) {
        group.bytes[i] = DpiCode(dpiLevels[i]);
        // An unknown DPI keeps its position as kDpiUnused instead of closing the gap, so {1000,
        // 999, 2000} gives 04 80 08 with two used levels.
        if (group.bytes[i] != kDpiUnused) ++group.usedLevels;
    }
    group.bytes[7] = 0x02;
    return group;
}

std::array<uint8_t, kDpiTableSize> DpiTableData(const DpiGroup& group) {
    std::array<uint8_t, kDpiTableSize> data{};
    std::copy(group.bytes.begin(), group.bytes.end(), data.begin());
    // The device table is the same 8-byte group twice, at bytes 0..7 and 8..15; any bytes beyond
    // stay zero.
    std::copy(group.bytes.begin(), group.bytes.end(), data.begin() + 8);
    return data;
}

LightEffect LightEffectOf(int32_t lightMode, int32_t brightness, int32_t breathSpeed, int32_t cycleSpeed,
                          int32_t ownColours) {
    // Only the low byte is sent: brightness 0x1FE goes out as 0xFE.
    auto low = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    switch (lightMode) {
    case 1: return {1, low(brightness), 1};
    case 2: return {2, low(breathSpeed), 1};
    case 3: return {3, 2, 3};
    case 4: return {4, 10, 2};
    case 5: return {5, low(cycleSpeed), low(ownColours)};
    default: return {0, 0, 0};
    }
}

std::array<uint8_t, 3> LedColourBytes(uint32_t colour) {
    // The colour holds red in its low byte (0x00BBGGRR); the device order is green, red, blue, so
    // 0x00336699 gives 66 99 33.
    return {static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 16)};
}

std::array<uint8_t, kCycleColoursSize> CycleColoursData(const uint32_t (&colours)[3]) {
    std::array<uint8_t, kCycleColoursSize> data{};
    for (size_t i = 0; i < 3; ++i) {
        // Unlike the LED colour, each cycle colour goes out red, green, blue, low byte first,
        // three bytes per colour; the bytes after the ninth stay zero.
        data[i * 3] = static_cast<uint8_t>(colours[i]);
        data[i * 3 + 1] = static_cast<uint8_t>(colours[i] >> 8);
        data[i * 3 + 2] = static_cast<uint8_t>(colours[i] >> 16);
    }
    return data;
}

std::array<uint8_t, kKeyMatrixSize> KeyMatrixData(const uint32_t (&matrix)[kKeyMatrixSlots]) {
    std::array<uint8_t, kKeyMatrixSize> data{};
    for (size_t i = 0; i < kKeyMatrixSlots; ++i)
        for (size_t b = 0; b < 4; ++b) data[i * 4 + b] = static_cast<uint8_t>(matrix[i] >> (8 * b));
    return data;
}

MacroBlock EncodeMacroBlock(const MacroRecord& record) {
    MacroBlock block;
    uint8_t* e = block.bytes.data();
    // Entry 0 is the header, the repeat count high byte first. Events start at entry 1, two bytes
    // each; n is the next free entry and ends as the entry count including the header.
    e[0] = static_cast<uint8_t>(record.repeatCount >> 8);
    e[1] = static_cast<uint8_t>(record.repeatCount);
    uint32_t n = 1;
    // A record never holds more than kMacroMaxEvents words, whatever its count says.
    const uint32_t count = std::min(record.eventCount, kMacroMaxEvents);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = EventKind(record.events[i]);
        const uint32_t value = EventValue(record.events[i]);
        if (kind == kEventPress || kind == kEventRelease) {
            if (n >= kMacroBlockEntries) break;
            e[n * 2] = kind == kEventPress ? kMacroPress : kMacroPress | kMacroReleaseBit;
            // A value above one byte is not looked up and goes out as usage 0.
            e[n * 2 + 1] = value <= 0xFF ? VkToUsage(static_cast<uint8_t>(value), PlatformKeyboardLayout()) : 0;
            ++n;
        } else if (kind == kEventDelay) {
            const uint32_t d = value;
            if (d <= kMacroStepMask * kMacroStepMs) {
                // A short pause rides in the low bits of the entry written last. Before the
                // first entry there is nothing to carry it (the header must stay intact).
                if (n > 1) {
                    // Adds the number of steps to the previous entry's first byte; in the tests 50
                    // ms turns a press byte 0x01 into 0x06.
                    e[(n - 1) * 2] = static_cast<uint8_t>(e[(n - 1) * 2] + (d / kMacroStepMs) % (kMacroStepMask + 1));
                }
            } else if (d <= 0xFFFFu * kMacroDelayUnits[3]) {
                // A long pause takes two entries: 00 and the unit, then the 16-bit count high byte
                // first. Without room for both, encoding stops and no later event is sent.
                if (n + 1 >= kMacroBlockEntries) break;
                // The finest unit whose 16-bit count reaches the pause.
                uint8_t unit = 1;
                while (d > 0xFFFFu * kMacroDelayUnits[unit]) ++unit;
                // Division truncates: 1310701 ms is past 65535 × 20, so unit 2 is chosen and
                // 1310701 / 50 gives 26214.
                const uint32_t c = d / kMacroDelayUnits[unit];
                e[n * 2] = 0x00;
                e[n * 2 + 1] = unit;
                e[n * 2 + 2] = static_cast<uint8_t>(c >> 8);
                e[n * 2 + 3] = static_cast<uint8_t>(c);
                n += 2;
            } else {
                if (n >= kMacroBlockEntries) break;
                // Too long even for the coarsest unit: the entry is counted but its bytes are not
                // written.
                ++n;  // an empty entry
            }
        }
    }
    block.entries = n;
    return block;
}

std::optional<int> FirmwareVersionOf(const uint8_t* answer, size_t len) {
    if (answer == nullptr || len < 4 || answer[1] != cmd::FirmwareVersion) return std::nullopt;
    // answer[0] is the report id; bytes 2 and 3 give tens and units, so 1 and 7 give 17.
    return answer[2] * 10 + answer[3];
}

} // namespace n640
