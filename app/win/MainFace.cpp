/*
 * Builds the main window's face from the install folder's skin bitmaps. Create sizes and centres
 * the window from the normal sheet, makes the own buttons from the normal, over and down sheets,
 * then makes the irregular buttons, which report their index when clicked. ApplyLanguageLooks
 * gives those buttons the pictures of the interface language and cuts the profiles caption from
 * them. Paint draws the background and the caption.
 */
#include "app/win/MainFace.h"

#include "i18n/UiLanguage.h"
#include "ui/controls/Placement.h"

namespace n640::win {
namespace {

constexpr int kMinimiseId = 1001;
constexpr int kHideId = 1002;
constexpr int kIrrFirstId = 1100;

} // namespace

void CMainFace::Create(HWND window, const std::filesystem::path& installDir, const Calls& calls) {
    window_ = window;
    skins_ = installDir / L"skins";
    normal_ = LoadSkinImage(skins_ / L"Main_Normal.bmp");
    // The over and down sheets serve only to cut the own buttons' looks.
    const SkinImage over = LoadSkinImage(skins_ / L"Main_Over.bmp");
    const SkinImage down = LoadSkinImage(skins_ / L"Main_Down.bmp");
    // Without a normal sheet the window keeps a 960 by 640 size.
    const int w = normal_ ? normal_.width : 960;
    const int h = normal_ ? normal_.height : 640;
    // Centred on its monitor's work area and kept inside it, caption buttons always reachable.
    const Point at = CentredIn(WorkAreaOf(window), w, h);
    SetWindowPos(window, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

    const SkinSheets sheets{.normal = normal_.bitmap.Get(), .hover = over.bitmap.Get(),
                            .pressed = down.bitmap.Get(), .disabled = normal_.bitmap.Get()};
    auto own = [&](CGDIBitmapBtn& b, const Rect& r, int id, std::function<void()> onClick) {
        b.Create(window, BitmapBtnArgs{.id = id, .rect = r, .onClick = std::move(onClick)});
        b.SetSkin(r, sheets);
    };
    own(minimise_, kMinimiseRect, kMinimiseId, calls.minimise);
    own(hide_, kHideRect, kHideId, calls.hide);
    if (calls.moreButtons) calls.moreButtons(sheets);

    const auto& shapes = MainIrrShapes();
    for (int i = 0; i < kIrrButtonCount; ++i) {
        // Indexes run tabs first, then profile buttons, then OK. With kTabCount 5, index 7 is
        // profile slot 2, and its menu is called with 3 because profiles are numbered from 1.
        const bool profile = i >= kTabCount && i < kTabCount + kProfileButtonCount;
        auto onRightClick = profile ? std::function<void(POINT)>([menu = calls.profileMenu, i](POINT p) {
                                          menu(i - kTabCount + 1, p);
                                      })
                                    : nullptr;
        irr_[i].Create(window, IrrButtonArgs{.id = kIrrFirstId + i,
                                             .shape = shapes[i],
                                             .latched = i < kTabCount + kProfileButtonCount,
                                             .tooltipKey = IrrTooltipKey(i),
                                             .onClick = [click = calls.irrButton, i] { click(i); },
                                             .onRightClick = std::move(onRightClick)});
    }
    ApplyLanguageLooks(false);
}

void CMainFace::ApplyLanguageLooks(bool withHover) {
    const IrrBitmapIds ids = withHover ? IrrBitmapsFor(UiChinese()) : IrrBitmapsAtStart(UiChinese());
    // Only a call without hover leaves the looks pending. CompleteLooks calls this with hover,
    // which clears the flag again.
    hoverPending_ = !withHover;
    CResourcePictures pictures;  // the window-sized pictures go once the buttons have their parts
    for (CIrrButton& b : irr_) b.SetBitmaps(pictures, ids.normal, ids.pressed, ids.hover, ids.disabled);
    const Rect& c = kProfilesCaptionRect;
    // The caption is copied out of the normal picture before pictures goes out of scope.
    caption_.Reset(CutBitmap(pictures.Get(ids.normal), c.left, c.top, c.right, c.bottom));
}

void CMainFace::CompleteLooks() {
    if (hoverPending_) ApplyLanguageLooks();
}

void CMainFace::Paint(HDC dc) const {
    RECT client;
    GetClientRect(window_, &client);
    // When there is no background sheet, either let go in the tray or not found, the client size
    // is used for the blit.
    BlitBitmap(dc, 0, 0, normal_ ? normal_.width : client.right, normal_ ? normal_.height : client.bottom,
               normal_.bitmap.Get());
    if (caption_) {
        const Rect& c = kProfilesCaptionRect;
        BlitBitmap(dc, c.left, c.top, c.Width(), c.Height(), caption_.Get());
    }
}

void CMainFace::HighlightTab(int page) {
    // Pages are numbered from 1, so page 1 lights button 0 and page 0 lights none.
    for (int i = 0; i < kTabCount; ++i) irr_[i].SetHighlight(i + 1 == page);
}

void CMainFace::HighlightProfile(int slot) {
    HighlightProfiles([slot](int i) { return i == slot; });
}

void CMainFace::HighlightProfiles(const std::function<bool(int)>& selected) {
    for (int i = 0; i < kProfileButtonCount; ++i) irr_[kTabCount + i].SetHighlight(selected(i));
}

void CMainFace::EnableProfilesAndOk(bool enabled) {
    for (int i = kTabCount; i < kIrrButtonCount; ++i) EnableWindow(irr_[i].Hwnd(), enabled);
}

void CMainFace::AllowMinimise() {
    SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MINIMIZEBOX);
}

void CMainFace::ReloadBackground() {
    if (!normal_) normal_ = LoadSkinImage(skins_ / L"Main_Normal.bmp");
}

} // namespace n640::win
