/*
 * Keeps the hint shown in kHintRect. A mouse move clears it and posts ShowHint with each hint id
 * found at the point; Show then looks up that id's text in the current language and invalidates
 * the rect so that Paint draws it.
 */
#include "app/win/HintLine.h"

#include "app/MainWindowModel.h"
#include "i18n/LanguageTable.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace n640::win {

void CHintLine::Create(HWND window) {
    window_ = window;
    font_.Reset(SkinFont(14, 300));
}

void CHintLine::OnMouseMove(LPARAM lParam) {
    if (!text_.empty()) {
        text_.clear();
        RECT r = ToRect(kHintRect);
        InvalidateRect(window_, &r, FALSE);
    }
    const Point p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    for (int id : HoverHintIds(p)) PostMessageW(window_, msg::ShowHint, 0, id);
}

void CHintLine::Show(LPARAM id) {
    text_ = LangText(HintKey(static_cast<int>(id)));
    RECT r = ToRect(kHintRect);
    InvalidateRect(window_, &r, FALSE);
}

void CHintLine::Paint(HDC dc) const {
    if (text_.empty()) return;
    HGDIOBJ old = SelectObject(dc, font_.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(190, 190, 190));
    RECT r = ToRect(kHintRect);
    // Wraps at word boundaries inside the rect and ends with an ellipsis when the text runs past
    // it.
    DrawTextW(dc, W(text_), -1, &r, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOCLIP);
    SelectObject(dc, old);
}

} // namespace n640::win
