/*
 * Implements one registered window class whose procedure hands each message to the C++ object
 * stored in the window's user data. Before that, it offers a parent's notification to the control
 * that sent it, found through a window property. Create passes the object to CreateWindowExW,
 * WM_NCCREATE binds the handle to the object, and WM_NCDESTROY unbinds them and ends any modal
 * loop running on the window. RunModal disables the owner through the shared CModalOwners count,
 * offers each message up the parent chain through PreTranslate, and stops once EndModal sets the
 * ended flag. Tooltips given a language key sit in a static list so that ReapplyTexts can set
 * their text again.
 */
#include "ui/controls/win/Window.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "i18n/LanguageTable.h"
#include "platform/Poster.h"
#include "ui/controls/ModalOwners.h"

namespace n640::win {
namespace {

constexpr wchar_t kClassName[] = L"N640Window";
// Property under which a control keeps its CReflectTarget pointer; TargetOf, DescendantWithId and
// DetachReflection all read this same name.
constexpr wchar_t kReflectProp[] = L"N640.Reflect";

CReflectTarget* TargetOf(HWND control) {
    if (!control) return nullptr;
    return static_cast<CReflectTarget*>(GetPropW(control, kReflectProp));
}

// The descendant of parent with a control id (a wrapped list sits inside its scroll frame).
HWND DescendantWithId(HWND parent, int id) {
    // A direct child is found without enumerating; EnumChildWindows is needed only for controls
    // nested deeper.
    if (HWND direct = GetDlgItem(parent, id)) return direct;
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            // Only a window carrying the reflect property matches, so a nested child with the same
            // id but no wrapper is skipped; returning FALSE stops the enumeration at the first
            // match.
            if (GetDlgCtrlID(child) != s->id || !GetPropW(child, kReflectProp)) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window a parent's notification is about; null when it names none.
HWND SenderOf(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case msg::PadButton:
        return reinterpret_cast<HWND>(lParam);
    case msg::SliderPosition:  // lParam: the slider's control id
        return GetDlgItem(parent, static_cast<int>(lParam));
    case msg::ListSelChanged:  // wParam: the list's control id
    case msg::ListNameEdited:
        return DescendantWithId(parent, static_cast<int>(wParam));
    case WM_NOTIFY:
        // The sender is taken from the NMHDR header, which every WM_NOTIFY carries.
        return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Owner-drawn menu items have no control window, so they yield null and reach the parent's
        // OnMessage instead.
        return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        const auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT holds no window handle, so the control is looked up from the id in
        // wParam.
        return mis && mis->CtlType != ODT_MENU ? GetDlgItem(parent, static_cast<int>(wParam)) : nullptr;
    }
    default:
        return nullptr;
    }
}

// The list is a function-local static, so it is constructed on first use, before any tooltip can
// register in it.
std::vector<CTooltip*>& KeyedTooltips() {
    static std::vector<CTooltip*> tips;
    return tips;
}

LRESULT CALLBACK ProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterOnce() {
    // The flag is set only on success, so a failed registration is tried again on the next Create.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ProcThunk;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    registered = RegisterClassExW(&wc) != 0;
}

} // namespace

// Detaching here keeps a control from holding a property that points at a destroyed object.
CReflectTarget::~CReflectTarget() { DetachReflection(); }

bool CReflectTarget::OnReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void CReflectTarget::AttachReflection(HWND control) {
    DetachReflection();
    // Any earlier tie is dropped first, so an object is tied to at most one control; reflected_ is
    // set only when SetPropW succeeds.
    if (control && SetPropW(control, kReflectProp, this)) reflected_ = control;
}

void CReflectTarget::DetachReflection() {
    // The property is removed only while it still names this object, so a newer target attached to
    // the same control stays in place.
    if (reflected_ && IsWindow(reflected_) && GetPropW(reflected_, kReflectProp) == this) {
        RemovePropW(reflected_, kReflectProp);
    }
    reflected_ = nullptr;
}

bool ReflectToSender(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND sender = SenderOf(parent, message, wParam, lParam);
    // A window is its own reflection target (see Dispatch), so excluding the parent itself keeps
    // its own messages from being handed back to it.
    if (!sender || sender == parent || !IsChild(parent, sender)) return false;
    CReflectTarget* target = TargetOf(sender);
    return target && target->OnReflected(message, wParam, lParam, result);
}

CWindow::~CWindow() { Destroy(); }

bool CWindow::Create(DWORD exStyle, const wchar_t* title, DWORD style, int x, int y, int w, int h,
                     HWND parent, int id) {
    RegisterOnce();
    // For a child window, the menu argument of CreateWindowExW carries the control id; a top-level
    // window takes a real menu there, so null is passed.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
    // Passing this as the create parameter lets Dispatch bind the object during WM_NCCREATE, so
    // hwnd_ is already set when CreateWindowExW returns.
    HWND hwnd = CreateWindowExW(exStyle, kClassName, title, style, x, y, w, h, parent, menu,
                                GetModuleHandleW(nullptr), this);
    return hwnd != nullptr;
}

void CWindow::Destroy() {
    if (hwnd_) {
        // DestroyWindow sends WM_NCDESTROY, which clears hwnd_ through Dispatch; the local copy
        // keeps the call independent of that.
        HWND h = hwnd_;
        DestroyWindow(h);
        hwnd_ = nullptr;
    }
}

CWindow* CWindow::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    wchar_t cls[32];
    // Other window classes may use GWLP_USERDATA for something else, so the slot is trusted only
    // after the class name matches.
    if (!GetClassNameW(hwnd, cls, 32) || lstrcmpW(cls, kClassName) != 0) return nullptr;
    return reinterpret_cast<CWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

namespace {
LRESULT CALLBACK ProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CWindow::Dispatch(hwnd, message, wParam, lParam);
}
} // namespace

LRESULT CWindow::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before this binding, or after WM_NCDESTROY clears it, find no object
    // and get default handling.
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* created = static_cast<CWindow*>(cs->lpCreateParams);
        if (created) {
            created->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            // Binding the window as its own reflection target lets a parent CWindow hand
            // notifications about this window back to its OnReflected.
            created->AttachReflection(hwnd);
        }
    }
    auto* self = reinterpret_cast<CWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Reflection is tried first; a message the control handles never reaches this window's own
    // OnMessage.
    if (LRESULT reflected = 0; ReflectToSender(hwnd, message, wParam, lParam, reflected)) return reflected;
    // Order matters: the property is removed, OnMessage runs while the object is still bound, and
    // then user data is cleared so later messages get default handling; setting modalEnded_ makes
    // a running RunModal loop exit.
    if (message == WM_NCDESTROY) {
        self->DetachReflection();
        LRESULT r = self->OnMessage(message, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        if (self->modalRunning_) self->modalEnded_ = true;
        return r;
    }
    if (message == WM_TIMER) {
        // CShownTimers decides from the current visibility; on Stop only the system timer is
        // killed, and this last tick still reaches OnMessage below.
        if (self->shownTimers_.Ticked(wParam, IsWindowVisible(hwnd) != FALSE) == CShownTimers::Tick::Stop)
            KillTimer(hwnd, wParam);
    } else if (message == WM_PAINT) {
        // A window that paints is visible, so the timers stopped while it was hidden are started
        // again here.
        self->ResumeShownTimers();
    }
    return self->OnMessage(message, wParam, lParam);
}

void CWindow::SetShownTimer(UINT_PTR id, UINT periodMs) {
    if (!hwnd_) return;
    // SetTimer with an id already in use only replaces its period, so calling this again changes
    // the rate.
    shownTimers_.Want(id, periodMs);
    SetTimer(hwnd_, id, periodMs, nullptr);
}

void CWindow::KillShownTimer(UINT_PTR id) {
    // KillTimer is called only when Drop reports that the id was registered as a shown timer.
    if (shownTimers_.Drop(id) && hwnd_) KillTimer(hwnd_, id);
}

void CWindow::ResumeShownTimers() {
    if (!hwnd_) return;
    for (const CShownTimers::Timer& t : shownTimers_.Painted()) SetTimer(hwnd_, t.id, t.periodMs, nullptr);
}

LRESULT CWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(message, wParam, lParam);
}

LRESULT CWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

bool CWindow::PreTranslate(MSG&) { return false; }

bool PreTranslateChain(MSG& msg) {
    // The walk climbs only through child windows and stops at the first top-level or popup window,
    // so a dialog's messages never reach its owner; windows of other classes are skipped, but the
    // walk goes on through them.
    for (HWND h = msg.hwnd; h; h = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
        if (CWindow* w = CWindow::FromHandle(h)) {
            if (w->PreTranslate(msg)) return true;
        }
    }
    return false;
}

INT_PTR CWindow::RunModal(HWND owner, bool show) {
    // Loops over the same owner nest (a box over the window while the progress dialog runs): the
    // owner is enabled again when the last of them ends.
    modalOwner_ = owner;
    hideOnEnd_ = owner != nullptr;
    // CModalOwners is told whether the owner is enabled now, and it decides whether this loop is
    // the one that disables it.
    if (owner && CModalOwners::Instance().Open(owner, IsWindowEnabled(owner) != FALSE)) EnableWindow(owner, FALSE);
    if (show && hwnd_) {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
    }
    modalRunning_ = true;
    modalEnded_ = false;
    modalResult_ = 0;
    MSG msg;
    // The loop also stops when the window is destroyed, because WM_NCDESTROY clears hwnd_.
    while (!modalEnded_ && hwnd_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is posted again with its exit code, so the outer message loop sees it and
            // ends as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // GetMessageW returns -1 on failure, and the loop ends instead of spinning.
        if (got < 0) break;
        if (!PreTranslateChain(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    modalRunning_ = false;
    // If EndModal already released the owner, modalOwner_ and hideOnEnd_ are cleared, so this
    // second call does nothing.
    ReleaseOwner();
    return modalResult_;
}

void CWindow::ReleaseOwner() {
    // Re-enable the owner before hiding so that activation goes back to it.
    if (modalOwner_) {
        // Close reports when no other modal loop still holds this owner; only then is it enabled
        // again.
        if (CModalOwners::Instance().Close(modalOwner_)) EnableWindow(modalOwner_, TRUE);
        modalOwner_ = nullptr;
    }
    if (hideOnEnd_ && hwnd_) ShowWindow(hwnd_, SW_HIDE);
    hideOnEnd_ = false;
}

void CWindow::EndModal(INT_PTR result) {
    modalResult_ = result;
    modalEnded_ = true;
    // An ended box leaves the screen at once, even while a nested loop (a message box opened
    // from inside it) keeps its own loop from returning yet.
    ReleaseOwner();
    // GetMessageW blocks until a message arrives, so the empty message makes it return and recheck
    // modalEnded_.
    if (hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);  // wake the loop
}

HFONT SkinFont(int height, int weight, const wchar_t* face) {
    // A negative height asks GDI for a character height of that many pixels instead of a cell
    // height.
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

Rect WorkAreaOf(HWND window) {
    // A window on no monitor counts as on the nearest; no window at all, as on the primary one.
    const HMONITOR monitor = MonitorFromWindow(window, window ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }
    RECT area{};
    // This is the fallback when no monitor information can be read: the system's primary work
    // area.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left, area.top, area.right, area.bottom};
}

CTooltip::~CTooltip() {
    auto& tips = KeyedTooltips();
    // Leaving the list first means ReapplyTexts can never reach a destroyed tooltip.
    tips.erase(std::remove(tips.begin(), tips.end(), this), tips.end());
    // The tip window is destroyed only if the handle still names this object's tooltip.
    if (OwnTip()) DestroyWindow(tip_);
}

bool CTooltip::OwnTip() const {
    // The tooltip window goes with its owner; by then the handle may name another window.
    if (!tip_ || !IsWindow(tip_) || GetWindow(tip_, GW_OWNER) != owner_) return false;
    wchar_t cls[32];
    // Checking the class confirms that the handle, which may have been reused, still names a
    // tooltip.
    return GetClassNameW(tip_, cls, 32) && lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0;
}

void CTooltip::SetKey(HWND tool, std::string_view key) {
    auto& tips = KeyedTooltips();
    // The tooltip is added when its key goes from empty to set and removed when it goes back to
    // empty, so a change from one key to another never duplicates the entry.
    if (key_.empty() && !key.empty()) tips.push_back(this);
    if (!key_.empty() && key.empty()) tips.erase(std::remove(tips.begin(), tips.end(), this), tips.end());
    key_ = std::string(key);
    // An empty key stops the reapplying but leaves the current text in place.
    if (!key_.empty()) Set(tool, LangText(key_), true);
}

void ReapplyTexts() {
    // A copy: setting a text never registers or drops a tooltip, but stay safe if it did.
    const std::vector<CTooltip*> tips = KeyedTooltips();
    for (CTooltip* tip : tips) {
        // Tooltips whose tool window is gone are skipped, because Set would create a tip window
        // for a dead handle.
        if (tip->tool_ && IsWindow(tip->tool_)) tip->Set(tip->tool_, LangText(tip->key_), true);
    }
}

void CTooltip::Set(HWND tool, const std::u16string& text, bool active) {
    if (tip_ && !OwnTip()) tip_ = nullptr;  // destroyed with its owner window
    // The tool is registered under its own handle as id, so switching tools means building a new
    // tip window.
    if (tip_ && tool != tool_) {
        DestroyWindow(tip_);
        tip_ = nullptr;
    }
    tool_ = tool;
    text_ = text;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes the whole tool window the hot area; TTF_SUBCLASS lets the tooltip see the
    // tool's mouse messages, so nothing has to relay them.
    ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    ti.hwnd = tool;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    // lpszText points into the member text_, not into the caller's string.
    ti.lpszText = const_cast<wchar_t*>(W(text_));
    if (!tip_) {
        // The tip is owned by the tool's top-level window, so it is destroyed with that window;
        // OwnTip relies on this owner.
        owner_ = GetAncestor(tool, GA_ROOT);
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        // If creation fails, tip_ stays null and the next Set tries again.
        if (!tip_) return;
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else {
        SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    SendMessageW(tip_, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

} // namespace n640::win
