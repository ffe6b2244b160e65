// The control gallery: a test program that hosts the toolkit's slider, a list of 40 entries with
// the skinned scroll bar, the skinned popup menu of MenuEx.dll and the language menu, and writes
// what its page receives to a log file, one line per event, for the end-to-end test to read.
// Usage: ControlGallery.exe INSTALL_DIR LOG_FILE

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Poster.h"
#include "platform/Text.h"
#include "ui/controls/win/LanguageMenu.h"
#include "ui/controls/win/ListBoxEx.h"
#include "ui/controls/win/MenuExLibrary.h"
#include "ui/controls/win/Page.h"
#include "ui/controls/win/PngHSlider.h"

namespace n640::win {
namespace {

// Size of the page and of each sheet bitmap. The frame adjusts its window so its client area
// matches it exactly.
constexpr int kWidth = 720, kHeight = 400;
// Control ids. Several log lines print them as numbers, for example the slider's "2048 <pos> 301".
constexpr int kSlider = 301, kDisabledSlider = 302, kList = 303, kMenuButton = 304, kLanguageButton = 305,
              kDestroyButton = 306;
// Id of the 20 ms timer that polls the list's top index.
constexpr UINT_PTR kTopTimer = 7;

// Layout passed to CreateControls. DrawSheet also reads the button rows' rectangles, so the
// painted button faces sit exactly under the controls.
constexpr ControlRow kTable[] = {
    {.id = kSlider, .en = {40, 76, 340, 88}, .kind = ControlKind::Slider, .hint = 13},
    {.id = kDisabledSlider, .en = {40, 146, 340, 158}, .kind = ControlKind::Slider},
    {.id = kList, .en = {400, 48, 680, 328}, .kind = ControlKind::List},
    {.id = kMenuButton, .en = {40, 214, 200, 244}, .kind = ControlKind::Button, .tooltip = "str_macro_choose"},
    {.id = kLanguageButton, .en = {220, 214, 340, 244}, .kind = ControlKind::Button, .tooltip = "str_main"},
    {.id = kDestroyButton, .en = {40, 264, 200, 294}, .kind = ControlKind::Button},
};

// Opened by Run. Before that, Log writes nothing.
FILE* g_log = nullptr;

void Log(const std::string& line) {
    if (!g_log) return;
    std::fputs((line + "\n").c_str(), g_log);
    // Flushed after each line so a reader of the file sees every event at once, even if the
    // process ends abruptly.
    std::fflush(g_log);
}

std::string Utf8(const std::u16string& s) { return Utf16ToUtf8(s); }

// One sheet of the gallery's face: dark panels, captions and the three buttons in a look.
HBITMAP DrawSheet(int look) {
    // Draws into a memory DC compatible with the screen. The returned bitmap is owned by the
    // caller, which is sheets_ in Build.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP sheet = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, sheet);
    RECT all{0, 0, kWidth, kHeight};
    CBrushHandle face(CreateSolidBrush(RGB(0x1a, 0x1f, 0x28)));
    FillRect(dc, &all, face.Get());
    CBrushHandle panel(CreateSolidBrush(RGB(0x14, 0x18, 0x20)));
    CBrushHandle rim(CreateSolidBrush(RGB(0x2b, 0x33, 0x40)));
    CBrushHandle track(CreateSolidBrush(RGB(0x0d, 0x26, 0x30)));
    // The slider panel, the list panel and the button panel.
    for (RECT r : {RECT{24, 24, 360, 188}, RECT{384, 24, 696, 344}, RECT{24, 200, 360, 344}}) {
        FillRect(dc, &r, panel.Get());
        FrameRect(dc, &r, rim.Get());
    }
    // Slider tracks 4 pixels tall, centred in the slider rows: 76..88 gives 80..84, and 146..158
    // gives 150..154.
    for (RECT r : {RECT{40, 80, 340, 84}, RECT{40, 150, 340, 154}}) FillRect(dc, &r, track.Get());
    CFontHandle font(SkinFont(14, 400, L"DejaVu Sans"));
    SelectObject(dc, font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x9a, 0xa4, 0xb4));
    // The counts are the literal lengths: "Pointer speed" has 13 characters, "Disabled slider" 15,
    // and "Macro list (40 entries)" 23.
    TextOutW(dc, 40, 40, L"Pointer speed", 13);
    TextOutW(dc, 40, 112, L"Disabled slider", 15);
    TextOutW(dc, 400, 28, L"Macro list (40 entries)", 23);
    // Indexed by look (0..2), which matches the three sheets Build hands to UseSheets in that
    // order.
    const COLORREF faces[3] = {RGB(0x25, 0x2d, 0x3a), RGB(0x2f, 0x3c, 0x4e), RGB(0x1e, 0xc8, 0xff)};
    const COLORREF rims[3] = {RGB(0x3a, 0x45, 0x56), RGB(0x4a, 0x6a, 0x80), RGB(0x8c, 0xe6, 0xff)};
    const COLORREF inks[3] = {RGB(0xc8, 0xd0, 0xdc), RGB(0xff, 0xff, 0xff), RGB(0x05, 0x12, 0x1a)};
    const struct {
        int id;
        const wchar_t* text;
    } buttons[] = {{kMenuButton, L"Category menu"}, {kLanguageButton, L"Language"}, {kDestroyButton, L"Close menu"}};
    for (const auto& b : buttons) {
        // Finds each button's row so its face lands on that control's rectangle. An id missing
        // from kTable draws nothing.
        for (const ControlRow& s : kTable) {
            if (s.id != b.id) continue;
            RECT r = ToRect(s.en);
            CBrushHandle f(CreateSolidBrush(faces[look])), k(CreateSolidBrush(rims[look]));
            FillRect(dc, &r, f.Get());
            FrameRect(dc, &r, k.Get());
            SetTextColor(dc, inks[look]);
            DrawTextW(dc, b.text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // The sheet is deselected before the DC goes, because a bitmap can be selected into only one
    // DC at a time and the page needs to use it later.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return sheet;
}

class CGalleryPage : public CPage {
public:
    bool Build(HWND parent, const std::filesystem::path& installDir) {
        installDir_ = installDir;
        // Sheet i is drawn with look i, before the page exists, so UseSheets can be given all
        // three at once.
        for (int i = 0; i < 3; ++i) sheets_[i].Reset(DrawSheet(i));
        if (!CreatePage(parent, PageArgs{.id = 100,
                                         .rect = {0, 0, kWidth, kHeight},
                                         .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                         .skinDir = installDir / L"skins"})) {
            return false;
        }
        UseSheets(sheets_[0].Get(), sheets_[1].Get(), sheets_[2].Get());
        CreateControls(kTable);
        Slider(kSlider).SetRange(1, 10);
        Slider(kSlider).SetPos(1);
        // Logged as "2048 <position> <id>". The disabled slider below uses the same format with
        // its own id.
        Slider(kSlider).onChange = [](int v) { Log("2048 " + std::to_string(v) + " " + std::to_string(kSlider)); };
        Slider(kDisabledSlider).SetRange(1, 5);
        Slider(kDisabledSlider).SetPos(3);
        Slider(kDisabledSlider).Enable(false);
        // It keeps a logging handler even while disabled, so any change that still reaches it
        // shows up in the log with id 302.
        Slider(kDisabledSlider).onChange = [](int v) {
            Log("2048 " + std::to_string(v) + " " + std::to_string(kDisabledSlider));
        };
        CListBoxEx& list = List(kList);
        list.SetBackground(RGB(0x14, 0x18, 0x20), RGB(0x1e, 0x6f, 0x8f));
        list.SetTextColours(RGB(0xc8, 0xd0, 0xdc), RGB(0xff, 0xff, 0xff));
        list.SetRename(true, static_cast<int>(kMacroNameMaxLength));
        for (int i = 1; i <= 40; ++i) {
            // Kinds cycle 2, 3, 4, 2, and so on: entry 1 gets 2, entry 3 gets 4, entry 4 gets 2
            // again. The data value is the entry number.
            const uint32_t kind = static_cast<uint32_t>(2 + (i - 1) % 3);
            list.AddItem(kind, u"Entry " + Utf8ToUtf16(std::to_string(i)), static_cast<uint32_t>(i));
        }
        list.SetCurSel(0);
        // Starts the list at the top. Because lastTop_ starts at -1, the first timer tick logs
        // "top 0".
        SendMessageW(list.Hwnd(), LB_SETTOPINDEX, 0, 0);
        list.onSelChange = [](int i) { Log("1125 " + std::to_string(kList) + " " + std::to_string(i)); };
        list.onRenamed = [this](int i) {
            // Reads the entry's text after the rename and logs "1136 303 <index> <text>".
            Log("1136 " + std::to_string(kList) + " " + std::to_string(i) + " " + Utf8(List(kList).GetText(i)));
        };
        OnClick(kMenuButton, [this] { OpenCategoryMenu(); });
        OnClick(kLanguageButton, [this] {
            RECT r;
            GetWindowRect(Item(kLanguageButton), &r);
            // The language menu opens against the button's rectangle in screen coordinates.
            languageMenu_.Open(Hwnd(), r);
        });
        OnClick(kDestroyButton, [] {
            // Closes any open MenuEx popup, then logs, so "destroy done" appears only after the
            // call has returned.
            DestroyMenuExSafe();
            Log("destroy done");
        });
        SetTimer(Hwnd(), kTopTimer, 20, nullptr);
        return true;
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case kMenuExChosen:
            // The menu's lParam is logged as it arrives, then the popup is destroyed.
            Log("1281 " + std::to_string(lParam));
            DestroyMenuExSafe();
            return 0;
        case msg::SwitchLanguage:
            Log("1025 " + std::to_string(wParam) + " " + std::to_string(lParam));
            // Both parameters are always logged. The language changes only when wParam is 0 and
            // the language menu is open.
            if (wParam == 0 && languageMenu_.IsOpen()) SwitchTo(static_cast<uint32_t>(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kTopTimer) {
                const int top = static_cast<int>(SendMessageW(List(kList).Hwnd(), LB_GETTOPINDEX, 0, 0));
                if (top != lastTop_) {
                    lastTop_ = top;
                    // Logged only on a change, together with the milliseconds since the page
                    // object was built. DWORD subtraction still gives the right difference if the
                    // tick count wraps.
                    Log("top " + std::to_string(top) + " " + std::to_string(GetTickCount() - startTick_));
                }
            }
            return 0;
        default:
            return CPage::OnMessage(message, wParam, lParam);
        }
    }

private:
    void OpenCategoryMenu() {
        std::vector<MenuExItem> items;
        // One item per game category from 1 to kGameCategoryCount, anchored at the button's
        // bottom-left corner on screen.
        for (int c = 1; c <= kGameCategoryCount; ++c) {
            items.push_back(MakeMenuExItem(static_cast<uint32_t>(c), std::u16string(GameCategoryMenuText(c))));
        }
        RECT r;
        GetWindowRect(Item(kMenuButton), &r);
        const bool opened = OpenMenuEx(Hwnd(), POINT{r.left, r.bottom}, installDir_, items.data(),
                                       static_cast<int>(items.size()));
        // On failure, the line carries the loader's error text.
        Log(opened ? "menu open" : "menu failed " + Utf8(LoadedMenuEx().error));
    }

    // What the main window does with a choice: load the language, re-set the tooltips, close.
    void SwitchTo(uint32_t index) {
        const LanguageInfo* lang = FindLanguage(index);
        // An unknown index does nothing and leaves the menu open.
        if (!lang) return;
        SetUiChinese(lang->uiChinese);
        LanguageTable().LoadLanguageFile(InstallPath(U(installDir_.c_str()), lang->file));
        // The flag and the table are set first so that ReapplyTexts reads the new language. The
        // logged tooltip then lets the test see the switch.
        ReapplyTexts();
        Log("tooltip " + Utf8(TooltipText(Button(kLanguageButton))));
        languageMenu_.Close();
    }

    // The text the button's tooltip control holds now.
    static std::u16string TooltipText(const CGDIBitmapBtn& button) {
        HWND tip = button.Tooltip().TipWindow();
        // With no tip window, the result is an empty string.
        if (!tip) return u"";
        // Zero-filled so the result is still terminated if the control copies nothing. wParam
        // carries the buffer size in characters.
        wchar_t text[256] = {};
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = button.Hwnd();
        // The tool is looked up by the button's window together with a uId equal to that same
        // handle.
        ti.uId = reinterpret_cast<UINT_PTR>(button.Hwnd());
        ti.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
        return U(text);
    }

    std::filesystem::path installDir_;
    CBitmapHandle sheets_[3];
    CLanguageMenu languageMenu_;
    // -1 matches no real index, so the first poll always logs.
    int lastTop_ = -1;
    DWORD startTick_ = GetTickCount();
};

class CGalleryFrame : public CWindow {
public:
    bool Build(const std::filesystem::path& installDir) {
        RECT r{0, 0, kWidth, kHeight};
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        // Grows the client rectangle to the full window size, so the page at (0, 0) fills the
        // client area exactly.
        AdjustWindowRect(&r, style, FALSE);
        if (!Create(0, L"N640 Control Gallery", style, 40, 40, r.right - r.left, r.bottom - r.top, nullptr)) return false;
        return page_.Build(Hwnd(), installDir);
    }
    HWND PageHwnd() const { return page_.Hwnd(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            // Ends the modal loop instead of destroying the window, so RunModal returns and the
            // frame is torn down in Run's scope.
            EndModal(0);
            return 0;
        }
        if (message == msg::ShowHint) {
            // Logged as "2053 <lParam>".
            Log("2053 " + std::to_string(lParam));
            return 0;
        }
        return Default(message, wParam, lParam);
    }

private:
    CGalleryPage page_;
};

int Run(int argc, wchar_t** argv) {
    // Exit codes: 2 for too few arguments, 3 if the log cannot be opened, 4 if the window cannot
    // be built, 0 after a normal close.
    if (argc < 3) return 2;
    const std::filesystem::path installDir = argv[1];
    g_log = _wfopen(argv[2], L"w");
    if (!g_log) return 3;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    OleInitialize(nullptr);
    SetUiChinese(false);
    // The interface is set to English before the frame exists, so the controls start with English
    // text.
    LanguageTable().LoadLanguageFile(InstallPath(U(installDir.c_str()), u"Language\\en.xml"));
    int result = 0;
    {
        CGalleryFrame frame;
        if (!frame.Build(installDir)) {
            result = 4;
        } else {
            POINT origin{0, 0};
            ClientToScreen(frame.PageHwnd(), &origin);
            // The page's client origin in screen coordinates, so the test can turn layout
            // coordinates into screen points. It is written before the message loop starts.
            Log("ready " + std::to_string(origin.x) + " " + std::to_string(origin.y));
            frame.RunModal(nullptr, true);
        }
    }
    OleUninitialize();
    Gdiplus::GdiplusShutdown(token);
    std::fclose(g_log);
    return result;
}

} // namespace
} // namespace n640::win

int wmain(int argc, wchar_t** argv) { return n640::win::Run(argc, argv); }
