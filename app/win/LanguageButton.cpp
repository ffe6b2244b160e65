/*
 * Owns the language button, the flag beside it and the language menu. A click opens the menu
 * unless the toggle refuses it. The menu's switch message goes to SwitchLanguage, which writes the
 * chosen index through a small adapter to the profile store and reports whether to close the menu,
 * change the flag and redraw the window.
 */
#include "app/win/LanguageButton.h"

#include "app/MainWindowModel.h"
#include "app/win/Services.h"
#include "app/win/StartupTrace.h"
#include "config/ProfileStore.h"
#include "i18n/LanguageTable.h"
#include "platform/Text.h"
#include "platform/win/GuiResources.h"

namespace n640::win {
namespace {

constexpr int kLanguageId = 1003;
constexpr int kFlagId = 1010;

// Gives SwitchLanguage the store's write of the language index, with the unsigned index cast to
// the store's signed type.
class CLanguageIndexStore final : public ILanguageIndexStore {
public:
    explicit CLanguageIndexStore(CProfileStore& store) : store_(store) {}
    bool WriteLanguageIndex(uint32_t index) override { return store_.WriteLanguageIndex(static_cast<int32_t>(index)); }

private:
    CProfileStore& store_;
};

} // namespace

void CLanguageButton::CreateButton(HWND parent, const SkinSheets& sheets) {
    parent_ = parent;
    button_.Create(parent, BitmapBtnArgs{.id = kLanguageId, .rect = kLanguageRect, .onClick = [this] { OpenMenu(); }});
    button_.SetSkin(kLanguageRect, sheets);
}

void CLanguageButton::CreateFlag(HWND parent) {
    parent_ = parent;
    flag_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, kFlagRect.left, kFlagRect.top,
                            kFlagRect.Width(), kFlagRect.Height(), parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFlagId)), GetModuleHandleW(nullptr), nullptr);
}

void CLanguageButton::ShowFlag(uint32_t picture) {
    // Zero means there is no picture, so the flag keeps its current bitmap.
    if (!flag_ || picture == 0) return;
    SendMessageW(flag_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(SharedResourceBitmap(static_cast<int>(picture))));
}

void CLanguageButton::Watch(const MSG& msg) {
    // msg.time here and GetTickCount in OnSwitch count the same milliseconds, so the toggle can
    // compare a press with the later menu close.
    if (msg.message == WM_LBUTTONDOWN) toggle_.Press(static_cast<uint32_t>(msg.time));
    if (msg.message == WM_LBUTTONUP) toggle_.Release();
}

void CLanguageButton::OpenMenu() {
    // The toggle refuses a click whose press has just closed the menu, and a menu that is already
    // open is not opened again.
    if (!toggle_.OpenOnClick() || menu_.IsOpen()) return;
    RECT r;
    GetWindowRect(button_.Hwnd(), &r);
    menu_.Open(parent_, r);
}

void CLanguageButton::OnSwitch(WPARAM wParam, LPARAM lParam, const std::function<void()>& followLanguage) {
    CLanguageIndexStore indexStore(services_.Store());
    const SwitchOutcome out = SwitchLanguage(services_.Language(), PathText(services_.InstallDir()), wParam, lParam,
                                             menu_.IsOpen(), indexStore);
    if (out.closeMenu) menu_.Close();
    if (wParam == 0 && lParam == 0) {
        // The menu closed: perhaps by a press on the language button, still waiting in the queue.
        POINT at;
        RECT button;
        // The pointer counts as being on the button only if both the cursor position and the
        // button's rectangle could be read; a failed call counts as off the button.
        const bool onButton = GetCursorPos(&at) && GetWindowRect(button_.Hwnd(), &button) && PtInRect(&button, at);
        toggle_.MenuClosed(onButton, static_cast<uint32_t>(GetTickCount()));
    }
    // When the switch was not handled, the flag, texts and redraw are all skipped.
    if (!out.handled) return;
    if (out.flagPicture) ShowFlag(out.flagPicture);
    followLanguage();
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    StartupMark("language switch");
}

} // namespace n640::win
