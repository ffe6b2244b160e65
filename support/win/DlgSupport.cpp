/*
 * Win32 view of the support page. CreatePage checks its arguments, builds the page from the shared
 * control table and binds each button to a handler. It then creates the downloader and the update
 * check, which calls back into the page through the page's own interfaces. Import and export ask
 * for a .cfg file with the system dialog and hand the path to the profile store. The update check
 * is driven by messages the page forwards to it: pass results, its timer, and the stop when the
 * window is destroyed.
 */
#include "support/win/DlgSupport.h"

#include "platform/OwnLibrary.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <memory>

#include "config/ProfileStore.h"
#include "platform/OwnLibrary.h"
#include "i18n/UiLanguage.h"
#include "support/SupportPage.h"
#include "update/UpdateRules.h"

namespace n640::win {

namespace {

// Description and pattern pairs separated by nul characters. The extra nul ends the list.
constexpr wchar_t kProfileFilter[] = L"CFG Files(*.cfg)\0*.cfg\0\0";

// Asks for a profile file with the system's dialog; empty when the user cancelled.
std::filesystem::path AskProfileFile(HWND owner, bool save) {
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kProfileFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"cfg";
    // Saving asks before overwriting, and opening requires that the file and its folder exist.
    // OFN_NOCHANGEDIR leaves the process's current directory unchanged.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // The dialogs' library is loaded when first asked for (see SystemLibraryEntry).
    static const auto saveDialog = reinterpret_cast<decltype(&GetSaveFileNameW)>(
        SystemLibraryEntry(L"comdlg32.dll", "GetSaveFileNameW"));
    static const auto openDialog = reinterpret_cast<decltype(&GetOpenFileNameW)>(
        SystemLibraryEntry(L"comdlg32.dll", "GetOpenFileNameW"));
    const auto dialog = save ? saveDialog : openDialog;
    const BOOL chosen = dialog && dialog(&ofn);
    return chosen ? std::filesystem::path(file) : std::filesystem::path();
}

} // namespace

CDlgSupport::CDlgSupport() = default;

CDlgSupport::~CDlgSupport() { StopUpdateCheck(); }

bool CDlgSupport::CreatePage(const SupportPageArgs& args) {
    // Every pointer is required, and args_ is stored only after this check passes, so the handlers
    // can dereference them.
    if (!args.store || !args.notifier || !args.poster || !args.files || !args.updateCheckEvent) return false;
    args_ = args;
    if (!CPage::CreatePage(args.parent, PageArgs{.id = kSupportTemplateId, .rect = args.rect,
                                                 .skinDir = args.installDir / L"skins",
                                                 .sheet = {.name = u"support"}}))
        return false;
    FollowLanguage();
    CreateControls(SupportControls());
    // check_ is still null until the end of CreatePage, hence the test.
    OnClick(kSupportUpdateButton, [this] {
        if (check_) check_->CheckForUpdate();
    });
    OnClick(kSupportWebButton, [] {
        const std::u16string site(kMakerWebSite);
        ShellExecuteW(nullptr, L"open", W(site), nullptr, nullptr, SW_SHOWMAXIMIZED);
    });
    OnClick(kSupportImportButton, [this] { OnImport(); });
    OnClick(kSupportExportButton, [this] { OnExport(); });
    OnClick(kSupportRestoreButton, [this] { OnRestoreDefaults(); });

    HDC screen = GetDC(nullptr);
    // A negative height selects by character height: 12 points at 96 dpi gives -MulDiv(12, 96, 72)
    // = -16 pixels.
    const int height = -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    versionFont_.Reset(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                   L"MS Shell Dlg"));

    const UpdateFiles files = UpdateFilesIn(args.installDir);
    // downloader_ must outlive check_, which holds a reference to it through the ports. Members
    // are destroyed in reverse order, so check_ goes first.
    downloader_ = std::make_unique<CHttpDownloader>();
    // Hwnd() is only valid once CPage::CreatePage has succeeded, so the check is built last.
    UpdatePorts ports{*downloader_, *args.poster, *args.notifier, *this, *this, Hwnd(), args.parent,
                      *args.files, args.lookup};
    check_ = std::make_unique<CUpdateCheck>(files, UpdateDescriptionAddress(ReadUpdateServer(files.serverSetting)),
                                            ports, *args.updateCheckEvent);
    // Passes on a version set through SetFirmwareVersion before the page existed.
    check_->SetFirmwareVersion(firmware_);
    // The worker thread starts with the first check.
    return true;
}

void CDlgSupport::SetFirmwareVersion(const std::u16string& text) {
    firmware_ = text;
    if (check_) check_->SetFirmwareVersion(text);
}

// Setting the same timer id again replaces the running timer instead of adding a second one.
void CDlgSupport::StartCheckTimer(uint32_t periodMs) { SetTimer(Hwnd(), kUpdateTimerId, periodMs, nullptr); }

void CDlgSupport::StopCheckTimer() { KillTimer(Hwnd(), kUpdateTimerId); }

void CDlgSupport::StartProgram(const std::filesystem::path& program, std::u16string_view parameter) {
    // Copies code unit by code unit. char16_t and wchar_t are both 16-bit on Windows, so the text
    // is unchanged.
    const std::wstring p(parameter.begin(), parameter.end());
    ShellExecuteW(nullptr, L"open", program.c_str(), p.c_str(), nullptr, SW_SHOWNORMAL);
}

void CDlgSupport::OnImport() {
    const std::filesystem::path file = AskProfileFile(Hwnd(), false);
    // An empty path means the dialog was cancelled or unavailable, and the store is left
    // untouched.
    if (!file.empty()) args_.store->ImportProfile(file);
}

void CDlgSupport::OnExport() {
    const std::filesystem::path file = AskProfileFile(Hwnd(), true);
    if (!file.empty()) args_.store->ExportProfile(file);
}

void CDlgSupport::OnRestoreDefaults() {
    // The result is not needed here. On OK, the main window receives msg::RestoreDefaults and does
    // the restore.
    ConfirmRestoreDefaults(*args_.notifier, *args_.poster, args_.parent, UiChinese());
}

void CDlgSupport::StopUpdateCheck() {
    if (check_) check_->Stop();
}

// Font, background mode and text colour are saved and put back afterwards, so the DC leaves as it
// came in.
void CDlgSupport::PaintOver(HDC dc) {
    const HGDIOBJ oldFont = SelectObject(dc, versionFont_.Get());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, kVersionTextRgb);
    auto draw = [&](const std::u16string& text, const Rect& box) {
        RECT r = ToRect(box);
        // Length -1 means the text is nul-terminated. DT_WORDBREAK wraps inside the box, and
        // DT_NOPREFIX shows '&' literally.
        DrawTextW(dc, W(text), -1, &r, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    };
    draw(std::u16string(kDriverVersionText), kDriverVersionBox);
    draw(FirmwareVersionText(firmware_), kFirmwareVersionBox);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

LRESULT CDlgSupport::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case msg::UpdatePassDone:
        if (check_) check_->OnPassDone(wParam, lParam);
        return 0;
    case WM_TIMER:
        // Only the update timer is handled here; any other timer id falls through to CPage.
        if (wParam == kUpdateTimerId) {
            if (check_) check_->OnTimer();
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // A nonzero wParam means the page is being shown, not hidden.
        if (wParam) FollowLanguage();
        break;
    case WM_PAINT:
        // A language switch repaints every page: the sheets follow it here.
        FollowLanguage();
        break;
    case WM_DESTROY:
        // The timer and the worker are stopped before CPage handles destruction, so no tick or
        // pass result reaches a dying window.
        KillTimer(Hwnd(), kUpdateTimerId);
        StopUpdateCheck();
        break;
    default:
        break;
    }
    return CPage::OnMessage(message, wParam, lParam);
}

} // namespace n640::win
