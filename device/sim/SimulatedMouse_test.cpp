/*
 * Most tests drive the simulated mouse through the real link fixture (link, mouse and Only come
 * from SimLinkTest), so each command is encoded by the driver and decoded by the mouse before its
 * memory or Describe text is checked. ReportsProtocolFaults feeds raw feature reports straight to
 * OnSetFeature to reach faults the link never produces. Other tests cover unplugging, loader mode
 * and pending writes, and round-trip the memory through SaveFile and LoadFile, once under a wide
 * path. The fault-name parser is tested on its own, with no mouse.
 */
#include "device/sim/SimulatedMouse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "testing/LinkFixture.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using ::testing::HasSubstr;
using n640::testing::SimLinkTest;

using SimulatedMouse = SimLinkTest;

// Each event is stored at eventCount before the count is bumped, so the three events land at
// indexes 0, 1 and 2; Describe later shows them as "press A, 50 ms, release A".
MacroRecord PressPauseRelease() {
    MacroRecord r{};
    r.repeatCount = 1;
    r.events[r.eventCount++] = MakeEvent(kEventPress, 65);
    r.events[r.eventCount++] = MakeEvent(kEventDelay, 50);
    r.events[r.eventCount++] = MakeEvent(kEventRelease, 65);
    return r;
}

// Every setter is sent once, and then both the raw SimMemory bytes and the Describe text are
// checked, so a mismatch between link encoding and simulator decoding shows up in either form.
TEST_F(SimulatedMouse, EveryCommandDecodesBackToWhatWasSent) {
    // Slots 6 to 13 are left zero, and the expected text shows slot 6 as "none"; slot 3 gets
    // kKeyMatrixSlot3, which Describe reports as fixed.
    uint32_t matrix[16] = {0x00F00001, 0x00F10001, 0x00F20001, kKeyMatrixSlot3, 0x00F30001, 0x00060100,
                           0, 0, 0, 0, 0, 0, 0, 0, 0x0218F00A, 0x03020009};
    const auto matrixData = KeyMatrixData(matrix);
    // DpiLevelValueOf(group) must give 3 here, and Describe names it "level 3 of 7 (1500 DPI)":
    // 1500 is the third of these seven levels.
    const int32_t levels[7] = {750, 1250, 1500, 2000, 2500, 3500, 4000};
    const DpiGroup group = MakeDpiGroup(levels);
    const auto table = DpiTableData(group);
    const uint32_t colours[3] = {0x00112233, 0x00445566, 0x00778899};
    const auto cycle = CycleColoursData(colours);
    const MacroRecord macro = PressPauseRelease();

    ASSERT_TRUE(link.SetKeyMatrix(matrixData.data(), matrixData.size()));
    ASSERT_TRUE(link.SetLedColour(0x00336699));
    // Only three of the five arguments reach memory: the effect bytes read back as 5, 7, 1, and
    // the two zeros are not stored.
    ASSERT_TRUE(link.SetLightEffect(LightEffectOf(5, 0, 0, 7, 1)));
    ASSERT_TRUE(link.SetCycleColours(cycle.data(), cycle.size()));
    ASSERT_TRUE(link.SetDpiTable(table.data(), table.size()));
    ASSERT_TRUE(link.SetDpiLevelValue(DpiLevelValueOf(group)));
    ASSERT_TRUE(link.SetReportInterval(4));
    // DownloadMacro returns the entry count (3). Slot 2 lands in m.macros[1] (checked below), so
    // macro slots count from 1.
    EXPECT_EQ(link.DownloadMacro(2, macro), 3u);

    const SimMemory m = mouse.Memory();
    EXPECT_TRUE(std::equal(std::begin(matrix), std::end(matrix), m.keyMatrix));
    EXPECT_EQ(m.ledColour, 0x00336699u);
    EXPECT_THAT(m.effect, ::testing::ElementsAre(5, 7, 1));
    EXPECT_TRUE(std::equal(cycle.begin(), cycle.end(), m.cycleColours));
    EXPECT_TRUE(std::equal(table.begin(), table.end(), m.dpiTable));
    EXPECT_EQ(m.dpiLevelValue, 3);
    EXPECT_EQ(m.reportInterval, 4);
    const MacroBlock block = EncodeMacroBlock(macro);
    EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), m.macros[1]));
    EXPECT_TRUE(mouse.ProtocolErrors().empty());

    // The stored colour 0x00336699 prints as #996633, and the cycle colour 0x00112233 prints as
    // #332211, because memory holds the colour as 0x00BBGGRR.
    const std::string text = mouse.Describe();
    for (const char* line : {"slot 0 (input 1, left button): button left\n",
                             "slot 3 (no input, always 0x00030007): fixed\n",
                             "slot 5 (input 4, forward button): key Ctrl+C\n", "slot 6 (no input): none\n",
                             "slot 14 (input 6, wheel up): fire\n",
                             "slot 15 (input 7, wheel down): macro slot 2, 3 entries\n",
                             "macro slot 2: repeat 1: press A, 50 ms, release A\n", "macro slot 1: empty\n",
                             "DPI levels: 750, 1250, 1500, 2000, 2500, 3500, 4000\n",
                             "DPI level: level 3 of 7 (1500 DPI)\n", "steady and breathing colour: #996633\n",
                             "light effect: cycle, cycle speed 3 of 3, own colours on (bytes 5 7 1)\n",
                             "own cycle colours: #332211, #665544, #998877\n",
                             "report interval: 4 ms (250 reports per second)\n", "firmware: 17\n"})
        EXPECT_THAT(text, HasSubstr(line));
}

// The one parser of the driver's --fail-command and the tool's N640_SIM_FAIL.
TEST(SimFaults, NamesAndCodes) {
    // Names map to command codes, and hex accepts either 0x or 0X with digits in either case.
    EXPECT_EQ(ParseSimFault("key-matrix"), cmd::KeyMatrix);
    EXPECT_EQ(ParseSimFault("firmware"), cmd::FirmwareVersion);
    EXPECT_EQ(ParseSimFault("0x11"), cmd::DpiTable);
    EXPECT_EQ(ParseSimFault("0X0b"), cmd::DpiLevelValue);
    EXPECT_EQ(ParseSimFault("18"), 18);
    EXPECT_EQ(ParseSimFault("255"), 255);
    // Each rejected form is a different failure: empty input, a bare prefix, values above 255 in
    // decimal or hex, a sign, a space in place of the hyphen, wrong letter case, and trailing
    // junk.
    for (const char* bad : {"", "0x", "256", "0x100", "-1", "key matrix", "Key-Matrix", "12a", "0xg"}) {
        EXPECT_EQ(ParseSimFault(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(ParseSimFault(u"macro"), cmd::DownloadMacro);
    // A UTF-16 name with a non-ASCII letter gives nullopt instead of matching.
    EXPECT_EQ(ParseSimFault(u"m\u00e4cro"), std::nullopt);
    // The list starts in table order with report-interval, and ", firmware" is exactly 10
    // characters, so the list ends with firmware and no trailing separator.
    EXPECT_EQ(SimFaultNameList().rfind("report-interval, cycle-colours, ", 0), 0u);
    EXPECT_EQ(SimFaultNameList().size() - SimFaultNameList().rfind(", firmware"), 10u);
}

// When the feature report fails, the link must send no output reports for that command. Failures
// are per command, and ClearFailures removes them.
TEST_F(SimulatedMouse, FailedCommandSendsNoData) {
    mouse.FailCommand(cmd::DpiTable);
    const uint8_t table[16] = {1};
    EXPECT_FALSE(link.SetDpiTable(table, sizeof table));
    EXPECT_TRUE(Only(LinkEvent::Kind::Output).empty());
    EXPECT_TRUE(link.SetLedColour(0x00010203));  // other commands still work
    mouse.ClearFailures();
    EXPECT_TRUE(link.SetDpiTable(table, sizeof table));
}

// Replugging is not enough: the handle from before the unplug carries the old generation and stays
// dead until Open is called again. In loader mode only the loader ids are shown, so Open finds no
// mouse.
TEST_F(SimulatedMouse, UnplugAndLoaderMode) {
    mouse.SetPlugged(false);
    EXPECT_FALSE(link.GetFirmwareVersion());
    EXPECT_FALSE(link.Open());
    mouse.SetPlugged(true);
    EXPECT_FALSE(link.GetFirmwareVersion());  // handles of the old connection stay dead
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.GetFirmwareVersion());

    CSimLoaderSearch loader(mouse);
    EXPECT_FALSE(loader.LoaderPresent());
    mouse.SetLoaderMode(true);
    EXPECT_TRUE(loader.LoaderPresent());
    EXPECT_FALSE(link.Open());
}

// With CompleteInTime, every output report is left pending and the link must wait on each one; the
// macro still arrives whole.
TEST_F(SimulatedMouse, PendingWritesThatComplete) {
    mouse.SetPendingWrites(CSimulatedMouse::PendingWrites::CompleteInTime);
    ASSERT_EQ(link.DownloadMacro(1, PressPauseRelease()), 3u);
    EXPECT_THAT(mouse.Describe(), HasSubstr("macro slot 1: repeat 1: press A, 50 ms, release A\n"));
}

// Five protocol errors are expected: the bad marker, slot 8, the short report, the zero-length
// report, and the firmware query that arrives while the matrix data is still expected. The query
// itself is still accepted.
TEST_F(SimulatedMouse, ReportsProtocolFaults) {
    // Raw reports the link would never send: the mouse refuses and says why.
    const uint8_t badMarker[9] = {kSimReportId, cmd::LedColour, 0x02, 1, 2, 3};
    EXPECT_FALSE(mouse.OnSetFeature(badMarker, sizeof badMarker));
    const uint8_t badSlot[9] = {kSimReportId, cmd::DownloadMacro, 0x01, 8, 0x00, 0x02};
    EXPECT_FALSE(mouse.OnSetFeature(badSlot, sizeof badSlot));
    const uint8_t shortReport[5] = {kSimReportId, cmd::FirmwareVersion};
    EXPECT_FALSE(mouse.OnSetFeature(shortReport, sizeof shortReport));
    const uint8_t matrix[9] = {kSimReportId, cmd::KeyMatrix, 0x01, 0x00, 0x40};
    EXPECT_TRUE(mouse.OnSetFeature(matrix, sizeof matrix));
    EXPECT_FALSE(mouse.OnSetFeature(badMarker, 0));
    const uint8_t query[9] = {kSimReportId, cmd::FirmwareVersion};
    EXPECT_TRUE(mouse.OnSetFeature(query, sizeof query));  // before the matrix data was complete
    EXPECT_EQ(mouse.ProtocolErrors().size(), 5u);
}

// The first mouse is written through a real link and saved; a fresh mouse must read back both the
// plain field and a macro slot.
TEST(SimulatedMouseFile, MemorySurvivesBetweenRuns) {
    const testing::CTempDir temp;
    const std::string path = (temp / "sim.bin").string();
    {
        CSimulatedMouse first;
        CSimHidEnumerator sim(first);
        CLinkLog log;
        CRecordingClock clock(log);
        CUSBDriver link(sim, clock);
        ASSERT_TRUE(link.Open());
        ASSERT_TRUE(link.SetLedColour(0x00ABCDEF));
        ASSERT_EQ(link.DownloadMacro(7, PressPauseRelease()), 3u);
        ASSERT_TRUE(first.SaveFile(path));
    }
    CSimulatedMouse second;
    ASSERT_TRUE(second.LoadFile(path));
    EXPECT_EQ(second.Memory().ledColour, 0x00ABCDEFu);
    EXPECT_THAT(second.Describe(), HasSubstr("macro slot 7: repeat 1: press A, 50 ms, release A\n"));

    // A file that is not a saved memory leaves the memory as it was.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a mouse"; }
    // LoadFile returns false and leaves the memory untouched, both for a file with the wrong
    // contents and, after the remove, for a missing file.
    EXPECT_FALSE(second.LoadFile(path));
    EXPECT_EQ(second.Memory().ledColour, 0x00ABCDEFu);
    std::filesystem::remove(path);
    EXPECT_FALSE(second.LoadFile(path));
}

// A data folder under a user name in Cyrillic and Chinese: on Windows no ANSI code page holds
// both, so the file is reached only through its wide path.
TEST(SimulatedMouseFile, APathOutsideTheAnsiCodePage) {
    const testing::CTempDir temp;
    // Both the folder and the file are built from u"" literals, so the path is wide from the start
    // and never passes through a narrow string.
    const std::filesystem::path dir = temp / std::filesystem::path(u"n640-Дмитрий-王伟");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / std::filesystem::path(u"мышь.bin");
    CSimulatedMouse first;
    first.SetFirmwareVersion(3, 7);
    ASSERT_TRUE(first.SaveFile(file));
    // The check goes through the same wide path object, so it only passes if the file was created
    // under exactly this name.
    EXPECT_TRUE(std::filesystem::is_regular_file(file));  // under this very name, nowhere else
    CSimulatedMouse second;
    ASSERT_TRUE(second.LoadFile(file));
    EXPECT_EQ(second.Memory().firmware[0], 3);
    EXPECT_EQ(second.Memory().firmware[1], 7);
}

} // namespace
} // namespace n640
