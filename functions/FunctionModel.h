#pragma once
// Function types of an input and the 32-bit device codes the mouse receives for them.

#include <array>
#include <cstdint>
#include <string_view>

#include "config/FunctionType.h"
#include "config/ProfileImage.h"

namespace n640 {

// One item of the chooser's basic list: its language key and function type.
struct BasicListItem {
    std::string_view languageKey;
    int type;
};
extern const std::array<BasicListItem, 24> kBasicList;

// Per input: default device code, native event (as the hook reports it) and key-matrix slot.
struct InputInfo {
    int defaultType;
    uint32_t defaultCode;
    uint32_t nativeEvent;
    int matrixSlot;
};
extern const std::array<InputInfo, kInputCount> kInputs;

// Device code of a fixed function type; 0 for types that have none of their own (5, 6, 19, and
// every code that is not valid).
uint32_t FixedDeviceCode(int type);
bool IsValidType(int type);
// The other way: the function type whose fixed device code this is; 0 when none has it.
int FunctionTypeOfCode(uint32_t code);

// Device code of an input: for a macro, slot and entry count are supplied by the apply loop.
uint32_t DeviceCodeOf(int input, const ButtonRecord& record, int macroSlot = 0, uint32_t macroEntries = 0);

// Key-combination code from the four modifier boxes and a captured virtual key (0 = none).
uint32_t EncodeCombination(bool ctrl, bool shift, bool alt, bool win, uint32_t vk);

// True when the input's type differs from its default type.
bool IsChanged(int input, const ProfileImage& image);

} // namespace n640
