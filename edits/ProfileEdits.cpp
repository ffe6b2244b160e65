/*
 * Carries out the profile-edit rules on a ProfileImage in place. DPI edits go through one on/off
 * flag per table entry: DpiSelection reads the flags from the stored levels, the caller flips
 * them, and StoreDpiSelection clears the level block and writes the chosen values back in table
 * order, so click order is never kept. The report rate is stored as an interval, found by index in
 * two parallel tables. WriteBackChoice checks both refusal rules before it touches anything.
 */
#include "edits/ProfileEdits.h"

#include <algorithm>

#include "functions/FunctionModel.h"
#include "functions/KeyNames.h"
#include "i18n/UiLanguage.h"

namespace n640 {

namespace {

// dpiLevels and the seven reserved ints after them are cleared before the levels are rewritten.
constexpr int kDpiClearedInts = 14;

// Writes through a byte view of settings, so dpiLevels must come first with the reserved ints
// right after it; 14 ints (56 bytes) are zeroed. Callers keep at most kDpiLevelCount flags on.
void StoreDpiSelection(ProfileImage& image, const std::array<bool, kDpiTable.size()>& on) {
    auto* ints = reinterpret_cast<unsigned char*>(&image.settings);
    std::fill(ints, ints + kDpiClearedInts * sizeof(int32_t), 0);
    int level = 0;
    for (size_t i = 0; i < kDpiTable.size(); ++i) {
        if (on[i]) image.settings.dpiLevels[level++] = kDpiTable[i];
    }
}

std::array<bool, kDpiTable.size()> DpiSelection(const ProfileImage& image) {
    std::array<bool, kDpiTable.size()> on{};
    for (size_t i = 0; i < kDpiTable.size(); ++i) on[i] = IsDpiSelected(image, static_cast<int>(i));
    return on;
}

struct LabelPair {
    std::u16string_view chinese;
    std::u16string_view english;
};
constexpr LabelPair kDefaultLabels[] = {
    {u"单击", u"Click"},   {u"中键", u"Middle"},      {u"菜单", u"Menu"},          {u"前进", u"Forward"},
    {u"后退", u"Back"},    {u"滚轮前滚", u"Scroll up"}, {u"滚轮后滚", u"Scroll down"},
};

// Tells whether `input` can leave left click and still leave one somewhere.
bool OtherInputHasLeftClick(const ProfileImage& image, int input) {
    for (int i = 0; i < kInputCount; ++i) {
        if (i != input && image.buttons[i].type == kTypeClick) return true;
    }
    return false;
}

} // namespace

bool IsDpiSelected(const ProfileImage& image, int index) {
    if (index < 0 || index >= static_cast<int>(kDpiTable.size())) return false;
    const auto& levels = image.settings.dpiLevels;
    return std::find(std::begin(levels), std::end(levels), kDpiTable[static_cast<size_t>(index)]) != std::end(levels);
}

bool ClickDpi(ProfileImage& image, int index) {
    if (index < 0 || index >= static_cast<int>(kDpiTable.size())) return false;
    auto on = DpiSelection(image);
    const auto count = std::count(on.begin(), on.end(), true);
    bool& button = on[static_cast<size_t>(index)];
    bool changed = false;
    // Example: levels {7000}, click index 0 (500). Count 1 < 7, so 500 is turned on and the
    // rebuild gives {500, 7000}.
    if (button) {
        if (count > 1) { button = false; changed = true; }
    } else if (count < kDpiLevelCount) {
        button = true;
        changed = true;
    }
    // Stored even when nothing changed. Any click therefore re-sorts the levels into table order,
    // drops a level that is no table value and zeroes the reserved ints.
    StoreDpiSelection(image, on);
    return changed;
}

bool SetDpiLevels(ProfileImage& image, std::span<const int> values) {
    if (values.empty() || values.size() > static_cast<size_t>(kDpiLevelCount)) return false;
    std::array<bool, kDpiTable.size()> on{};
    // Every value is checked before anything is stored, so a bad list returns false with the
    // profile untouched. Example: {2000, 500} is stored as {500, 2000}.
    for (int v : values) {
        const auto it = std::find(kDpiTable.begin(), kDpiTable.end(), v);
        if (it == kDpiTable.end()) return false;
        bool& slot = on[static_cast<size_t>(it - kDpiTable.begin())];
        if (slot) return false;
        slot = true;
    }
    StoreDpiSelection(image, on);
    return true;
}

// The tables match by index: 500 per second is index 2, stored as interval 2. An unknown rate
// leaves the interval as it was.
bool SetReportRate(ProfileImage& image, int reportsPerSecond) {
    for (size_t i = 0; i < kReportRates.size(); ++i) {
        if (kReportRates[i] == reportsPerSecond) {
            image.settings.reportInterval = kReportIntervals[i];
            return true;
        }
    }
    return false;
}

int ReportRateOf(const ProfileImage& image) {
    for (size_t i = 0; i < kReportIntervals.size(); ++i) {
        if (kReportIntervals[i] == image.settings.reportInterval) return kReportRates[i];
    }
    return 0;
}

int CheckScrollLines(std::u16string_view text) {
    while (!text.empty() && text.front() == u'0') text.remove_prefix(1);
    int number = 0;
    size_t digits = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        // Clamping at each digit keeps the value at most 309 before the min, so "99999999999"
        // cannot overflow and gives 30. "12a" stops at the letter and gives 12. Because of the
        // zero strip, "000" ends empty and shows 1.
        number = std::min(number * 10 + (c - u'0'), kMaxWheelLines);
        ++digits;
    }
    // Empty, or no leading number at all: the entry shows 1.
    return digits == 0 ? 1 : number;
}

bool TranslateDefaultLabel(ButtonRecord& record, bool chinese) {
    const std::u16string label = GetLabel(record);
    // Looks only in the other language's column. With chinese set, an English default is swapped
    // for its Chinese pair; a label already in the target language, or custom text, returns false.
    for (const auto& pair : kDefaultLabels) {
        const auto from = chinese ? pair.english : pair.chinese;
        const auto to = chinese ? pair.chinese : pair.english;
        if (label == from) {
            SetLabel(record, to);
            return true;
        }
    }
    return false;
}

std::u16string WriteBackMessage(WriteBackOutcome outcome, bool chinese) {
    switch (outcome) {
    case WriteBackOutcome::LeftClickRequired:
        return chinese ? u"请保留至少一个键为\"单击\"功能!"
                       : u"At least one button must be configured as 'Left click'!";
    case WriteBackOutcome::NoSniperOnWheel:
        return chinese ? u"此按键不可使用狙击功能!" : u"This key can not use the sniper function!";
    case WriteBackOutcome::Written:
    case WriteBackOutcome::NothingChosen:
        break;
    }
    return {};
}

WriteBackOutcome WriteBackChoice(ProfileImage& image, MacroAssignments& assignments, const ChooserResult& result,
                                 const MacroRecord* macro, bool chinese) {
    const int i = result.input;
    if (i < 0 || i >= kInputCount || result.value == 0) return WriteBackOutcome::NothingChosen;
    const ChoiceKind kind = result.kind;
    // For the non-function kinds the enum value is the stored type, and value carries the code,
    // macro id or software code.
    const int type = kind == ChoiceKind::Function ? static_cast<int>(result.value) : static_cast<int>(kind);

    // Any non-click choice is refused while no other input holds a left click.
    if (type != kTypeClick && !OtherInputHasLeftClick(image, i)) return WriteBackOutcome::LeftClickRequired;
    if (result.value == static_cast<uint32_t>(kTypeSnipe) && (i == kInputWheelUp || i == kInputWheelDown)) {
        return WriteBackOutcome::NoSniperOnWheel;
    }

    ButtonRecord& b = image.buttons[i];
    // Cleared for every written kind, so leaving a macro drops the assignment while b.macroId
    // keeps the old id.
    assignments[static_cast<size_t>(i)] = 0;
    b.type = type;
    switch (kind) {
    case ChoiceKind::Combination:
        b.comboCode = result.value;
        SetLabel(b, CombinationText(result.value));
        break;
    case ChoiceKind::Macro: {
        assignments[static_cast<size_t>(i)] = result.value;
        b.macroId = result.value;
        std::u16string name;
        if (macro != nullptr) {
            // The name stops at the first NUL, or takes the whole array when it has none.
            const char16_t* end = std::find(std::begin(macro->name), std::end(macro->name), u'\0');
            name.assign(std::begin(macro->name), end);
        }
        SetLabel(b, name);
        break;
    }
    case ChoiceKind::Software: {
        static constexpr uint32_t kKinds[] = {kSoftSound, kSoftProgram, kSoftFile, kSoftFolder};
        b.softCode = result.value;
        SetSoftPath(b, result.advPath);
        SetLabel(b, result.advPath);
        // An advChoice outside 0..3 is clamped to sound or folder.
        b.softKind = kKinds[static_cast<size_t>(std::clamp(result.advChoice, 0, 3))];
        break;
    }
    case ChoiceKind::Disable:
    case ChoiceKind::Function:
        SetLabel(b, FunctionName(type, chinese));
        break;
    }
    return WriteBackOutcome::Written;
}

} // namespace n640
