/*
 * Holds the page-table rules as pure functions. They pick the English or Chinese rectangle,
 * hit-test hover hints on rectangles grown by one pixel, build skin sheet paths and spot the keys
 * a page drops.
 */
#include "ui/controls/PageTable.h"

namespace n640 {

Rect LayoutRect(const ControlRow& row, bool chinese) {
    // A zh rectangle with no positive width or height counts as absent, so the English one is
    // used.
    const bool hasZh = row.zh.right > row.zh.left && row.zh.bottom > row.zh.top;
    return chinese && hasZh ? row.zh : row.en;
}

bool InHintArea(const Rect& control, Point p) { return control.Inflated(1).Contains(p); }

std::vector<int> HintsAt(std::span<const HintArea> areas, Point p) {
    std::vector<int> hints;
    for (const HintArea& a : areas) {
        if (a.hint != 0 && InHintArea(a.rect, p)) hints.push_back(a.hint);
    }
    return hints;
}

std::array<std::filesystem::path, 3> SheetFiles(const SheetName& sheet, bool chinese) {
    std::filesystem::path dir(sheet.folder);
    if (chinese) dir /= u"zh";
    const std::u16string name(sheet.name);
    // Row 1 holds the capitalised suffixes; within a row the order is normal, over, down.
    const char16_t* const looks[2][3] = {{u"_normal.bmp", u"_over.bmp", u"_down.bmp"},
                                         {u"_Normal.bmp", u"_Over.bmp", u"_Down.bmp"}};
    std::array<std::filesystem::path, 3> files;
    for (size_t i = 0; i < files.size(); ++i) files[i] = dir / (name + looks[sheet.capitalised ? 1 : 0][i]);
    return files;
}

bool IsDroppedPageKey(uint32_t message, uint32_t virtualKey) {
    constexpr uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101;
    if (message != kKeyDown && message != kKeyUp) return false;
    // 13, 27 and 32 are the virtual-key codes of Enter, Escape and Space.
    return virtualKey == 13 || virtualKey == 27 || virtualKey == 32;
}

} // namespace n640
