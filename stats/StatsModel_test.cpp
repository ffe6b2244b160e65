/*
 * Tests of the statistics model and its page geometry: trophy levels from click and wheel counts,
 * wrapping counters and their signed display, the distance text, reading and writing Sts.cfg,
 * failure messages and the reset. A fixture builds each model over a temporary folder, scripted
 * file operations that can be told to fail, a notifier that records every box shown and answers
 * with a chosen button, and a string table the model takes its messages from. Files are written
 * and read back as little-endian words, so expected bytes are compared directly. The geometry
 * tests check the row rectangles against the number boxes parsed from the page's SVG sheet.
 */
#include "stats/StatsModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "testing/RecordingNotifier.h"
#include "testing/ScriptedFiles.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CRecordingNotifier;
using testing::CScriptedFiles;
using testing::CTempDir;

// Splits each word into four bytes, lowest first, as Sts.cfg stores them; {1, 256} gives 01 00 00
// 00 00 01 00 00.
std::vector<uint8_t> LittleEndian(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

class StatsModelTest : public ::testing::Test {
protected:
    StatsModelTest() {
        // Only these two keys have text; any other key looked up through Make's lambda is inserted
        // by operator[] with an empty value.
        strings["str_msg2"] = u"Cannot save %s.";
        strings["str_msg5"] = u"Access denied.";
    }
    CStatsModel Make() {
        // The lambda captures this, so a model made here must not outlive the fixture.
        return CStatsModel(dir.path(), files, notifier, [this](std::string_view key) { return strings[std::string(key)]; });
    }
    void Press(CStatsModel& m, uintptr_t code, int times) {
        // ASSERT_TRUE inside this helper returns only from the helper at the first code that does
        // not count; the calling test goes on.
        for (int i = 0; i < times; ++i) ASSERT_TRUE(m.Count(code));
    }
    std::filesystem::path File() const { return dir / "Sts.cfg"; }

    CTempDir dir;
    CScriptedFiles files;
    CRecordingNotifier notifier;
    std::map<std::string, std::u16string> strings;
};

// The bounds are exclusive: a count equal to a bound already has the next level, so 100 000 gives
// 1 and 99 999 gives 0.
TEST(TrophyLevel, CountsGetTheLevelOfTheFirstBoundTheyAreBelow) {
    const struct {
        uint32_t count;
        int level;
    } cases[] = {{0, 0},          {99'999, 0},     {100'000, 1},     {499'999, 1},     {500'000, 2},
                 {2'999'999, 6},  {3'000'000, 7},  {3'999'999, 7},   {4'000'000, 8},   {7'999'999, 10},
                 {8'000'000, 11}, {9'999'999, 11}, {10'000'000, 12}, {10'000'001, 12}, {0xFFFFFFFFu, 12}};
    for (const auto& c : cases) EXPECT_EQ(TrophyLevelOf(c.count), c.level) << c.count;
}

TEST_F(StatsModelTest, TheHundredThousandthPressReachesLevelOne) {
    CStatsModel m = Make();
    Press(m, stats_event::kLeftDown, 99'999);
    EXPECT_EQ(m.Level(), 0);
    // Marking level 0 as shown makes LevelChanged report only the step to level 1.
    m.SetLevelShown();
    EXPECT_FALSE(m.LevelChanged());

    Press(m, stats_event::kLeftDown, 1);
    EXPECT_EQ(m.Level(), 1);
    EXPECT_TRUE(m.LevelChanged());  // the level-1 trophy is loaded at the next drawing
    EXPECT_TRUE(m.MarkChecked(0));
    EXPECT_TRUE(m.MarkChecked(1));
    EXPECT_FALSE(m.MarkChecked(2));
    // The bar width is 21 * (level + 1), so level 1 gives 42.
    EXPECT_EQ(ProgressBarRect(m.Level()).Width(), 42);
    EXPECT_EQ(ProgressBarRect(m.Level()), (Rect{631, 62, 673, 77}));
}

// The level follows the sum of the three buttons: 60 000 left plus 40 000 right reaches the first
// bound.
TEST_F(StatsModelTest, ClicksOfAllThreeButtonsAddUp) {
    CStatsModel m = Make();
    Press(m, stats_event::kLeftDown, 60'000);
    Press(m, stats_event::kRightDown, 39'999);
    EXPECT_EQ(m.Level(), 0);
    Press(m, stats_event::kRightDown, 1);
    EXPECT_EQ(m.Clicks(), 100'000u);
    EXPECT_EQ(m.Level(), 1);
    EXPECT_EQ(m.RowText(3), u"100000");
}

// Wheel notches earn levels on their own sum: 6 000 000 forward plus 3 999 999 backward is one
// short of the last bound.
TEST_F(StatsModelTest, TenMillionWheelNotchesGiveTheTopLevelWithoutClicks) {
    CStatsModel m = Make();
    Press(m, stats_event::kWheelForward, 6'000'000);
    Press(m, stats_event::kWheelBackward, 3'999'999);
    EXPECT_EQ(m.Level(), 11);
    Press(m, stats_event::kWheelBackward, 1);
    EXPECT_EQ(m.Level(), kTopTrophyLevel);
    EXPECT_EQ(m.Clicks(), 0u);
    // At the top level the bar is 21 * 13 = 273 wide.
    EXPECT_EQ(ProgressBarRect(m.Level()).Width(), 273);
    for (int k = 0; k < kTrophyLevelCount; ++k) EXPECT_TRUE(m.MarkChecked(k)) << k;
    EXPECT_EQ(m.RowText(4), u"6000000");
    EXPECT_EQ(m.RowText(5), u"4000000");
    EXPECT_EQ(m.RowText(6), u"10000000");
}

TEST_F(StatsModelTest, OtherEventCodesChangeNothing) {
    CStatsModel m = Make();
    // Extra buttons down and up, button releases, horizontal wheel, nothing.
    for (uintptr_t code : {uintptr_t{523}, uintptr_t{524}, uintptr_t{514}, uintptr_t{517}, uintptr_t{520},
                           uintptr_t{526}, uintptr_t{0x20A02}, uintptr_t{0}})
        EXPECT_FALSE(m.Count(code)) << code;
    const StatsRecord zero{};
    EXPECT_EQ(std::memcmp(&m.Record(), &zero, sizeof zero), 0);
}

// Clicks: 0xFFFFFFFF + 0x7FFFFFFF + 5 wraps to 0x80000003, shown as -2147483645; wheel: 2^31 +
// 2^31 wraps to 0.
TEST_F(StatsModelTest, CountersWrapAndShowAsSignedThirtyTwoBitNumbers) {
    // left 2^32-1, middle 2^31-1, right 5; wheel forward 2^31, backward 2^31.
    testing::WriteBytes(File(), LittleEndian({0xFFFFFFFFu, 0x7FFFFFFFu, 5, 0x80000000u, 0x80000000u, 0}));
    CStatsModel m = Make();
    ASSERT_TRUE(m.LoadStatistics());
    EXPECT_EQ(m.RowText(0), u"-1");
    EXPECT_EQ(m.RowText(1), u"2147483647");
    EXPECT_EQ(m.RowText(3), u"-2147483645");  // the sum is taken in 32 bits
    EXPECT_EQ(m.RowText(4), u"-2147483648");
    EXPECT_EQ(m.RowText(6), u"0");
    // The level comes from the loaded counts: the click sum 0x80000003, read unsigned, is far
    // above ten million.
    EXPECT_EQ(m.Level(), kTopTrophyLevel);

    // One more left press wraps the left counter from 2^32 - 1 to 0.
    Press(m, stats_event::kLeftDown, 1);
    EXPECT_EQ(m.Record().leftPresses, 0u);
    EXPECT_EQ(m.RowText(0), u"0");
    EXPECT_EQ(m.Level(), kTopTrophyLevel);  // never lower, even when a sum wraps to a small value
}

// Distance shows in units of 10 000 pixels: 700 gives 0.07.
TEST_F(StatsModelTest, DistanceAddsTheSampledTravelAndWraps) {
    CStatsModel m = Make();
    m.AddDistance(700);
    EXPECT_EQ(m.Record().distance, 700u);
    EXPECT_EQ(m.RowText(kDistanceRow), u"0.07");
    m.AddDistance(650);
    EXPECT_EQ(m.Record().distance, 1350u);
    EXPECT_EQ(m.Level(), 0);  // distance earns no trophy
    // 1350 + (2^32 - 1) wraps to 1349.
    m.AddDistance(0xFFFFFFFFu);  // the counter wraps at 2^32
    EXPECT_EQ(m.Record().distance, 1349u);

    testing::WriteBytes(File(), LittleEndian({0, 0, 0, 0, 0, 123'456'789}));
    CStatsModel loaded = Make();
    ASSERT_TRUE(loaded.LoadStatistics());
    // 123 456 789 / 10 000 = 12345.6789, shown rounded to 12345.68.
    EXPECT_EQ(loaded.RowText(kDistanceRow), u"12345.68");
}

// Twelve bytes fill the first three counters; the rest stay 0 and the load still counts as read.
TEST_F(StatsModelTest, LoadReadsWhatTheFileHolds) {
    testing::WriteBytes(File(), LittleEndian({7, 8, 9}));  // 12 bytes
    CStatsModel shortFile = Make();
    ASSERT_TRUE(shortFile.LoadStatistics());
    EXPECT_EQ(shortFile.Record().leftPresses, 7u);
    EXPECT_EQ(shortFile.Record().middlePresses, 8u);
    EXPECT_EQ(shortFile.Record().rightPresses, 9u);
    EXPECT_EQ(shortFile.Record().wheelForward, 0u);
    EXPECT_EQ(shortFile.Record().wheelBackward, 0u);
    EXPECT_EQ(shortFile.Record().distance, 0u);

    // A seventh word is ignored: only the first 24 bytes are taken.
    testing::WriteBytes(File(), LittleEndian({1, 2, 3, 4, 5, 6, 0xDEADBEEF}));  // a longer file
    CStatsModel longFile = Make();
    ASSERT_TRUE(longFile.LoadStatistics());
    EXPECT_EQ(longFile.Record().distance, 6u);
    EXPECT_EQ(longFile.Record().wheelBackward, 5u);
    EXPECT_TRUE(notifier.boxes.empty());
}

// With no file the load fails, shows one non-system box naming the full path, and leaves every
// counter at 0.
TEST_F(StatsModelTest, AMissingFileIsReportedAndCountingStartsFromZero) {
    CStatsModel m = Make();
    EXPECT_FALSE(m.LoadStatistics());
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_FALSE(notifier.boxes[0].system);
    EXPECT_EQ(notifier.boxes[0].text,
              u"Failed to open file, check whether there is a " + File().u16string() + u" path?");
    EXPECT_EQ(m.Clicks(), 0u);

    // The file is created at the first save.
    Press(m, stats_event::kMiddleDown, 3);
    // The first save creates the file; the middle count is the second word.
    ASSERT_TRUE(m.SaveStatistics());
    EXPECT_EQ(testing::ReadBytes(File()), LittleEndian({0, 3, 0, 0, 0, 0}));
}

// The eight-word file loads its first six ones; after the presses the words are left 3, middle 1,
// right 2, forward 5, backward 6, distance 8, and the save writes exactly six.
TEST_F(StatsModelTest, SaveWritesTheSixCountersInPlaceOfTheOldFile) {
    testing::WriteBytes(File(), LittleEndian({1, 1, 1, 1, 1, 1, 1, 1}));
    CStatsModel m = Make();
    ASSERT_TRUE(m.LoadStatistics());
    Press(m, stats_event::kLeftDown, 2);
    Press(m, stats_event::kRightDown, 1);
    Press(m, stats_event::kWheelForward, 4);
    Press(m, stats_event::kWheelBackward, 5);
    m.AddDistance(7);
    ASSERT_TRUE(m.SaveStatistics());
    EXPECT_EQ(testing::ReadBytes(File()), LittleEndian({3, 1, 2, 5, 6, 8}));
    // The replace leaves no temporary file behind, and the scripted files count one write.
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(File())));
    EXPECT_EQ(files.writes, 1);
}

TEST_F(StatsModelTest, SaveFailuresKeepTheOldFileAndTellTheUserWhenTheyCan) {
    const std::vector<uint8_t> old = LittleEndian({9, 9, 9, 9, 9, 9});
    const struct {
        Failure status;
        bool replaceFails;
        std::u16string shown;  // "" : nothing is shown
    } cases[] = {
        {Failure::NotFound, false, u""},  // a folder of DataDir is missing
        {Failure::AccessDenied, false, u"Info: Access denied."},
        {Failure::Other, false, u""},
        {Failure::None, true, u""},  // a crash between writing and replacing
    };
    // Each case writes the old file again and clears the recorded boxes and scripted failures, so
    // no case sees another's state.
    for (const auto& c : cases) {
        testing::WriteBytes(File(), old);
        notifier.boxes.clear();
        files.failWrites.clear();
        if (c.status != Failure::None) files.failWrites[File()] = c.status;
        files.failReplace = c.replaceFails;
        CStatsModel m = Make();
        ASSERT_TRUE(m.LoadStatistics());
        Press(m, stats_event::kLeftDown, 1);
        EXPECT_FALSE(m.SaveStatistics());
        EXPECT_EQ(testing::ReadBytes(File()), old);
        // 9 loaded plus one press; a failed save does not undo the count.
        EXPECT_EQ(m.Record().leftPresses, 10u);  // the counts stay in memory
        if (c.shown.empty()) {
            EXPECT_TRUE(notifier.boxes.empty());
        } else {
            EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{c.shown});
        }
    }
}

TEST_F(StatsModelTest, SaveIntoAMissingFolderFailsSilently) {
    // No lookup is given here, so the model's own message texts come out empty.
    CStatsModel m(dir / "gone", files, notifier, nullptr);
    EXPECT_FALSE(m.SaveStatistics());
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    EXPECT_TRUE(notifier.boxes.empty());
}

// 200 000 left presses load as level 1; marking it shown lets the test see whether a reset changes
// the level.
TEST_F(StatsModelTest, ResetHappensOnlyOnOkAndIsSavedAtOnce) {
    const std::vector<uint8_t> before = LittleEndian({200'000, 1, 2, 3, 4, 5});
    testing::WriteBytes(File(), before);
    CStatsModel m = Make();
    ASSERT_TRUE(m.LoadStatistics());
    m.SetLevelShown();
    ASSERT_EQ(m.Level(), 1);

    // Cancel changes nothing: level, counters and file stay, and nothing is written.
    notifier.answer = kInfoCancel;
    EXPECT_FALSE(m.AskReset(false));
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].text, kResetQuestionEn);
    EXPECT_EQ(notifier.boxes[0].buttons, InfoButtons::OkCancel);
    EXPECT_EQ(m.Level(), 1);
    EXPECT_FALSE(m.LevelChanged());
    EXPECT_EQ(m.Record().distance, 5u);
    EXPECT_EQ(testing::ReadBytes(File()), before);
    EXPECT_EQ(files.writes, 0);

    // OK zeroes everything; level 0 differs from the shown level 1, so LevelChanged turns true,
    // and the zeros are written at once as 24 zero bytes.
    notifier.answer = kInfoOk;
    EXPECT_TRUE(m.AskReset(true));
    EXPECT_EQ(notifier.boxes.back().text, kResetQuestionZh);
    EXPECT_EQ(m.Level(), 0);
    EXPECT_TRUE(m.LevelChanged());  // the level-0 pictures are loaded again
    EXPECT_FALSE(m.MarkChecked(1));
    for (int row = 0; row < kDistanceRow; ++row) EXPECT_EQ(m.RowText(row), u"0") << row;
    EXPECT_EQ(m.RowText(kDistanceRow), u"0.00");
    EXPECT_EQ(testing::ReadBytes(File()), std::vector<uint8_t>(24, 0));
    EXPECT_EQ(files.writes, 1);
}

// The number boxes the page's sheets draw, in row order: the field rectangles of the English
// (lang "en") or the Chinese ("zh") sheet in the page's SVG source.
std::vector<Rect> SheetBoxes(const std::string& lang) {
    // N640_SOURCE_DIR picks the source root, else the current folder; a missing SVG yields no
    // boxes and the size check below fails.
    const char* source = std::getenv("N640_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "assets" / "skins" / "Sts.svg");
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    // Matches class "field" or "fieldtotal" followed by the language, with x, y, width and height
    // in exactly that order; rectangles written otherwise are not found.
    const std::regex field("<rect class=\"field(?:total)? " + lang +
                           "\" x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    std::vector<Rect> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), field); it != std::sregex_iterator(); ++it) {
        // The .5 coordinates are the middle of the 1-pixel outline: the box covers [x - .5, x + w + .5].
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        const double w = std::stod((*it)[3]), h = std::stod((*it)[4]);
        // The casts truncate: x = 151.5 and width 76 give left 151 and right 228.
        boxes.push_back({static_cast<int>(x - 0.5), static_cast<int>(y - 0.5), static_cast<int>(x + w + 0.5),
                         static_cast<int>(y + h + 0.5)});
    }
    return boxes;
}

TEST(StatsGeometry, EveryNumberStandsInItsBoxOfTheSheetShown) {
    for (bool chinese : {false, true}) {
        // The boxes come in document order, which must be the row order.
        const std::vector<Rect> boxes = SheetBoxes(chinese ? "zh" : "en");
        ASSERT_EQ(boxes.size(), static_cast<size_t>(kStatsRowCount)) << "sheet " << (chinese ? "zh" : "en");
        for (int row = 0; row < kStatsRowCount; ++row) {
            const Rect r = StatsRowRect(row, chinese);
            const Rect& box = boxes[row];
            // Inside the box, the right-aligned number a few pixels from its right edge: not short
            // of it (the Chinese boxes stand 15 to 35 pixels further right) and not past it (over
            // the English distance row's unit label).
            EXPECT_TRUE(r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom)
                << "row " << row << " sheet " << (chinese ? "zh" : "en");
            // The number's right edge may sit at most 8 pixels inside its box.
            EXPECT_LE(box.right - r.right, 8) << "row " << row << " sheet " << (chinese ? "zh" : "en");
        }
    }
}

TEST(StatsGeometry, RowsFollowTheSheetShown) {
    // English rows start at x = 152 and are 75 wide; the Chinese rows shown start 15 and 35 pixels
    // further right.
    EXPECT_EQ(StatsRowRect(0, false), (Rect{152, 85, 227, 106}));
    EXPECT_EQ(StatsRowRect(3, false), (Rect{152, 183, 227, 203}));
    EXPECT_EQ(StatsRowRect(kDistanceRow, false), (Rect{152, 384, 227, 404}));
    EXPECT_EQ(StatsRowRect(6, true), (Rect{167, 319, 242, 339}));
    EXPECT_EQ(StatsRowRect(kDistanceRow, true), (Rect{187, 384, 262, 404}));
    // What a count or the distance timer redraws covers the rows of the layout in use.
    for (bool chinese : {false, true}) {
        const Rect area = StatsNumberArea(chinese);
        for (int row = 0; row < kStatsRowCount; ++row) {
            const Rect r = StatsRowRect(row, chinese);
            EXPECT_TRUE(area.left <= r.left && area.top <= r.top && area.right >= r.right && area.bottom >= r.bottom)
                << row << " " << chinese;
        }
        // The distance timer redraws exactly the distance row of the layout in use.
        EXPECT_EQ(StatsDistanceArea(chinese), StatsRowRect(kDistanceRow, chinese));
    }
}

TEST(StatsGeometry, MarksSitFiveToARow) {
    // Mark k sits in column k % 5 and row k / 5: mark 7 is column 2, row 1, so 647 + 100 = 747 and
    // 132 + 58 = 190.
    EXPECT_EQ(LevelMarkRect(0), (Rect{647, 132, 690, 182}));
    EXPECT_EQ(LevelMarkRect(4), (Rect{847, 132, 890, 182}));
    EXPECT_EQ(LevelMarkRect(7), (Rect{747, 190, 790, 240}));
    EXPECT_EQ(LevelMarkRect(12), (Rect{747, 248, 790, 298}));
    // At level 0 the bar is 21 * 1 pixels wide.
    EXPECT_EQ(ProgressBarRect(0).Width(), 21);
}

} // namespace
} // namespace n640
