/*
 * Connects the macro page's script to the core's macro page model. CWebMacroPage owns the clock,
 * hooks and queue the model runs on: each timed call sets the clock from the page's millisecond
 * time before driving the model, and messages the model posts to the queue are read back by
 * Deliver. AssignShown writes the shown macro into the profile store for one input. The free
 * functions below adapt script types (UTF-8 strings, doubles, ints) to these calls and are bound
 * as MacroPage's methods, with State returning everything the page draws in one object.
 */
#include "web/module/WebMacros.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "edits/ProfileEdits.h"
#include "i18n/UiLanguage.h"
#include "platform/Text.h"

namespace n640 {

// The in-use check reads the store's slots, profile and assignments each time it runs, so it sees
// profile changes made after construction.
CWebMacroPage::CWebMacroPage(CMacroLibrary& library, CProfileStore& store, INotifier& notifier)
    : library_(library),
      store_(store),
      model_({library, notifier, clock_, hooks_, queue_,
              [this](uint32_t id) { return IsMacroInUse(id, store_.Slots(), store_.Profile(), store_.Assignments()); },
              {}}) {
    // The page starts on the custom category.
    model_.FillCategory(kCustomCategory);
    model_.RememberSelections();
}

void CWebMacroPage::Key(uint32_t code, bool up, uint64_t timeMs) {
    // The hooks hand keys to the page only while it records or captures a key.
    if (!hooks_.ForwardKeys()) return;
    // Set before the event so the model reads the page's time for it.
    clock_.Set(timeMs);
    // A release carries kKeyUpFlag; a press carries no flags.
    model_.OnKeyEvent(code, up ? kKeyUpFlag : 0);
}

void CWebMacroPage::Pad(MacroPad pad, bool down, uint64_t timeMs) {
    clock_.Set(timeMs);
    model_.OnPad(pad, down);
    // Whatever the model queued during OnPad is handled now, before the call returns.
    Deliver();
}

void CWebMacroPage::Deliver() {
    for (const CPageQueue::Message& m : queue_.Take()) {
        // Only capture events are acted on, replayed as key events with wParam as the code and
        // lParam as the flags; any other message taken is dropped.
        if (m.message == msg::CaptureEvent)
            model_.OnKeyEvent(static_cast<uint32_t>(m.wParam), static_cast<uint32_t>(m.lParam));
    }
}

void CWebMacroPage::NewMacro(uint64_t timeMs) {
    // Set first so the model sees the page's time while it makes the macro.
    clock_.Set(timeMs);
    model_.NewMacro();
}

MacroNameProblem CWebMacroPage::Rename(int index, std::u16string_view name) {
    // The name is applied in every case; the check only decides which problem the page is told
    // about.
    switch (CheckMacroName(name)) {
    case MacroNameCheck::Ok: break;
    case MacroNameCheck::BadLength: model_.RenameMacro(index, name); return MacroNameProblem::Length;
    case MacroNameCheck::ControlCharacter: model_.RenameMacro(index, name); return MacroNameProblem::ControlCharacter;
    }
    model_.RenameMacro(index, name);
    return MacroNameProblem::None;
}

WriteBackOutcome CWebMacroPage::AssignShown(int input) {
    const int shown = model_.ShownMacro();
    // Refuses an input outside 0 to kInputCount - 1, or a shown index that names no listed macro,
    // such as -1.
    if (input < 0 || input >= kInputCount || shown < 0 || shown >= static_cast<int>(model_.Macros().size()))
        return WriteBackOutcome::NothingChosen;
    ChooserResult choice;
    choice.input = input;
    choice.kind = ChoiceKind::Macro;
    choice.value = model_.Macros()[static_cast<size_t>(shown)].id;
    // Only a stored macro can be downloaded; a new one gets its record with its first events.
    if (!library_.Find(choice.value)) return WriteBackOutcome::NothingChosen;
    // Passes the store's profile and assignments, the first stored record with that id and the
    // interface language, and returns WriteBackChoice's outcome unchanged.
    return WriteBackChoice(store_.Profile(), store_.Assignments(), choice, library_.FirstWithId(choice.value),
                           UiChinese());
}

namespace {

using emscripten::val;

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// What the page draws, read in one call.
val State(CWebMacroPage& page) {
    // The model is read afresh on each call; nothing is kept between calls.
    CMacroPageModel& m = page.Model();
    val state = val::object();
    state.set("category", m.Category());
    state.set("categoryText", U8(m.CategoryButtonText()));
    val categories = val::array();
    // Categories are numbered from 1, so entry 0 of this array is category 1's text.
    for (int c = 1; c <= kGameCategoryCount; ++c) categories.call<void>("push", U8(GameCategoryMenuText(c)));
    state.set("categories", categories);
    val macros = val::array();
    for (const MacroListEntry& e : m.Macros()) {
        val item = val::object();
        item.set("name", U8(e.name));
        item.set("id", e.id);
        macros.call<void>("push", item);
    }
    state.set("macros", macros);
    state.set("macroSelection", m.MacroSelection());
    state.set("shownMacro", m.ShownMacro());
    val events = val::array();
    for (const MacroItem& e : m.Events()) {
        val item = val::object();
        // Any kind other than Press or Release is sent as "delay".
        item.set("kind", e.kind == MacroItemKind::Press ? "press" : e.kind == MacroItemKind::Release ? "release" : "delay");
        item.set("text", U8(EventListText(e)));
        item.set("value", e.value);
        events.call<void>("push", item);
    }
    state.set("events", events);
    state.set("eventSelection", m.EventSelection());
    state.set("repeatText", U8(m.RepeatText()));
    state.set("noDelay", m.NoDelay());
    state.set("recording", m.Recording());
    state.set("recordedKeys", m.RecordedKeys());
    // The edit mode goes out as its enum's integer value.
    state.set("editMode", static_cast<int>(m.EditMode()));
    const MacroEditorView& e = m.Editor();
    val editor = val::object();
    editor.set("keyOptionShown", e.keyOptionShown);
    editor.set("keyOptionTicked", e.keyOptionTicked);
    editor.set("keyFieldShown", e.keyFieldShown);
    editor.set("keyFieldText", U8(e.keyFieldText));
    editor.set("keyOkShown", e.keyOkShown);
    editor.set("delayOptionShown", e.delayOptionShown);
    editor.set("delayOptionTicked", e.delayOptionTicked);
    editor.set("delayFieldShown", e.delayFieldShown);
    editor.set("delayFieldText", U8(e.delayFieldText));
    editor.set("delayOkShown", e.delayOkShown);
    state.set("editor", editor);
    state.set("recordCaption", U8(RecordCaption(m.Recording())));
    // Stays "" when the model asks for no focus.
    const char* focus = "";
    switch (m.TakeFocus()) {
    case MacroFocus::None: break;
    case MacroFocus::KeyField: focus = "keyField"; break;
    case MacroFocus::DelayField: focus = "delayField"; break;
    case MacroFocus::KeyOk: focus = "keyOk"; break;
    case MacroFocus::DelayOk: focus = "delayOk"; break;
    }
    state.set("focus", std::string(focus));
    return state;
}

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

void ChooseCategory(CWebMacroPage& p, int c) { p.Model().ChooseCategory(c); }
void SelectMacro(CWebMacroPage& p, int i) { p.Model().SelectMacro(i); }
void SelectEvent(CWebMacroPage& p, int i) { p.Model().SelectEvent(i); }
// Script passes times as doubles of milliseconds; the cast drops any fraction.
void NewMacro(CWebMacroPage& p, double t) { p.NewMacro(static_cast<uint64_t>(t)); }
void DeleteMacro(CWebMacroPage& p) { p.Model().DeleteSelectedMacro(); }
std::string Rename(CWebMacroPage& p, int i, const std::string& name) {
    // Returns "" for an accepted name, otherwise "length" or "control"; the name has been applied
    // either way.
    switch (p.Rename(i, U16(name))) {
    case MacroNameProblem::None: return "";
    case MacroNameProblem::Length: return "length";
    case MacroNameProblem::ControlCharacter: return "control";
    }
    return "";
}
void Record(CWebMacroPage& p) { p.Model().PressRecord(); }
void StopRecording(CWebMacroPage& p) { p.Model().StopRecording(); }
void SetNoDelay(CWebMacroPage& p, bool on) { p.Model().SetNoDelay(on); }
void Key(CWebMacroPage& p, int code, bool up, double t) { p.Key(static_cast<uint32_t>(code), up, static_cast<uint64_t>(t)); }
void Pad(CWebMacroPage& p, int pad, bool down, double t) {
    // Only pad values 1, 2 and 4 reach the page; any other number is ignored.
    if (pad == 1 || pad == 2 || pad == 4) p.Pad(static_cast<MacroPad>(pad), down, static_cast<uint64_t>(t));
}
void Insert(CWebMacroPage& p) { p.Model().PressInsert(); }
void KeyOption(CWebMacroPage& p) { p.Model().ChooseKeyOption(); }
void DelayOption(CWebMacroPage& p) { p.Model().ChooseDelayOption(); }
void Change(CWebMacroPage& p) { p.Model().PressChange(); }
void DeleteEvent(CWebMacroPage& p) { p.Model().PressDeleteEvent(); }
void KeyOk(CWebMacroPage& p) { p.Model().PressKeyOk(); }
void DelayOk(CWebMacroPage& p) { p.Model().PressDelayOk(); }
void SetDelayText(CWebMacroPage& p, const std::string& s) { p.Model().SetDelayText(U16(s)); }
void SetRepeatText(CWebMacroPage& p, const std::string& s) { p.Model().SetRepeatText(U16(s)); }
bool CheckRepeat(CWebMacroPage& p) { return p.Model().CheckRepeatField(); }
// The refusal's text in the interface language, "" when the macro was assigned.
std::string Assign(CWebMacroPage& p, int input) {
    const WriteBackOutcome outcome = p.AssignShown(input);
    if (outcome == WriteBackOutcome::Written) return "";
    // "-" keeps the no-choice case apart from success ("") and from a message's text.
    if (outcome == WriteBackOutcome::NothingChosen) return "-";
    return U8(WriteBackMessage(outcome, UiChinese()));
}

} // namespace
} // namespace n640

EMSCRIPTEN_BINDINGS(n640_macros) {
    using namespace emscripten;
    using namespace n640;
    // No constructor is bound in this block; each free function takes the page as its first
    // argument and so serves as a method.
    class_<CWebMacroPage>("MacroPage")
        .function("state", &State)
        .function("chooseCategory", &ChooseCategory)
        .function("selectMacro", &SelectMacro)
        .function("selectEvent", &SelectEvent)
        .function("newMacro", &NewMacro)
        .function("deleteMacro", &DeleteMacro)
        .function("rename", &Rename)
        .function("record", &Record)
        .function("stopRecording", &StopRecording)
        .function("setNoDelay", &SetNoDelay)
        .function("key", &Key)
        .function("pad", &Pad)
        .function("insert", &Insert)
        .function("keyOption", &KeyOption)
        .function("delayOption", &DelayOption)
        .function("change", &Change)
        .function("deleteEvent", &DeleteEvent)
        .function("keyOk", &KeyOk)
        .function("delayOk", &DelayOk)
        .function("setDelayText", &SetDelayText)
        .function("setRepeatText", &SetRepeatText)
        .function("checkRepeat", &CheckRepeat)
        .function("assign", &Assign);
}
