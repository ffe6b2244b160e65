// The buttons page's part of the module: the seven inputs of the active profile, the function
// chooser (the driver's own chooser model) over a macro library, and the write-back with the
// driver's rules. The page hands the profile in and takes it back whole (Workspace.putProfile).

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edits/ProfileEdits.h"
#include "functions/FunctionModel.h"
#include "functions/HookState.h"
#include "functions/KeyboardLayout.h"
#include "functions/KeyNames.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "ui/pages/ChooserModel.h"
#include "web/module/WebFiles.h"
#include "web/module/WebKeys.h"

using emscripten::val;

namespace n640 {
namespace {

std::vector<uint8_t> BytesOf(const val& bytes) { return emscripten::convertJSArrayToNumberVector<uint8_t>(bytes); }

val BytesToJs(const void* data, size_t size) {
    val array = val::global("Uint8Array").new_(size);
    array.call<void>("set", val(emscripten::typed_memory_view(size, static_cast<const uint8_t*>(data))));
    return array;
}

std::string Utf8Of(std::u16string_view text) { return Utf16ToUtf8(text); }

// A whole profile record from the page, or nothing for bytes of another size.
std::unique_ptr<ProfileImage> ProfileOf(const val& bytes) {
    const auto data = BytesOf(bytes);
    if (data.size() != sizeof(ProfileImage)) return nullptr;
    auto image = std::make_unique<ProfileImage>();
    std::memcpy(image.get(), data.data(), data.size());
    return image;
}

class CSilentNotifier final : public INotifier {
public:
    int ShowInfo(std::u16string_view, InfoButtons, bool) override { return kInfoOk; }
    void ShowSystemInfo(std::u16string_view, WindowRef) override {}
};

class CStillClock final : public IClock {
public:
    void Sleep(uint32_t) override {}
    uint64_t TickMs() override { return 0; }
};

// ---- The macro library the chooser offers ------------------------------------------------------

// Macro.cfg as the page holds it, read with the driver's library.
class CWebMacroShelf {
public:
    explicit CWebMacroShelf(const val& bytes)
        : library_(
              "/shelf", files_, notifier_, [](std::string_view key) { return LangText(key); }, clock_) {
        files_.Put("/shelf/Macro.cfg", BytesOf(bytes));
        library_.LoadMacroLibrary();
    }

    // The 21 categories, in the chooser's texts of the interface language.
    static val Categories() {
        val names = val::array();
        for (int c = 1; c <= kGameCategoryCount; ++c)
            names.call<void>("push", Utf8Of(ChooserCategoryText(c, UiChinese())));
        return names;
    }

    // The macros of a category row (0..20), in library order: id, name and the repeat count as the
    // macro page shows it (a single-press macro as 1, marked as such).
    val MacrosOfRow(int row) const {
        val list = val::array();
        for (const MacroListEntry& entry : CChooserModel::MacrosOfCategoryRow(library_, row)) {
            const MacroRecord* record = library_.Find(entry.id);
            val item = val::object();
            item.set("id", entry.id);
            item.set("name", Utf8Of(entry.name));
            const uint32_t repeat = record ? record->repeatCount : 1;
            item.set("singlePress", repeat == kMacroSinglePress);
            item.set("repeat", repeat == kMacroSinglePress ? 1u : repeat);
            item.set("events", record ? record->eventCount : 0u);
            list.call<void>("push", item);
        }
        return list;
    }

    // The record whose name labels a macro chosen by its id.
    const MacroRecord* FirstWithId(uint32_t id) const { return library_.FirstWithId(id); }

private:
    CWebFiles files_;
    CSilentNotifier notifier_;
    CStillClock clock_;
    CMacroLibrary library_;
};

// ---- The seven inputs ----------------------------------------------------------------------

// Per input: function type, label (a default name in the interface language, as the chooser
// shows it), whether it differs from the input's default, and for a software function its kind
// and path (the page shows them; only the Windows driver runs them).
val InputsOf(const val& profileBytes) {
    val list = val::array();
    const auto image = ProfileOf(profileBytes);
    if (!image) return list;
    for (int i = 0; i < kInputCount; ++i) {
        const ButtonRecord& b = image->buttons[i];
        ButtonRecord shown = b;
        TranslateDefaultLabel(shown, UiChinese());
        val item = val::object();
        item.set("type", b.type);
        item.set("label", Utf8Of(GetLabel(shown)));
        item.set("changed", IsChanged(i, *image));
        item.set("software", b.type == kTypeSoftware);
        item.set("softKind", b.softKind);
        item.set("softPath", Utf8Of(GetSoftPath(b)));
        list.call<void>("push", item);
    }
    return list;
}

// The basic list: language key and function type of its 24 rows, in the driver's order.
val BasicFunctions() {
    val list = val::array();
    for (const BasicListItem& item : kBasicList) {
        val row = val::object();
        row.set("key", std::string(item.languageKey));
        row.set("type", item.type);
        list.call<void>("push", row);
    }
    return list;
}

// The browser's layout map as [code, text] pairs.
void SetKeyboardLayout(const val& entries) {
    std::vector<std::pair<std::string, std::u16string>> keys;
    const unsigned length = entries["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) {
        const val entry = entries[i];
        keys.emplace_back(entry[0].as<std::string>(), Utf8ToUtf16(entry[1].as<std::string>()));
    }
    WebKeyboardLayout().SetCharacters(keys);
}

std::string FunctionNameOf(int type) { return Utf8Of(FunctionName(type, UiChinese())); }

// Opening the chooser for an input brings a default label into the interface language first.
// Returns the profile (changed or not) and the label the chooser shows.
val OpenInput(const val& profileBytes, int input) {
    auto image = ProfileOf(profileBytes);
    val opened = val::object();
    if (!image || input < 0 || input >= kInputCount) return val::null();
    TranslateDefaultLabel(image->buttons[input], UiChinese());
    opened.set("profile", BytesToJs(image.get(), sizeof *image));
    opened.set("label", Utf8Of(GetLabel(image->buttons[input])));
    return opened;
}

// ---- The chooser -----------------------------------------------------------------------------

// The driver's chooser model; the browser's key events take the place of the input hook's.
class CWebChooser {
public:
    CWebChooser(int input, const std::string& label) : model_(hooks_, &popup_, input, Utf8ToUtf16(label)) {
        hooks_.SetHome(&home_);
        model_.Open();
    }

    void ShowTab(int tab) { model_.ShowTab(static_cast<ChooserTab>(tab)); }
    void ToggleDisable() { model_.ToggleDisable(); }

    // A key event of the browser: `code` names the key's position (KeyboardEvent.code). Keys
    // the mouse cannot send are ignored; returns whether the key was taken.
    bool Key(const std::string& code, bool press) {
        const uint32_t vk = VirtualKeyOfCode(code);
        if (vk == 0) return false;
        model_.OnCapturedKey(vk, press ? 0u : kKeyReleased);
        return true;
    }
    void SetModifiers(bool ctrl, bool alt, bool shift, bool win) { model_.SetModifiers(ctrl, alt, shift, win); }
    void SelectCategoryRow(int row) { model_.SelectCategoryRow(row); }
    void SelectMacro(uint32_t id) { model_.SelectMacro(id); }
    void SelectBasicRow(int row) { model_.SelectBasicRow(row); }

    // What the page shows.
    val State() const {
        val s = val::object();
        s.set("tab", static_cast<int>(model_.PressedTab()));
        s.set("disabled", model_.Disabled());
        s.set("ctrl", model_.Ctrl());
        s.set("alt", model_.Alt());
        s.set("shift", model_.Shift());
        s.set("win", model_.Win());
        const IKeyboardLayout& layout = WebKeyboardLayout();
        s.set("keyName", model_.CapturedKey() ? Utf8Of(KeyName(model_.CapturedKey(), layout)) : std::string());
        const uint32_t combo =
            EncodeCombination(model_.Ctrl(), model_.Shift(), model_.Alt(), model_.Win(), model_.CapturedKey());
        s.set("combination", combo ? Utf8Of(CombinationText(combo, layout)) : std::string());
        s.set("categoryRow", model_.CategoryRow());
        s.set("macro", model_.SelectedMacro());
        s.set("basicRow", model_.BasicRow());
        s.set("label", Utf8Of(model_.CurrentLabel()));
        return s;
    }

    // OK or the default setting, written into the profile by the driver's rules. Returns
    // {outcome: "written" | "nothing" | "refused", message, profile, assignments}; a refused or
    // empty choice gives back the profile unchanged.
    val Ok(const val& profileBytes, const val& assignments, const CWebMacroShelf& shelf) {
        model_.Ok();
        return WriteBack(profileBytes, assignments, shelf);
    }
    val DefaultSetting(const val& profileBytes, const val& assignments, const CWebMacroShelf& shelf) {
        model_.DefaultSetting();
        return WriteBack(profileBytes, assignments, shelf);
    }
    void Close() { model_.Close(); }

private:
    static constexpr uint32_t kKeyReleased = 0x80;  // the low-level hook's "key up" flag

    val WriteBack(const val& profileBytes, const val& assignmentList, const CWebMacroShelf& shelf) const {
        val answer = val::object();
        auto image = ProfileOf(profileBytes);
        const auto ids = emscripten::convertJSArrayToNumberVector<uint32_t>(assignmentList);
        if (!image || ids.size() != kInputCount) return val::null();
        MacroAssignments assignments{};
        std::copy(ids.begin(), ids.end(), assignments.begin());
        const ChooserResult& result = model_.Result();
        const WriteBackOutcome outcome =
            WriteBackChoice(*image, assignments, result, shelf.FirstWithId(result.value), UiChinese());
        // A combination is named as the user's keyboard names its keys.
        if (outcome == WriteBackOutcome::Written && result.kind == ChoiceKind::Combination) {
            SetLabel(image->buttons[result.input], CombinationText(result.value, WebKeyboardLayout()));
        }
        answer.set("outcome", outcome == WriteBackOutcome::Written         ? "written"
                              : outcome == WriteBackOutcome::NothingChosen ? "nothing"
                                                                           : "refused");
        answer.set("message", Utf8Of(WriteBackMessage(outcome, UiChinese())));
        answer.set("profile", BytesToJs(image.get(), sizeof *image));
        val list = val::array();
        for (uint32_t id : assignments) list.call<void>("push", id);
        answer.set("assignments", list);
        return answer;
    }

    int popup_ = 0;  // stand-ins for the windows the hook state names
    int home_ = 0;
    CHookState hooks_;
    CChooserModel model_;
};

}  // namespace
}  // namespace n640

EMSCRIPTEN_BINDINGS(n640_buttons) {
    using namespace emscripten;
    using namespace n640;
    class_<CWebMacroShelf>("MacroShelf")
        .constructor<const val&>()
        .class_function("categories", &CWebMacroShelf::Categories)
        .function("macrosOfRow", &CWebMacroShelf::MacrosOfRow);
    class_<CWebChooser>("Chooser")
        .constructor<int, const std::string&>()
        .function("showTab", &CWebChooser::ShowTab)
        .function("toggleDisable", &CWebChooser::ToggleDisable)
        .function("key", &CWebChooser::Key)
        .function("setModifiers", &CWebChooser::SetModifiers)
        .function("selectCategoryRow", &CWebChooser::SelectCategoryRow)
        .function("selectMacro", &CWebChooser::SelectMacro)
        .function("selectBasicRow", &CWebChooser::SelectBasicRow)
        .function("state", &CWebChooser::State)
        .function("ok", &CWebChooser::Ok)
        .function("defaultSetting", &CWebChooser::DefaultSetting)
        .function("close", &CWebChooser::Close);
    function("inputsOf", &InputsOf);
    function("basicFunctions", &BasicFunctions);
    function("functionName", &FunctionNameOf);
    function("openInput", &OpenInput);
    function("setKeyboardLayout", &SetKeyboardLayout);
}
