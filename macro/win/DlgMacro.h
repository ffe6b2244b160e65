#pragma once
// The macro manager page: the skinned view of CMacroPageModel. It creates its controls from a
// table, forwards every click, list notice, key event (msg::CaptureEvent), pad press (msg::PadButton), menu choice
// (msg::MenuItemChosen)
// and the repeat-field timer to the model, and then draws what the model says.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "macro/MacroPageModel.h"
#include "ui/controls/win/Page.h"

namespace n640::win {

// What the page works with; everything outlives the page.
struct MacroPageArgs {
    HWND parent = nullptr;
    Rect rect{};                        // the page area in the parent
    std::filesystem::path installDir{};
    CMacroLibrary* library = nullptr;
    INotifier* notifier = nullptr;
    IClock* clock = nullptr;
    IPoster* poster = nullptr;
    std::function<bool(uint32_t id)> isMacroInUse{};
};

class CDlgMacro : public CPage {
public:
    CDlgMacro();
    ~CDlgMacro() override;

    // The page, hidden until shown.
    bool CreatePage(const MacroPageArgs& args);

    // ---- Calls of the main window ------------------------------------------------------
    // The repeat-field check before an apply; true when the field was left alone.
    bool CheckRepeatCount();
    // Closes the category menu if it is open.
    void CloseCategoryMenu();
    bool Recording() const { return model_ && model_->Recording(); }
    // Leaving the page: a running recording stops and is stored.
    void EndRecording();
    // Writes the macro library now when an edit has not been saved yet (leaving the page,
    // closing the program); otherwise it is written once the edits have settled.
    void SaveMacros();
    // Lists a category's macros (start-up: the user's own category) and remembers the selections.
    void FillList(int category);
    // After a language switch: the sheets and rectangles of the new layout and the new captions.
    void ReapplyLanguage();

    CMacroPageModel& Model() { return *model_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintOver(HDC dc) override;

private:
    void SetCaptions();
    void Wire();
    void OpenCategoryMenu();
    // Draws the model's state into the controls; runs after every forwarded action.
    void ShowModel();
    void ShowLists();
    void ShowEditor();
    void SetEditText(int id, const std::u16string& text);

    std::unique_ptr<CMacroPageModel> model_;
    CMacroLibrary* library_ = nullptr;
    std::filesystem::path installDir_;
    HBRUSH fieldBrush_ = nullptr;
    uint32_t shownMacroRevision_ = ~0u;
    uint32_t shownEventRevision_ = ~0u;
    bool showing_ = false;
};

} // namespace n640::win
