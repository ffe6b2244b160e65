#include "stats/win/DlgSts.h"

#include <string>

#include "platform/Messages.h"
#include "i18n/UiLanguage.h"

namespace n640::win {
namespace {

constexpr int kTemplateId = 106;
constexpr UINT_PTR kDistanceTimer = 1;
constexpr UINT kLanguageLooks = msg::StatsLanguageLooks;  // the interface language changed: reload the pictures
constexpr UINT kDistanceRedrawMs = 5000;
constexpr COLORREF kNumberColour = 0x00DCDCDC;
constexpr int kNumberHeight = 14;
constexpr int kNumberWeight = 300;

enum StatsControl : int {
    kTrophyPicture = 1000,
    kProgressBar = 1001,
    kResetButton = 1002,
    kFirstMark = 1010,  // marks 0..12
};

// Level mark k.
constexpr ControlRow Mark(int k) {
    return {.id = kFirstMark + k, .en = LevelMarkRect(k), .kind = ControlKind::Radio};
}

// The controls of the page; the progress bar starts at its level-0 width and follows the level.
constexpr ControlRow kControls[] = {
    {.id = kTrophyPicture, .en = kTrophyRect, .kind = ControlKind::Radio, .tooltip = "str_cups", .hint = kTrophyHint},
    {.id = kProgressBar, .en = ProgressBarRect(0), .kind = ControlKind::Radio},
    {.id = kResetButton, .en = kResetRect, .kind = ControlKind::Button, .tooltip = "str_resetSts", .hint = kResetHint},
    Mark(0), Mark(1), Mark(2), Mark(3), Mark(4),  Mark(5),  Mark(6),
    Mark(7), Mark(8), Mark(9), Mark(10), Mark(11), Mark(12),
};
static_assert(kTrophyLevelCount == 13, "one Mark row per level");

std::filesystem::path TrophyPicture(const std::filesystem::path& installDir, bool chinese, int level) {
    std::filesystem::path dir = installDir / L"skins" / L"trophy";
    if (chinese) dir /= L"zh";
    return dir / (L"trophy" + std::to_wstring(level) + L"Down.bmp");
}

} // namespace

CDlgSts::CDlgSts() = default;

CDlgSts::~CDlgSts() {
    // The window goes while this class still handles its messages, so that its end is seen here.
    Destroy();
    Finish();
}

bool CDlgSts::CreatePage(const StatsPageArgs& args) {
    if (!args.files || !args.notifier || !args.distance) return false;
    args_ = args;
    lookup_ = args.lookup;
    model_ = std::make_unique<CStatsModel>(args.dataDir, *args.files, *args.notifier, args.lookup);
    numberFont_.Reset(SkinFont(kNumberHeight, kNumberWeight));

    if (!CPage::CreatePage(args.parent, PageArgs{.id = kTemplateId, .rect = args.rect,
                                                 .skinDir = args.installDir / L"skins", .hintTarget = args.hintTarget,
                                                 .sheet = {.name = u"Sts", .capitalised = true}}))
        return false;
    FollowLanguage();

    model_->LoadStatistics();
    TakeTravel();
    counting_ = true;
    CreateControls(kControls);
    Button(kTrophyPicture).SetCheck(true);
    Button(kProgressBar).SetCheck(true);
    OnClick(kResetButton, [this] { OnReset(); });
    RefreshCaptions();
    ShowLevel(false);

    SetShownTimer(kDistanceTimer, kDistanceRedrawMs);
    return true;
}

bool CDlgSts::SaveStatistics() {
    if (!model_) return false;
    TakeTravel();
    return model_->SaveStatistics();
}

void CDlgSts::TakeTravel() {
    if (model_) model_->AddDistance(args_.distance->TakeDistance());
}

void CDlgSts::Finish() {
    if (!counting_) return;
    counting_ = false;
    SaveStatistics();
}

void CDlgSts::InvalidatePageRect(const Rect& r) {
    const RECT rr = ToRect(r);
    InvalidateRect(Hwnd(), &rr, FALSE);
}

void CDlgSts::ShowLanguage() {
    // The sheets and every control's looks cut again from them, then the level's pictures.
    if (!FollowLanguage()) return;
    ShowLevel(true);
    RefreshCaptions();
}

void CDlgSts::SheetsDecoded() {
    // The bar's look is cut from the sheets at the level's place.
    if (model_) ShowLevel(true);
}

void CDlgSts::ShowLevel(bool force) {
    // A page without its sheets shows its level when it next decodes them (SheetsDecoded).
    if (!HoldsSheets()) return;
    if (!force && !model_->LevelChanged()) return;
    const int level = model_->Level();
    // The picture button keeps its own cut of the whole picture.
    const SkinImage trophy = LoadSkinImage(TrophyPicture(args_.installDir, SheetsChinese(), level));
    const HBITMAP picture = trophy.bitmap.Get();
    SkinSheets looks;
    looks.normal = looks.hover = looks.pressed = looks.disabled = picture;
    Button(kTrophyPicture).SetSkin(Rect{0, 0, kTrophyRect.Width(), kTrophyRect.Height()}, looks);
    for (int k = 0; k < kTrophyLevelCount; ++k) Button(kFirstMark + k).SetCheck(model_->MarkChecked(k));

    const Rect bar = ProgressBarRect(level);
    SetWindowPos(Item(kProgressBar), nullptr, bar.left, bar.top, bar.Width(), bar.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Button(kProgressBar).SetSkin(bar, Sheets());
    LetGoOfCutSheets();
    Button(kProgressBar).SetCheck(true);
    model_->SetLevelShown();
    Invalidate();
}

void CDlgSts::RefreshCaptions() {
    if (!lookup_) return;
    const std::u16string cups = lookup_("str_cups");
    if (Button(kTrophyPicture).Text() != cups) Button(kTrophyPicture).SetText(cups);
    const std::u16string reset = lookup_("str_resetSts");
    if (Button(kResetButton).Text() != reset) Button(kResetButton).SetText(reset);
}

void CDlgSts::OnReset() {
    if (!model_->AskReset(UiChinese())) return;
    // The travel read up to the answer goes with the rest of the counters.
    args_.distance->TakeDistance();
    ShowLevel(false);
    Invalidate();
}

void CDlgSts::PaintOver(HDC dc) {
    if (!model_) return;
    TakeTravel();
    // A language switch repaints every page: the captions follow it here, the pictures just after.
    RefreshCaptions();
    if (SheetsChinese() != UiChinese()) PostMessageW(Hwnd(), kLanguageLooks, 0, 0);
    // The numbers stand in the boxes of the sheet on the screen, whatever the installation's language.
    const bool chinese = SheetsChinese();
    const HGDIOBJ oldFont = SelectObject(dc, numberFont_.Get());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, kNumberColour);
    for (int row = 0; row < kStatsRowCount; ++row) {
        const Rect r = StatsRowRect(row, chinese);
        RECT rr = ToRect(r);
        const std::u16string text = model_->RowText(row);
        DrawTextW(dc, W(text), -1, &rr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

LRESULT CDlgSts::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case msg::StatsMouseEvent:
        if (model_ && model_->Count(wParam)) {
            ShowLevel(false);
            InvalidatePageRect(StatsNumberArea(SheetsChinese()));
        }
        return 0;
    case kLanguageLooks:
        if (model_) ShowLanguage();
        return 0;
    case WM_SHOWWINDOW:
        if (wParam && model_) ShowLanguage();
        break;
    case WM_TIMER:
        if (wParam == kDistanceTimer) {
            InvalidatePageRect(StatsDistanceArea(SheetsChinese()));
            return 0;
        }
        break;
    case WM_DESTROY:
        KillShownTimer(kDistanceTimer);
        Finish();
        break;
    default:
        break;
    }
    return CPage::OnMessage(message, wParam, lParam);
}

} // namespace n640::win
