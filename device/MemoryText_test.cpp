#include "device/MemoryText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "functions/FunctionModel.h"
#include "macro/MacroRecord.h"

namespace n640 {
namespace {

TEST(MemoryText, DeviceCodesAndMacros) {
    const struct { uint32_t code; const char* text; } codes[] = {
        {0x00F40001, "button forward"}, {0x00CD0003, "media Play/Pause"}, {0x01830003, "media Music"},
        {0x00010004, "wheel up"}, {0x00000007, "disabled"}, {0x08040007, "sniper"},
        {0x000F0800, "key Win+L"}, {0x00E10000, "key LShift"}, {0x00E80000, "key usage 0xE8"},
        {0x12345678, "code 0x12345678"},
    };
    for (const auto& c : codes) EXPECT_EQ(DescribeDeviceCode(c.code), c.text);

    uint8_t block[kMacroBlockSize] = {0x00, 0x02, 0x01, 0x04, 0x00, 0x01, 0x00, 0x64, 0x81, 0x04, 0x01, 0xF0, 0x01, 0xE8};
    EXPECT_EQ(DescribeMacroBlock(block), "repeat 2: press A, 2000 ms, release A, press Left Button, press usage 0xE8");
}

// Every code the encoders give decodes to a name, and a macro's pauses come back as encoded.
TEST(MemoryText, WhatTheEncodersWriteReadsBack) {
    for (int type = 1; type < 256; ++type) {
        const uint32_t code = FixedDeviceCode(type);
        if (code == 0) continue;
        SCOPED_TRACE(type);
        EXPECT_EQ(FunctionTypeOfCode(code), type);
        EXPECT_NE(DescribeDeviceCode(code).rfind("code ", 0), 0u) << DescribeDeviceCode(code);
    }
    EXPECT_EQ(FunctionTypeOfCode(0), 0);
    EXPECT_EQ(FunctionTypeOfCode(kKeyMatrixSlot3), 0);

    struct Case {
        uint32_t ms;
        const char* text;
    };
    const Case pauses[] = {
        {30, "repeat 1: press A, 30 ms, release A"},            // a short pause rides on the press
        {1300, "repeat 1: press A, 1300 ms, release A"},        // 65 counts of 20 ms
        {1310720, "repeat 1: press A, 1310700 ms, release A"},  // too long for 20 ms units: 50 ms
        {6553500, "repeat 1: press A, 6553500 ms, release A"},  // the longest: 65535 × 100 ms
    };
    for (const Case& c : pauses) {
        MacroRecord record{};
        record.repeatCount = 1;
        record.events[0] = MakeEvent(kEventPress, 0x41);
        record.events[1] = MakeEvent(kEventDelay, c.ms);
        record.events[2] = MakeEvent(kEventRelease, 0x41);
        record.eventCount = 3;
        const MacroBlock encoded = EncodeMacroBlock(record);
        uint8_t block[kMacroBlockSize];
        std::copy(encoded.bytes.begin(), encoded.bytes.end(), block);
        EXPECT_EQ(DescribeMacroBlock(block), c.text) << c.ms;
    }
}

// Every field of the memory labelled: colours as #RRGGBB from their stored byte orders, the DPI
// level against the levels in use, the effect by its mode, each slot with the input it serves.
TEST(MemoryText, MemoryIsLabelled) {
    SimMemory m{};
    m.firmware[0] = 1;
    m.firmware[1] = 7;
    m.reportInterval = 8;
    const uint8_t table[8] = {0x02, 0x80, 0x08, 0x28, 0x80, 0x80, 0x80, 0x02};  // 500, -, 2000, 4000
    std::copy(table, table + 8, m.dpiTable);
    std::copy(table, table + 8, m.dpiTable + 8);
    m.dpiLevelValue = 3;
    m.ledColour = 0x00336699;  // 0x00BBGGRR
    m.effect[0] = 5;
    m.effect[1] = 6;
    m.effect[2] = 1;
    const uint8_t cycle[9] = {0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x12, 0x34, 0x56};  // R G B ×3
    std::copy(cycle, cycle + 9, m.cycleColours);
    m.keyMatrix[5] = 0x00060100;
    m.keyMatrix[3] = kKeyMatrixSlot3;
    const std::string text = DescribeMemory(m);
    for (const char* expected : {
             "firmware: 17\n",
             "report interval: 8 ms (125 reports per second)\n",
             "DPI levels: 500, -, 2000, 4000 (levels 5..7 not used)\n",
             "DPI level: level 3 of 3 (2000 DPI)\n",
             "steady and breathing colour: #996633\n",
             "light effect: cycle, cycle speed 3 of 3, own colours on (bytes 5 6 1)\n",
             "own cycle colours: #FF0000, #0080FF, #123456\n",
             "slot 1 (input 3, right button): none\n",
             "slot 3 (no input, always 0x00030007): fixed\n",
             "slot 5 (input 4, forward button): key Ctrl+C\n",
             "slot 15 (input 7, wheel down): none\n",
             "macro slot 7: empty\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }

    // Cycle colours the effect does not use say why; a level value on no used level says so.
    struct Case {
        uint8_t effect[3];
        uint8_t level;
        const char* expected;
    };
    const Case cases[] = {
        {{5, 4, 0}, 3, "#123456 (not in use: own colours are off, so an apply does not write them)\n"},
        {{1, 5, 1}, 3, "#123456 (not in use; an apply writes them only for the cycle with own colours on)\n"},
        {{1, 5, 1}, 3, "light effect: steady, brightness 5 (bytes 1 5 1)\n"},
        {{0, 0, 0}, 3, "light effect: off (bytes 0 0 0)\n"},
        {{9, 0, 0}, 3, "light effect: unknown mode 9 (bytes 9 0 0)\n"},
        {{5, 6, 1}, 2, "DPI level: value 2 (no level in use)\n"},
        {{5, 6, 1}, 0, "DPI level: value 0 (no level in use)\n"},
    };
    for (const Case& c : cases) {
        std::copy(c.effect, c.effect + 3, m.effect);
        m.dpiLevelValue = c.level;
        const std::string t = DescribeMemory(m);
        EXPECT_NE(t.find(c.expected), std::string::npos) << c.expected << "\n" << t;
    }
}

} // namespace
} // namespace n640
