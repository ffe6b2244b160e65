/*
 * Writes the --json documents for a profile and for the simulated mouse's memory. Each is one
 * object built with a CJsonWriter that lives for the function, so the closing newline is written
 * when the function returns. ProfileJson reads the profile image's buttons and settings through
 * the same helpers the text printout uses (InputName, DescribeInput, ColourText, LightModeName and
 * others), so both forms carry the same facts. MemoryJson reads the raw memory fields and gives
 * several of them twice: as decoded values and as the raw numbers or hex they came from.
 */
#include "cli/JsonOutput.h"

#include "cli/Json.h"
#include "cli/ProfileText.h"
#include "config/MouseFacts.h"
#include "device/MemoryText.h"
#include "device/ReportSet.h"
#include "functions/FunctionModel.h"
#include "platform/Text.h"

namespace n640::cli {

void ProfileJson(std::ostream& out, const std::string& file, std::optional<int> number, const ProfileImage& image,
                 const MacroAssignments& assignments) {
    const auto& s = image.settings;
    CJsonWriter json(out);
    json.BeginObject().Field("file", file).Key("active");
    // Null when no active slot number was passed for this profile.
    if (number) json.Number(*number);
    else json.Null();
    json.Key("inputs").BeginArray();
    for (int i = 0; i < kInputCount; ++i) {
        json.BeginObject()
            .Field("input", i + 1)  // the number on the driver's mouse picture, as the commands take it
            .Field("index", i)      // the record's index
            .Field("name", InputName(i))
            .Field("function", DescribeInput(image.buttons[i], assignments[static_cast<size_t>(i)]))
            .Field("label", Utf16ToUtf8(GetLabel(image.buttons[i])))
            .Field("changed", IsChanged(i, image))
            .EndObject();
    }
    json.EndArray().Key("dpiLevels").BeginArray();
    // Levels of 0 are left out, so the array holds only the levels that are set.
    for (int v : s.dpiLevels) {
        if (v != 0) json.Number(v);
    }
    json.EndArray().Key("reportRate");
    // ReportRateOf gives 0 when the interval maps to no rate it knows. The text form prints
    // "unknown" there, and this form writes null.
    if (const int rate = ReportRateOf(image); rate != 0) json.Number(rate);
    else json.Null();
    // colours[3] is written as the single colour and colours[0] to colours[2] as the cycle
    // colours, in the same roles DescribeProfile gives them.
    json.Field("reportInterval", static_cast<long long>(s.reportInterval))
        .Key("lighting")
        .BeginObject()
        .Field("mode", LightModeName(s.lightMode))
        .Field("modeNumber", static_cast<long long>(s.lightMode))
        .Field("colour", ColourText(s.colours[3]))
        .Field("brightness", static_cast<long long>(s.brightness))
        .Field("breathingSpeed", static_cast<long long>(s.breathSpeed))
        .Field("cycleSpeed", static_cast<long long>(CyclePositionOfSpeed(s.cycleSpeed)))
        .Key("cycleColours")
        .BeginArray()
        .String(ColourText(s.colours[0]))
        .String(ColourText(s.colours[1]))
        .String(ColourText(s.colours[2]))
        .EndArray()
        .Field("ownColours", s.ownColours == 1)
        .EndObject()
        .Key("pointer")
        .BeginObject()
        .Field("speed", static_cast<long long>(s.pointerSpeed))
        .Field("enhancedPrecision", s.enhancePrecision == 1)
        .Key("wheelLines");
    // kWheelScreen is written as the string "screen". Any other value is written as its number of
    // lines, so consumers must accept either type.
    if (s.wheelLines == kWheelScreen) json.String("screen");
    else json.Number(s.wheelLines);
    json.EndObject().EndObject();
}

void MemoryJson(std::ostream& out, const SimMemory& m, bool factory) {
    CJsonWriter json(out);
    // The two firmware bytes are joined as tens and units: bytes 1 and 2 give 12.
    json.BeginObject()
        .Field("factoryMemory", factory)
        .Field("firmware", m.firmware[0] * 10 + m.firmware[1])
        .Field("reportInterval", static_cast<int>(m.reportInterval))
        .Key("dpiLevels")
        .BeginArray();
    // Each of the first seven dpiTable codes becomes one element: its dpi, or null when DpiOfCode
    // gives 0. This keeps positions aligned with the raw codes in "dpiTable".
    for (size_t i = 0; i < 7; ++i) {
        if (const int32_t value = DpiOfCode(m.dpiTable[i])) json.Number(value);
        else json.Null();
    }
    json.EndArray().Key("dpiTable").BeginArray();
    for (uint8_t b : m.dpiTable) json.Number(b);
    json.EndArray()
        .Field("dpiLevelValue", static_cast<int>(m.dpiLevelValue))
        .Field("ledColour", ColourText(m.ledColour))
        .Field("ledColourValue", HexText(m.ledColour, 8))
        .Key("lightEffect")
        .BeginArray()
        .Number(m.effect[0])
        .Number(m.effect[1])
        .Number(m.effect[2])
        .EndArray()
        .Key("cycleColours")
        .BeginArray();
    // Each colour takes three bytes, low byte first, packed as 0xBBGGRR for ColourText: bytes 10
    // 20 30 give 0x302010, shown as #102030.
    const auto cycleColour = [&](size_t i) {
        return uint32_t{m.cycleColours[i * 3]} | uint32_t{m.cycleColours[i * 3 + 1]} << 8 |
               uint32_t{m.cycleColours[i * 3 + 2]} << 16;
    };
    for (size_t i = 0; i < 3; ++i) json.String(ColourText(cycleColour(i)));
    json.EndArray().Key("cycleColourValues").BeginArray();
    for (size_t i = 0; i < 3; ++i) json.String(HexText(cycleColour(i), 8));
    json.EndArray().Key("keyMatrix").BeginArray();
    // Every key matrix slot is listed, with its raw code in hex beside the decoded text.
    for (size_t i = 0; i < kKeyMatrixSlots; ++i) {
        json.BeginObject()
            .Field("slot", static_cast<long long>(i))
            .Field("code", HexText(m.keyMatrix[i], 8))
            .Field("text", DescribeDeviceCode(m.keyMatrix[i]))
            .EndObject();
    }
    json.EndArray().Key("macros").BeginArray();
    // Macro slots are numbered from 1, like the inputs.
    for (int i = 0; i < kMacroSlotCount; ++i) {
        json.BeginObject().Field("slot", i + 1).Field("text", DescribeMacroBlock(m.macros[i])).EndObject();
    }
    json.EndArray().EndObject();
}

} // namespace n640::cli
