/*
 * Drives the macro page: it holds the macro list of one game category, the event list of the macro
 * shown, a recorder that turns captured key events into press, release and delay items, and an
 * editor that inserts or changes a single event. Every change to the event list goes through
 * SetEvents, which bumps eventRevision_ so the view redraws, and is then written by StoreShown,
 * which builds a record with BuildMacro and hands it to the library. shownMacro_ and shownEvent_
 * remember what the lists last showed, so that selecting the same entry again reloads nothing. Key
 * capture is switched with CaptureOn and CaptureOff, and pad input is posted to the page as
 * msg::CaptureEvent.
 */
#include "macro/MacroPageModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "functions/KeyNames.h"
#include "i18n/UiLanguage.h"

namespace n640 {

namespace {

// Widens the ASCII digits of std::to_string to char16_t, so 4100 becomes u"4100".
std::u16string Decimal(uint64_t value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// A delay typed into the delay field: an empty field reads as 0, any other character makes it no number.
std::optional<uint64_t> ReadDelayText(std::u16string_view text) {
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // Capping at 2^40 keeps a long run of digits from overflowing; callers then mask or clamp
        // the value into an event.
        value = std::min<uint64_t>(value * 10 + (c - u'0'), uint64_t{1} << 40);
    }
    return value;
}

// Adds in 64 bits so the sum cannot wrap, then caps it at kMaxMergedDelay.
uint32_t AddDelays(uint32_t a, uint64_t b) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + b, kMaxMergedDelay));
}

// Press and release both count as keys; only a delay does not.
bool IsKey(const MacroItem& item) { return item.kind != MacroItemKind::Delay; }

} // namespace

// Each message picks its language when called, so a language switch shows on the next call.
std::u16string_view NewMacroName() { return UiChinese() ? u"新建宏" : u"New Macro"; }

std::u16string_view MacroInUseMessage() {
    return UiChinese() ? u"当前宏正在被使用，不能删除！" : u"The macro is being applied and cannot be deleted!";
}

std::u16string_view RecordWhileKeyEditMessage() {
    return UiChinese() ? u"正在修改/插入一个键，无法录制" : u"It is Modifying or inserting a button,you can not record";
}

std::u16string_view RecordWhileDelayEditMessage() {
    return UiChinese() ? u"正在修改/插入一个延时，无法录制" : u"It is Modifying or inserting a delay,you can not record";
}

std::u16string_view MacroFullMessage() {
    return UiChinese() ? u"宏已满：一个宏最多只能保存 1000 个事件。"
                       : u"The macro is full: a macro can hold at most 1000 events.";
}

std::u16string_view RecordCaption(bool recording) {
    if (UiChinese()) return recording ? u"停止录制" : u"开始录制";
    return recording ? u"Stop Record" : u"Start Record";
}

// Delay, and any kind not matched above, gets the delay icon.
int EventListKind(const MacroItem& item) {
    switch (item.kind) {
    case MacroItemKind::Press: return kListKindPress;
    case MacroItemKind::Release: return kListKindRelease;
    case MacroItemKind::Delay: break;
    }
    return kListKindDelay;
}

std::u16string EventListText(const MacroItem& item) {
    if (item.kind == MacroItemKind::Delay) return Decimal(item.value) + u"  ms";
    return MacroKeyName(item.value);
}

// Counts the words a record needs once BuildMacro has merged the list: leading delays cost
// nothing, and each run of delays after a key costs one word. {D30, P, D10, D20, R} gives P=1, the
// D10 D20 run=1, R=1, so 3.
size_t EventWordCount(const std::vector<MacroItem>& items) {
    size_t words = 0;
    bool started = false;
    bool afterDelay = false;
    for (const MacroItem& item : items) {
        if (IsKey(item)) {
            started = true;
            afterDelay = false;
            ++words;
        } else if (started && !afterDelay) {
            afterDelay = true;  // a run of delays becomes one word
            ++words;
        }
    }
    return words;
}

CMacroPageModel::CMacroPageModel(Services services) : s_(std::move(services)) {}

// Hands the pending focus request to the view once and clears it.
MacroFocus CMacroPageModel::TakeFocus() { return std::exchange(focus_, MacroFocus::None); }

// ---- Categories and the macro list ----------------------------------------------------------

void CMacroPageModel::ChooseCategory(int category) {
    if (category < 1 || category > kGameCategoryCount) return;
    // The new category's lists replace the event list: what is being recorded or edited must not
    // be lost with it, nor be applied afterwards to a macro of the new category.
    if (editMode_ != MacroEditMode::Idle) CancelEdit();
    // This must come before FillCategory: EndRecording stores through shownMacro_, which indexes
    // the list that is about to be replaced.
    if (recording_) EndRecording();
    FillCategory(category);
}

void CMacroPageModel::FillCategory(int category) {
    category_ = category;
    macros_ = s_.library.ListCategory(category);
    ++macroRevision_;
    SetEvents({}, -1);
    // Shows the category's last macro; an empty category leaves both selections at -1.
    macroSelection_ = static_cast<int>(macros_.size()) - 1;
    if (macroSelection_ >= 0) LoadMacroToList(macroSelection_);
    shownMacro_ = macroSelection_;
}

// Marks the current selections as shown, so a later SelectMacro or SelectEvent with the same index
// neither reloads nor cancels.
void CMacroPageModel::RememberSelections() {
    shownMacro_ = macroSelection_;
    shownEvent_ = eventSelection_;
}

// Clearing the events first also keeps the repeat write below from storing, because StoreShown
// skips an empty list.
void CMacroPageModel::LoadMacroToList(int index) {
    SetEvents({}, -1);
    if (index < 0 || index >= static_cast<int>(macros_.size())) return;
    const uint32_t id = macros_[index].id;
    const MacroRecord* record = nullptr;
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i)
        if (s_.library.Record(i).id == id) record = &s_.library.Record(i);
    if (!record) return;

    // A single-press macro shows a repeat of 1.
    SetRepeatByPage(record->repeatCount == kMacroSinglePress ? u"1" : Decimal(record->repeatCount));
    std::vector<MacroItem> events;
    // The clamp keeps a damaged count from reading past the events array.
    const uint32_t count = std::min(record->eventCount, kMacroMaxEvents);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = record->events[i];
        const uint32_t kind = EventKind(word);
        if (kind == kEventRelease) {
            events.push_back({MacroItemKind::Release, EventValue(word)});
        } else if (kind == kEventPress) {
            events.push_back({MacroItemKind::Press, EventValue(word)});
        } else if (kind == kEventDelay) {
            events.push_back({MacroItemKind::Delay, EventValue(word)});
        } else {
            // A word of unknown kind ends the list; the events read before it stay.
            if (s_.debugText) s_.debugText(kNotValidItemDebugText);
            break;
        }
    }
    const int last = static_cast<int>(events.size()) - 1;
    SetEvents(std::move(events), last);
}

void CMacroPageModel::NewMacro() {
    if (recording_) return;
    std::vector<uint32_t> listed;
    for (const MacroListEntry& e : macros_) listed.push_back(e.id);
    // Two macros created at tick counts equal in their low 24 bits must not share an id.
    const uint32_t id = s_.library.NewMacroId(category_, s_.clock.TickMs(), listed);
    macros_.push_back({std::u16string(NewMacroName()), id});
    ++macroRevision_;
    macroSelection_ = shownMacro_ = static_cast<int>(macros_.size()) - 1;
    SetEvents({}, -1);
    shownEvent_ = -1;
    // The list is empty, so setting the repeat stores nothing.
    SetRepeatByPage(u"1");
}

void CMacroPageModel::DeleteSelectedMacro() {
    if (recording_) return;
    if (macroSelection_ < 0 || macroSelection_ >= static_cast<int>(macros_.size())) return;
    const uint32_t id = macros_[macroSelection_].id;
    // When no in-use check is given, deletion goes ahead.
    if (s_.isMacroInUse && s_.isMacroInUse(id)) {
        s_.notifier.ShowInfo(MacroInUseMessage());
        return;
    }
    s_.library.DeleteMacro(id);
    macros_.erase(macros_.begin() + macroSelection_);
    ++macroRevision_;
    macroSelection_ = -1;
    SetEvents({}, -1);
    shownEvent_ = -1;
    shownMacro_ = -1;
}

void CMacroPageModel::RenameMacro(int index, std::u16string_view name) {
    if (index < 0 || index >= static_cast<int>(macros_.size())) return;
    // The list is drawn again either way: with the new name, or the old one back when the name
    // is refused.
    ++macroRevision_;
    if (CheckMacroName(name) != MacroNameCheck::Ok) return;
    const uint32_t id = macros_[index].id;
    for (MacroListEntry& entry : macros_) {
        // Every entry with the id is renamed, to match the library's Rename, which names every
        // record of that id.
        if (entry.id == id) entry.name = std::u16string(name);
    }
    // A macro without a record yet keeps its name in the list; it is stored with it later.
    s_.library.Rename(id, name);
}

void CMacroPageModel::SelectMacro(int index) {
    // -1 is allowed and means no macro is selected.
    if (index < -1 || index >= static_cast<int>(macros_.size())) return;
    macroSelection_ = index;
    if (index == shownMacro_) return;
    // Reloading sets the repeat field; that must not store the list being replaced.
    suppressRepeatStore_ = true;
    if (editMode_ != MacroEditMode::Idle) CancelEdit();
    if (recording_) EndRecording();
    shownMacro_ = index;
    LoadMacroToList(index);
    // A macro without stored events starts with a repeat of 1; the store is still suppressed here.
    if (events_.empty()) SetRepeatByPage(u"1");
    shownEvent_ = eventSelection_;
    suppressRepeatStore_ = false;
}

void CMacroPageModel::SelectEvent(int index) {
    if (index < -1 || index >= static_cast<int>(events_.size())) return;
    eventSelection_ = index;
    if (index == shownEvent_) return;
    shownEvent_ = index;
    // An open edit would apply at the new selection, so it is dropped.
    if (editMode_ != MacroEditMode::Idle) CancelEdit();
}

// ---- Recorder -------------------------------------------------------------------------------

void CMacroPageModel::PressRecord() {
    if (editMode_ == MacroEditMode::InsertKey || editMode_ == MacroEditMode::ChangeKey) {
        s_.notifier.ShowInfo(RecordWhileKeyEditMessage());
        return;
    }
    if (editMode_ == MacroEditMode::InsertDelay || editMode_ == MacroEditMode::ChangeDelay) {
        s_.notifier.ShowInfo(RecordWhileDelayEditMessage());
        return;
    }
    // Capture is stopped and the editor cleared before the toggle, so a recording never starts
    // with a capture still open.
    CaptureOff();
    ResetEditor();
    // Without a selected macro there is nothing to record into.
    if (macroSelection_ < 0 || macroSelection_ >= static_cast<int>(macros_.size())) return;
    if (recording_)
        EndRecording();
    else
        StartRecording();
}

void CMacroPageModel::StopRecording() {
    // Going through PressRecord gives the same cleanup as the button.
    if (recording_) PressRecord();
}

void CMacroPageModel::StartRecording() {
    SetEvents({}, -1);
    recordedKeys_ = 0;
    // lastTick_ 0 marks the first key, so no delay goes in front of it.
    lastTick_ = 0;
    CaptureOn();
    recording_ = true;
}

void CMacroPageModel::EndRecording() {
    // Capture stops before the store, so no key can land after the list is written.
    CaptureOff();
    StoreShown();
    recording_ = false;
}

void CMacroPageModel::OnPad(MacroPad pad, bool down) {
    const bool capturing = editMode_ == MacroEditMode::InsertKey || editMode_ == MacroEditMode::ChangeKey;
    if (!recording_ && !capturing) return;
    // A pad release carries kKeyUpFlag, like a keyboard key, so OnKeyEvent treats both alike.
    s_.poster.Post(page_, msg::CaptureEvent, static_cast<uintptr_t>(pad), down ? 0 : kKeyUpFlag);
}

void CMacroPageModel::OnKeyEvent(uint32_t code, uint32_t flags) {
    // A held key repeats its down events; only the first one counts.
    if (code == lastCode_ && (flags & kKeyUpFlag) == (lastUpFlag_ & kKeyUpFlag)) return;

    // While editing a key, the code is only shown in the key field and kept for the OK press;
    // nothing is recorded.
    if (editMode_ == MacroEditMode::InsertKey || editMode_ == MacroEditMode::ChangeKey) {
        editor_.keyFieldText = MacroKeyName(code);
        capturedCode_ = code;
        return;
    }
    // Events still queued when a recording (or a capture) ended belong to nobody.
    if (!recording_ || recordedKeys_ >= kMaxRecordedKeys) return;

    // The event is built on a copy, so a list that would not fit stays unchanged.
    std::vector<MacroItem> events = events_;
    uint64_t now = lastTick_;
    // With noDelay_ set, no delays are recorded and lastTick_ stays as it was.
    if (!noDelay_) {
        now = s_.clock.TickMs();
        // Keys at ticks 1000 and 1250 put a 250 ms delay between them; a gap longer than an event
        // can hold is clamped to kEventValueMask.
        if (lastTick_ != 0)
            events.push_back({MacroItemKind::Delay,
                              static_cast<uint32_t>(std::min<uint64_t>(now - lastTick_, kEventValueMask))});
    }
    events.push_back({flags & kKeyUpFlag ? MacroItemKind::Release : MacroItemKind::Press, code});
    // A rejected key does not count: EndRecording stores the list without it.
    if (!FitsInRecord(events)) {
        // The record is full: keep what was recorded and say why the recording ended.
        EndRecording();
        s_.notifier.ShowInfo(MacroFullMessage());
        return;
    }
    // The tick and the repeat filter move on only once the key is kept.
    lastTick_ = now;
    const int last = static_cast<int>(events.size()) - 1;
    SetEvents(std::move(events), last);
    ++recordedKeys_;
    lastCode_ = code;
    lastUpFlag_ = flags;
}

// ---- Single-event editor --------------------------------------------------------------------

void CMacroPageModel::PressInsert() {
    if (recording_) return;
    // Insertion starts as a key insert; ChooseDelayOption switches it to a delay insert.
    editMode_ = MacroEditMode::InsertKey;
    editor_.keyOptionShown = true;
    editor_.delayOptionShown = true;
}

void CMacroPageModel::ChooseKeyOption() {
    if (editMode_ == MacroEditMode::Idle) return;
    // In the change modes the mode stays as it is; only the insert modes follow the option chosen.
    if (editMode_ == MacroEditMode::InsertKey || editMode_ == MacroEditMode::InsertDelay)
        editMode_ = MacroEditMode::InsertKey;
    editor_.keyOptionTicked = true;
    editor_.delayOptionTicked = false;
    editor_.keyFieldText.clear();
    editor_.keyFieldShown = true;
    editor_.keyOkShown = true;
    editor_.delayFieldShown = false;
    editor_.delayOkShown = false;
    // Clearing the code means an OK before a key is pressed inserts nothing.
    capturedCode_ = 0;
    CaptureOn();
}

void CMacroPageModel::ChooseDelayOption() {
    if (editMode_ == MacroEditMode::Idle) return;
    if (editMode_ == MacroEditMode::InsertKey || editMode_ == MacroEditMode::InsertDelay)
        editMode_ = MacroEditMode::InsertDelay;
    editor_.keyOptionTicked = false;
    editor_.delayOptionTicked = true;
    editor_.delayFieldText.clear();
    editor_.delayFieldShown = true;
    editor_.delayOkShown = true;
    editor_.keyFieldShown = false;
    editor_.keyOkShown = false;
    focus_ = MacroFocus::DelayField;
    CaptureOff();
}

void CMacroPageModel::PressChange() {
    if (recording_) return;
    if (eventSelection_ < 0 || eventSelection_ >= static_cast<int>(events_.size())) return;
    CaptureOff();
    ResetEditor();
    // The kind of the selected event decides whether a key or a delay is edited.
    if (IsKey(events_[eventSelection_])) {
        editMode_ = MacroEditMode::ChangeKey;
        // The field starts empty; an OK before a key was pressed must not apply an older capture.
        capturedCode_ = 0;
        CaptureOn();
        editor_.keyOptionShown = editor_.keyOptionTicked = true;
        editor_.keyFieldShown = editor_.keyOkShown = true;
        focus_ = MacroFocus::KeyField;
    } else {
        editMode_ = MacroEditMode::ChangeDelay;
        editor_.delayOptionShown = editor_.delayOptionTicked = true;
        editor_.delayFieldShown = editor_.delayOkShown = true;
        focus_ = MacroFocus::DelayField;
    }
}

void CMacroPageModel::PressDeleteEvent() {
    if (recording_) return;
    if (eventSelection_ < 0 || eventSelection_ >= static_cast<int>(events_.size())) return;
    std::vector<MacroItem> events = events_;
    events.erase(events.begin() + eventSelection_);
    SetEvents(std::move(events), -1);
    // The last entry's removal is not stored: the macro keeps its events until it is reloaded.
    if (!events_.empty()) StoreShown();
    shownEvent_ = -1;
}

// The mode is read before anything changes, and editMode_ stays set until after StoreShown,
// because InsertAtSelection and ChangeSelection branch on it. StoreShown runs even when nothing
// was inserted.
void CMacroPageModel::PressKeyOk() {
    const int mode = static_cast<int>(editMode_);
    CaptureOff();
    HideEditor();
    if (mode == 1) InsertAtSelection();
    if (mode == 3) ChangeSelection();
    StoreShown();
    editMode_ = MacroEditMode::Idle;
    focus_ = MacroFocus::KeyOk;
    shownEvent_ = eventSelection_;
}

void CMacroPageModel::PressDelayOk() {
    const int mode = static_cast<int>(editMode_);
    CaptureOff();
    HideEditor();
    if (mode == 2) InsertAtSelection();
    if (mode == 4) ChangeSelection();
    StoreShown();
    editMode_ = MacroEditMode::Idle;
    focus_ = MacroFocus::DelayOk;
    shownEvent_ = eventSelection_;
}

// Inserts in front of the selected event. A key goes in as a press and release pair, and the
// selection moves to the new release.
void CMacroPageModel::InsertAtSelection() {
    const int s = eventSelection_;
    if (s < 0 || s >= static_cast<int>(events_.size())) return;
    std::vector<MacroItem> events = events_;
    int selection = s;
    if (editMode_ == MacroEditMode::InsertKey) {
        if (capturedCode_ == 0) return;
        events.insert(events.begin() + s, {{MacroItemKind::Press, capturedCode_}, {MacroItemKind::Release, capturedCode_}});
        selection = s + 1;
    } else {
        const std::optional<uint64_t> typed = ReadDelayText(editor_.delayFieldText);
        if (!typed) return;
        // The typed delay is masked to the bits an event holds; it is not clamped.
        const uint64_t value = *typed & kEventValueMask;
        // A macro never begins with a delay.
        if (s == 0) return;
        // A delay next to a delay is merged into it, checking the previous event first and then
        // the selected one. From {P, D30, R} with R selected, typing 50 gives {P, D80, R} with D80
        // selected; from {P, R} it inserts D50 before R.
        if (events[s - 1].kind == MacroItemKind::Delay) {
            events[s - 1].value = AddDelays(events[s - 1].value, value);
            selection = s - 1;
        } else if (events[s].kind == MacroItemKind::Delay) {
            events[s].value = AddDelays(events[s].value, value);
        } else {
            events.insert(events.begin() + s, MacroItem{MacroItemKind::Delay, static_cast<uint32_t>(value)});
        }
    }
    // An insert that would not fit shows the message and leaves the list as it was.
    if (!FitsInRecord(events)) {
        s_.notifier.ShowInfo(MacroFullMessage());
        return;
    }
    SetEvents(std::move(events), selection);
}

void CMacroPageModel::ChangeSelection() {
    const int s = eventSelection_;
    if (s < 0 || s >= static_cast<int>(events_.size())) return;
    std::vector<MacroItem> events = events_;
    if (editMode_ == MacroEditMode::ChangeKey) {
        // A key change keeps the event's press or release kind and only swaps the code; a selected
        // delay refuses it.
        if (capturedCode_ == 0 || !IsKey(events[s])) return;
        events[s].value = capturedCode_;
    } else {
        const std::optional<uint64_t> typed = ReadDelayText(editor_.delayFieldText);
        if (!typed) return;
        // A changed delay is clamped, not masked, and is not merged with its neighbours here;
        // StoreShown's BuildMacro merges them.
        events[s] = {MacroItemKind::Delay, static_cast<uint32_t>(std::min<uint64_t>(*typed, kEventValueMask))};
    }
    SetEvents(std::move(events), s);
}

// ---- Repeat field ---------------------------------------------------------------------------

void CMacroPageModel::SetRepeatText(std::u16string_view text) {
    repeatText_ = std::u16string(text);
    // Each change to the repeat text stores the shown macro, except while SelectMacro reloads it.
    if (!suppressRepeatStore_) StoreShown();
}

bool CMacroPageModel::CheckRepeatField() {
    std::u16string text = repeatText_;
    // Strips leading zeros, then rewrites the field with the number ParseRepeatCount reads from
    // it. The result is true only when the text needed neither step. "007" becomes "7" and gives
    // false; an empty field, or one of only zeros that the strip empties, never matches because
    // Decimal always yields a digit, so it is always rewritten.
    const size_t zeros = text.find_first_not_of(u'0');
    // An empty text gives npos and is excluded here; an all-zero text also gives npos and is
    // stripped whole.
    const bool stripped = zeros != 0 && !text.empty();
    if (stripped) {
        text.erase(0, zeros == std::u16string::npos ? text.size() : zeros);
        SetRepeatByPage(text);
    }
    const std::u16string value = Decimal(ParseRepeatCount(text));
    if (value == text) return !stripped;
    SetRepeatByPage(value);
    return false;
}

// ---- Helpers --------------------------------------------------------------------------------

void CMacroPageModel::SetRepeatByPage(std::u16string text) { SetRepeatText(text); }

void CMacroPageModel::SetEvents(std::vector<MacroItem> events, int selection) {
    events_ = std::move(events);
    // A selection past the end becomes -1; a negative one is kept as given.
    eventSelection_ = selection < static_cast<int>(events_.size()) ? selection : -1;
    ++eventRevision_;
}

bool CMacroPageModel::FitsInRecord(const std::vector<MacroItem>& events) const {
    return EventWordCount(events) <= kMacroMaxEvents;
}

void CMacroPageModel::StoreShown() {
    // An empty list is never stored, so deleting the last event leaves the stored macro as it was.
    if (events_.empty()) return;
    if (shownMacro_ < 0 || shownMacro_ >= static_cast<int>(macros_.size())) return;
    const MacroListEntry& entry = macros_[shownMacro_];
    std::vector<MacroItem> merged = events_;
    // BuildMacro merges the delay runs in merged itself; candidate is empty when it refuses the
    // list.
    const std::optional<MacroRecord> candidate = BuildMacro(merged, repeatText_, entry.name, entry.id);
    if (merged != events_) {
        // The list shows the merge; the selection moves to the delay that absorbed its run.
        int selection = -1;
        size_t kept = 0;
        // Counts the entries that survive the merge up to the selection. With {P, D10, D20, R} and
        // D20 selected, i=2 is absorbed and kept stays 2, so the selection becomes 1, the merged
        // delay.
        for (size_t i = 0; i < events_.size(); ++i) {
            const bool absorbed = i > 0 && events_[i].kind == MacroItemKind::Delay &&
                                  events_[i - 1].kind == MacroItemKind::Delay;
            if (!absorbed) ++kept;
            if (static_cast<int>(i) == eventSelection_) selection = static_cast<int>(kept) - 1;
        }
        SetEvents(std::move(merged), selection);
    }
    if (candidate) s_.library.StoreMacro(*candidate);
}

// Drops the edit without touching the event list.
void CMacroPageModel::CancelEdit() {
    ResetEditor();
    CaptureOff();
    editMode_ = MacroEditMode::Idle;
}

// The field texts survive, because the OK handlers hide the editor before InsertAtSelection and
// ChangeSelection read the delay text.
void CMacroPageModel::HideEditor() {
    editor_.keyOptionShown = editor_.keyOptionTicked = false;
    editor_.delayOptionShown = editor_.delayOptionTicked = false;
    editor_.keyFieldShown = editor_.keyOkShown = false;
    editor_.delayFieldShown = editor_.delayOkShown = false;
}

void CMacroPageModel::ResetEditor() {
    HideEditor();
    editor_.keyFieldText.clear();
    editor_.delayFieldText.clear();
}

void CMacroPageModel::CaptureOn() {
    // The target is set before forwarding is switched on, so forwarded input goes to this page.
    s_.hooks.SetTarget(page_);
    s_.hooks.SetForwarding(true, false);
}

void CMacroPageModel::CaptureOff() { s_.hooks.SetForwarding(false, false); }

} // namespace n640
