/*
 * Keeps the statistics counts in one StatsRecord, loads and saves it as one file through IFiles,
 * and reports through INotifier when it cannot be opened or written. LoadStatistics and Count
 * raise the trophy level through UpdateLevel, and only AskReset lowers it. RowText formats each
 * row for drawing. The free functions give the rectangles where rows sit on the English or Chinese
 * sheet.
 */
#include "stats/StatsModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Text.h"

namespace n640 {

// upper_bound needs kTrophyBounds in ascending order. The level is the number of bounds not above
// count, so a count equal to a bound already reaches that bound's level.
int TrophyLevelOf(uint32_t count) {
    const auto above = std::upper_bound(kTrophyBounds.begin(), kTrophyBounds.end(), count);
    return static_cast<int>(above - kTrophyBounds.begin());
}

Rect StatsRowRect(int row, bool chineseSheet) {
    // Row positions on the sheet. row is clamped first, so an index out of range gets the first or
    // last row's rectangle.
    static constexpr int kTops[kStatsRowCount] = {85, 119, 152, 183, 250, 284, 319, 384};
    static constexpr int kBottoms[kStatsRowCount] = {106, 139, 172, 203, 270, 304, 339, 404};
    row = std::clamp(row, 0, kStatsRowCount - 1);
    int left = 152;
    // Only the left edge depends on the sheet; every rectangle is 75 pixels wide.
    if (chineseSheet) left = row == kDistanceRow ? 187 : 167;
    return {left, kTops[row], left + 75, kBottoms[row]};
}

Rect StatsNumberArea(bool chineseSheet) {
    // Starts from row 0's rectangle and grows it to cover every row, so no empty rectangle enters
    // the union.
    Rect area = StatsRowRect(0, chineseSheet);
    for (int row = 1; row < kStatsRowCount; ++row) {
        const Rect r = StatsRowRect(row, chineseSheet);
        area = {std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                std::max(area.bottom, r.bottom)};
    }
    return area;
}

Rect StatsDistanceArea(bool chineseSheet) { return StatsRowRect(kDistanceRow, chineseSheet); }

CStatsModel::CStatsModel(std::filesystem::path dataDir, IFiles& files, INotifier& notifier, TextLookup language)
    : dataDir_(std::move(dataDir)), files_(files), notifier_(notifier), language_(std::move(language)) {}

bool CStatsModel::LoadStatistics() {
    const std::filesystem::path file = FilePath();
    StatsRecord read{};
    size_t got = 0;
    // read starts zeroed and got is not checked, so a short file leaves the missing fields at zero
    // and a longer one is cut at the record's size.
    const Failure status = files_.Read(file, &read, sizeof read, &got);
    if (status == Failure::None) {
        record_ = read;
        UpdateLevel();
        return true;
    }
    // Only a missing file is reported. On any failure record_ keeps its previous counts.
    if (status == Failure::NotFound) notifier_.ShowInfo(FormatMessageText(kStatsFailedToOpen, file.u16string()));
    return false;
}

bool CStatsModel::SaveStatistics() {
    const std::filesystem::path file = FilePath();
    const Failure status = WriteFileReplacing(files_, file, &record_, sizeof record_);
    // A write that creates the file finds nothing only when a folder of DataDir is missing: that
    // stays silent (the counts stay in memory and the next save tries again), as do failures other
    // than a refused access.
    if (status == Failure::AccessDenied)
        notifier_.ShowSystemInfo(FormatMessageText(Text("str_msg5"), file.u16string()));
    return status == Failure::None;
}

// Any other code leaves the record untouched and returns false, so the caller can tell counted
// events from others.
bool CStatsModel::Count(uintptr_t eventCode) {
    switch (eventCode) {
    case stats_event::kLeftDown: ++record_.leftPresses; break;
    case stats_event::kRightDown: ++record_.rightPresses; break;
    case stats_event::kMiddleDown: ++record_.middlePresses; break;
    case stats_event::kWheelForward: ++record_.wheelForward; break;
    case stats_event::kWheelBackward: ++record_.wheelBackward; break;
    default: return false;
    }
    UpdateLevel();
    return true;
}

// Any answer but OK keeps everything. On OK the counts, the level and the shown level are cleared
// and the zeroed record is saved. The result is true even if that save fails.
bool CStatsModel::AskReset(bool uiChinese) {
    const int answer = notifier_.ShowInfo(uiChinese ? kResetQuestionZh : kResetQuestionEn, InfoButtons::OkCancel, false);
    if (answer != kInfoOk) return false;
    record_ = StatsRecord{};
    level_ = 0;
    shownLevel_ = kNoLevelShown;
    SaveStatistics();
    return true;
}

// The maximum with the old level means it never drops. A loaded file with smaller counts keeps the
// level already reached.
void CStatsModel::UpdateLevel() { level_ = std::max({level_, TrophyLevelOf(Clicks()), TrophyLevelOf(Wheel())}); }

std::u16string CStatsModel::RowText(int row) const {
    char buffer[32];
    if (row == kDistanceRow) {
        // The stored distance is scaled by 0.0001 with two decimals: 12345 becomes "1.23".
        std::snprintf(buffer, sizeof buffer, "%0.2f", record_.distance * 0.0001);
    } else {
        // Indexed by row: left, middle, right, clicks, wheel forward, wheel backward, wheel total.
        // The int32_t cast prints a count above 2147483647 as negative, e.g. 4294967295 as "-1".
        const uint32_t values[kStatsRowCount - 1] = {record_.leftPresses, record_.middlePresses, record_.rightPresses,
                                                     Clicks(), record_.wheelForward, record_.wheelBackward, Wheel()};
        // A row outside 0 up to kDistanceRow - 1 gets empty text before values is indexed.
        if (row < 0 || row >= kDistanceRow) return {};
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(values[row]));
    }
    return Ascii16(buffer);
}

} // namespace n640
