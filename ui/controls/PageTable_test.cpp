/*
 * Checks the page-table rules against fixed rectangles and paths. It covers layout choice with and
 * without a Chinese rectangle, hint hits on the one-pixel border, sheet paths with folders and
 * capitals, and which key messages are dropped.
 */
#include "ui/controls/PageTable.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

TEST(PageTable, ChineseLayoutOnlyWhereGiven) {
    // zh differs from en so the test can tell which one LayoutRect returned; enOnly leaves zh
    // empty.
    const ControlRow both{.id = 1, .en = {10, 10, 50, 30}, .zh = {12, 10, 60, 30}};
    const ControlRow enOnly{.id = 2, .en = {10, 40, 50, 60}};
    EXPECT_EQ(LayoutRect(both, false), (Rect{10, 10, 50, 30}));
    EXPECT_EQ(LayoutRect(both, true), (Rect{12, 10, 60, 30}));
    EXPECT_EQ(LayoutRect(enOnly, true), (Rect{10, 40, 50, 60}));
}

TEST(PageTable, HintsUseTheRectangleGrownByOnePixel) {
    // The third area covers every case's point but has hint 0, so it must never appear in a
    // result.
    const std::vector<HintArea> areas{{{10, 10, 20, 20}, 12}, {{19, 10, 40, 20}, 13}, {{0, 0, 100, 100}, 0}};
    struct Case {
        Point p;
        std::vector<int> hints;
    } cases[] = {
        {{9, 9}, {12}},       // one pixel outside the top-left corner
        {{8, 15}, {}},        // two pixels outside
        {{20, 15}, {12, 13}}, // right edge (exclusive) grown by one, and inside the next
        {{40, 20}, {13}},     // bottom-right corner of the grown rectangle
        {{41, 15}, {}},
    };
    // Expected hints are listed in area order, the order HintsAt walks the areas.
    for (const Case& c : cases) {
        EXPECT_EQ(HintsAt(areas, c.p), c.hints) << c.p.x << "," << c.p.y;
    }
}

TEST(PageTable, SheetFilesPutTheChineseFolderBesideTheName) {
    struct Case {
        SheetName sheet;
        bool chinese;
        std::array<const char*, 3> files;
    } cases[] = {
        {{.name = u"Macro"}, false, {"Macro_normal.bmp", "Macro_over.bmp", "Macro_down.bmp"}},
        {{.name = u"Macro"}, true, {"zh/Macro_normal.bmp", "zh/Macro_over.bmp", "zh/Macro_down.bmp"}},
        {{.folder = u"Light", .name = u"LedSet"}, true,
         {"Light/zh/LedSet_normal.bmp", "Light/zh/LedSet_over.bmp", "Light/zh/LedSet_down.bmp"}},
        {{.name = u"Sts", .capitalised = true}, false, {"Sts_Normal.bmp", "Sts_Over.bmp", "Sts_Down.bmp"}},
        {{.name = u"N640_Main", .capitalised = true}, true,
         {"zh/N640_Main_Normal.bmp", "zh/N640_Main_Over.bmp", "zh/N640_Main_Down.bmp"}},
    };
    for (const Case& c : cases) {
        const auto files = SheetFiles(c.sheet, c.chinese);
        // generic_string gives forward slashes, so the expected paths hold on any platform's
        // separator.
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].generic_string(), c.files[i]);
    }
}

TEST(PageTable, DropsEnterEscapeAndSpaceOnly) {
    for (uint32_t key : {13u, 27u, 32u}) {
        // 0x0100 and 0x0101 are key-down and key-up, both dropped for these keys.
        EXPECT_TRUE(IsDroppedPageKey(0x0100, key));
        EXPECT_TRUE(IsDroppedPageKey(0x0101, key));
        EXPECT_FALSE(IsDroppedPageKey(0x0102, key));  // WM_CHAR passes
    }
    EXPECT_FALSE(IsDroppedPageKey(0x0100, 'A'));
    EXPECT_FALSE(IsDroppedPageKey(0x0104, 13));  // system key-down
}

} // namespace
} // namespace n640
