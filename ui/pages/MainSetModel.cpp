/*
 * Keeps the settings page's scroll-lines number and turns the page's clicks, slider moves and
 * entry checks into edits of the profile passed in. The model stores only linesNumber_, and
 * everything else is read from or written to the profile on each call. Refresh loads the number
 * from the profile, and View rebuilds every on/off flag from the profile each time it is called.
 * Every path that changes the lines goes through SetLines, so the number and the profile's wheel
 * lines stay within 1..kMaxWheelLines.
 */
#include "ui/pages/MainSetModel.h"

#include <algorithm>

#include "functions/FunctionModel.h"
#include "platform/Text.h"

namespace n640 {

namespace {

// Digits only, so the ASCII widening covers every value; 7 becomes u"7".
std::u16string NumberText(int n) { return Ascii16(std::to_string(n)); }

// The precision toggle is stored as 0 or 1.
constexpr int32_t kOn = 1, kOff = 0;

} // namespace

void CMainSetModel::Refresh(const ProfileImage& image) {
    const int lines = image.settings.wheelLines;
    // A wheel on "one screen" has no line count, so the number falls back to 1. Any other value is
    // clamped, so 0 gives 1, and 45 gives kMaxWheelLines, which the tests show is 30.
    linesNumber_ = lines == kWheelScreen ? 1 : std::clamp(lines, 1, kMaxWheelLines);
}

MainSetView CMainSetModel::View(const ProfileImage& image) const {
    MainSetView v;
    // One flag per DPI table entry, each asked of the profile on its own.
    for (size_t i = 0; i < kDpiTable.size(); ++i) v.dpiOn[i] = IsDpiSelected(image, static_cast<int>(i));
    v.pointerSpeed = image.settings.pointerSpeed;
    v.precisionOn = image.settings.enhancePrecision == kOn;
    v.sensor = image.settings.sheightValue;
    const int rate = ReportRateOf(image);
    // A rate matching none of the four entries leaves every rate flag off.
    for (size_t i = 0; i < kReportRates.size(); ++i) v.rateOn[i] = kReportRates[i] == rate;
    v.screenOn = image.settings.wheelLines == kWheelScreen;
    v.linesOn = !v.screenOn;
    // The entry and its arrows are usable only while lines, not "one screen", are selected.
    v.entryEnabled = v.linesOn;
    v.entryText = NumberText(linesNumber_);
    for (int i = 0; i < kInputCount; ++i) v.inputChanged[static_cast<size_t>(i)] = IsChanged(i, image);
    return v;
}

void CMainSetModel::ClickPrecision(ProfileImage& image) {
    // Any stored value other than kOn becomes kOn, so a stray 5 turns precision on.
    image.settings.enhancePrecision = image.settings.enhancePrecision == kOn ? kOff : kOn;
}

void CMainSetModel::ClickRate(ProfileImage& image, int rateIndex) {
    // An index outside the rate table is ignored and leaves the profile unchanged.
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kReportRates.size())) return;
    SetReportRate(image, kReportRates[static_cast<size_t>(rateIndex)]);
}

// Restores the kept number, so lines chosen again after "one screen" come back as they were.
void CMainSetModel::ClickLines(ProfileImage& image) { image.settings.wheelLines = linesNumber_; }

void CMainSetModel::ClickScreen(ProfileImage& image) { image.settings.wheelLines = kWheelScreen; }

void CMainSetModel::SetLines(ProfileImage& image, int number) {
    // The clamp covers the arrows and the entry: from 30, LinesUp stays at 30, and from 1,
    // LinesDown stays at 1.
    linesNumber_ = std::clamp(number, 1, kMaxWheelLines);
    image.settings.wheelLines = linesNumber_;
}

void CMainSetModel::LinesUp(ProfileImage& image) { SetLines(image, linesNumber_ + 1); }

void CMainSetModel::LinesDown(ProfileImage& image) { SetLines(image, linesNumber_ - 1); }

void CMainSetModel::SliderMoved(ProfileImage& image, int notifyId, int position) {
    // Each slider's position is clamped to its own range before it is stored.
    if (notifyId == kPointerSpeedSliderId)
        image.settings.pointerSpeed = std::clamp(position, kPointerSpeedRange.min, kPointerSpeedRange.max);
    else if (notifyId == kSensorSliderId)
        image.settings.sheightValue = std::clamp(position, kSensorMin, kSensorMax);
}

std::u16string CMainSetModel::CheckScrollLinesEntry(ProfileImage& image, std::u16string_view entryText) {
    // The parsed value still goes through SetLines' clamp, so "45" is stored and shown as 30.
    SetLines(image, CheckScrollLines(entryText));
    return NumberText(linesNumber_);
}

bool NextSpotHighlight(bool current, bool pointerInside, bool mainWindowInFront) {
    if (!pointerInside) return false;
    // A window in front switches the highlight on. Inside but behind another window, the highlight
    // keeps its current state.
    return mainWindowInFront ? true : current;
}

Rect SpotTestRect(const Rect& r) {
    constexpr int kInset = 17;
    // Only the sides move: 19..127 becomes 36..110, and top and bottom stay as they are.
    return {r.left + kInset, r.top, r.right - kInset, r.bottom};
}

std::array<int, 4> MainSetInputLooks(bool chinese) {
    // Four look ids per language, in the order normal, pressed, hover, disabled. The first and
    // last entries are the same id.
    return chinese ? std::array<int, 4>{161, 160, 162, 161} : std::array<int, 4>{164, 163, 165, 164};
}

} // namespace n640
