#pragma once
// What the N640 offers, each fact written once: the DPI values and the codes the mouse takes for
// them, the DPI values the settings offer, the ranges of the lighting settings with the way a
// cycle speed is stored, and the range of the pointer speed a profile sets. The report encoders, the page models and views, n640ctl's checks and its
// help text, and the web page's module all read these tables.

#include <array>
#include <cstddef>
#include <cstdint>

namespace n640 {

// A DPI value and the byte the mouse's DPI table holds for it.
struct DpiCodeRow {
    int32_t dpi;
    uint8_t code;
};

// Every DPI value the mouse takes: 250 to 3500 in steps of 250 as 1..14, then 4000 to 7000 in
// steps of 1000 as the value in hundreds with the low bit clear.
inline constexpr std::array<DpiCodeRow, 18> kDpiCodes = {{
    {250, 0x01}, {500, 0x02}, {750, 0x03}, {1000, 0x04}, {1250, 0x05}, {1500, 0x06},
    {1750, 0x07}, {2000, 0x08}, {2250, 0x09}, {2500, 0x0A}, {2750, 0x0B}, {3000, 0x0C},
    {3250, 0x0D}, {3500, 0x0E}, {4000, 0x28}, {5000, 0x2A}, {6000, 0x2C}, {7000, 0x2E},
}};

// The 14 DPI values a profile may select, in table order (the main settings page's buttons).
inline constexpr std::array<int, 14> kDpiTable = {500, 750, 1000, 1250, 1500, 2000, 2500,
                                                  3000, 3250, 3500, 4000, 5000, 6000, 7000};

// The highest number of DPI levels a profile holds.
constexpr int kMaxDpiLevels = 7;

// The inclusive range of a setting's slider and of n640ctl's value.
struct SettingRange {
    int min;
    int max;
    constexpr bool Holds(long long v) const { return v >= min && v <= max; }
};

constexpr SettingRange kBrightnessRange{1, 10};
constexpr SettingRange kBreathSpeedRange{1, 5};
constexpr SettingRange kCycleSpeedRange{1, 3};
// The system's pointer speed a profile sets.
constexpr SettingRange kPointerSpeedRange{1, 20};

// The profile stores the cycle speed as twice the slider's position.
constexpr int32_t CycleSpeedOfPosition(int position) { return position * 2; }
constexpr int CyclePositionOfSpeed(int32_t stored) { return stored / 2; }

namespace facts_detail {
constexpr bool EverySelectableDpiHasACode() {
    for (int dpi : kDpiTable) {
        bool found = false;
        for (const DpiCodeRow& c : kDpiCodes) found = found || c.dpi == dpi;
        if (!found) return false;
    }
    return true;
}
} // namespace facts_detail
static_assert(facts_detail::EverySelectableDpiHasACode(), "a selectable DPI the mouse cannot take");

} // namespace n640
