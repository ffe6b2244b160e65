#pragma once
// The base of every page and of the function chooser: a borderless child window drawn from the
// page's normal sheet, with its controls created from a table (see PageTable.h).
//
// Every page is made the same way: its own <Page>PageArgs hold what it uses, it creates the base
// with PageArgs (which names its sheets), loads them with FollowLanguage, creates its controls from
// a constant table, and draws its model with ShowModel. After a language switch FollowLanguage
// brings the sheets and the layout to the new language; the page then redraws what else depends
// on it.
//
// The sheets named by PageArgs are decoded when the page is first shown, not when it is created
// (see LazySheets.h): until then its controls are laid out but have no looks, and SheetsDecoded()
// lets a page cut again what it cut from the sheets itself. Once the looks are cut, the over (and
// mostly the down) sheet is let go (LetGoOfCutSheets). When the program goes to its tray, every
// page lets go of its sheets (GoToTray); the shown page decodes them again when the window comes
// back (BackFromTray), the others when next shown.
//
// The page cuts each button's looks from its three sheets, gives tooltips their language keys (so
// ReapplyTexts re-sets them), posts msg::ShowHint with a control's hint number while the pointer is over
// it, drops Enter, Escape and Space aimed at itself or its controls, and routes the notifications
// of its sliders and lists (msg::SliderPosition, msg::ListSelChanged, msg::ListNameEdited) to their callbacks.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ui/controls/LazySheets.h"
#include "ui/controls/PageTable.h"
#include "ui/controls/win/BitmapEdit.h"
#include "ui/controls/win/ColorBtn.h"
#include "ui/controls/win/GDIBitmapBtn.h"
#include "ui/controls/win/SkinImage.h"
#include "ui/controls/win/Window.h"

namespace n640::win {

class CPngHSliderBar;
class CListBoxEx;

struct PageArgs {
    int id = 0;
    Rect rect{};                       // in the parent's client coordinates
    DWORD style = WS_CHILD | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    std::filesystem::path skinDir{};   // InstallDir\skins: the sheets, Slider.png and the list pictures
    HWND hintTarget = nullptr;         // receives msg::ShowHint; the root owner window when null
    SheetName sheet{};                 // the page's sheets in skinDir, loaded by FollowLanguage
};

class CPage : public CWindow {
public:
    CPage();
    ~CPage() override;

    bool CreatePage(HWND parent, const PageArgs& args);
    // The three sheets, full paths; missing files leave the page and its looks black.
    bool LoadSheets(const std::filesystem::path& normal, const std::filesystem::path& over,
                    const std::filesystem::path& down);
    // Sheets given by the caller (owned by it, outliving the page) instead of loaded ones.
    void UseSheets(HBITMAP normal, HBITMAP over, HBITMAP down);
    // Every control laid out for the interface language, and the page's sheets (named by
    // PageArgs::sheet) of that language decoded if the page is shown; a hidden page lets go of the
    // other language's. True when the language changed.
    bool FollowLanguage();
    // The language FollowLanguage followed last (its sheets are decoded by the time the page shows).
    bool SheetsChinese() const { return lazy_.Followed().value_or(false); }
    // True while the page holds the sheets named by PageArgs (shown since it last let go of them).
    bool HoldsSheets() const { return lazy_.Holds(); }
    // The program goes to its tray: the page lets go of the sheets it decoded.
    void GoToTray();
    // The window comes back from the tray: the shown page decodes its sheets again (call before
    // the window shows).
    void BackFromTray();
    // normal, over, down and normal again as the disabled look. The over and down sheets are
    // needed only while looks are cut from them: a page lets go of them after cutting (see
    // LetGoOfCutSheets) and this decodes them again when asked.
    SkinSheets Sheets();
    HBITMAP NormalSheet() const { return sheets_[0]; }
    HBITMAP DownSheet() const { return sheets_[2]; }  // held after the cut only if PaintsFromDownSheet()

    // Creates one control per row, in the layout of UiChinese; call after the sheets are loaded.
    void CreateControls(std::span<const ControlRow> table);
    // After a change of UiChinese: every control to its rectangle of the new layout, looks re-cut.
    void Relayout();

    // The control of a row; a window-less stand-in (all calls harmless) for a wrong id or kind.
    CGDIBitmapBtn& Button(int id);  // Button, Check and Radio rows
    CColorBtn& Colour(int id);
    CBitmapEdit& Edit(int id);
    CPngHSliderBar& Slider(int id);
    CListBoxEx& List(int id);
    HWND Item(int id) const;

    void OnClick(int id, std::function<void()> fn) { Button(id).onClick = std::move(fn); }
    void SetHint(int id, int hint);
    // Enter, Escape and Space are dropped unless this is switched off (pages with a rename editor
    // that must see them).
    void SetKeyFilter(bool on) { keyFilter_ = on; }
    const std::filesystem::path& SkinDir() const { return args_.skinDir; }
    void SetHintTarget(HWND target) { args_.hintTarget = target; }

protected:
    // Painted over the normal sheet, in the off-screen picture, before it reaches the window.
    virtual void PaintOver(HDC /*dc*/) {}
    // The sheets were decoded after the layout (the page shown after creation, a language switch
    // or the tray) and the controls' looks cut again: a page cuts again what it cut itself.
    virtual void SheetsDecoded() {}
    // True for a page that paints from its down sheet after the looks are cut.
    virtual bool PaintsFromDownSheet() const { return false; }
    // The looks are cut: the over (and unless painted from, the down) sheet decoded from the page's
    // files is let go; Sheets() decodes it again for the next cut.
    void LetGoOfCutSheets();
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslate(MSG& msg) override;
    // Posts msg::ShowHint for each hinted control under the page point p.
    void PostHints(Point p);

private:
    struct Entry;
    Entry* Find(int id);
    const Entry* Find(int id) const;
    void CreateOne(Entry& e);
    void Paint(HDC dc);
    // Does what the lazy sheets' rule answered; true when sheets were decoded.
    bool Take(CLazySheets::Step step);
    // Take(step), and when that decoded the sheets, the looks cut again from them.
    void TakeAndCut(CLazySheets::Step step);

    PageArgs args_;
    SkinImage loaded_[3];
    HBITMAP sheets_[3] = {nullptr, nullptr, nullptr};
    std::vector<std::unique_ptr<Entry>> entries_;
    CLazySheets lazy_;  // when the sheets named by PageArgs are decoded and let go
    bool keyFilter_ = true;
};

} // namespace n640::win
