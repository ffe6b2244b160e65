#include "app/win/MainWindow.h"

#include <dbt.h>
#include <shellapi.h>

#include <functional>
#include <vector>

#include "app/ProfileMenuModel.h"
#include "app/win/StartupTrace.h"
#include "config/ProfileStore.h"
#include "config/Seeding.h"
#include "device/ApplyWorker.h"
#include "device/USBDriver.h"
#include "functions/HookState.h"
#include "functions/win/Hooks.h"
#include "functions/win/SoftwareFunctions.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/Poster.h"
#include "platform/Text.h"
#include "platform/win/GuiResources.h"
#include "ui/controls/Placement.h"
#include "ui/controls/win/DlgProgress.h"
#include "ui/controls/win/LanguageMenu.h"
#include "ui/controls/win/MenuExLibrary.h"
#include "ui/controls/win/OpenFileDialog.h"
#include "ui/controls/win/XPMenu.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kUpdaterTimer = 4;
constexpr UINT_PTR kArrivalTimer = 5;
constexpr UINT_PTR kSwitchTimer = 6;
constexpr UINT kTrayFollowCommand = 0x6002;
constexpr UINT kUpdaterDelayMs = 3000;
constexpr int kMinimiseId = 1001;
constexpr int kHideId = 1002;
constexpr int kLanguageId = 1003;
constexpr int kFlagId = 1010;
constexpr int kIrrFirstId = 1100;

// GUID_DEVINTERFACE_USB_DEVICE
constexpr GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

class CLanguageIndexStore final : public ILanguageIndexStore {
public:
    explicit CLanguageIndexStore(CProfileStore& store) : store_(store) {}
    bool WriteLanguageIndex(uint32_t index) override { return store_.WriteLanguageIndex(static_cast<int32_t>(index)); }

private:
    CProfileStore& store_;
};

Point ClientPoint(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// Collects the thread's top-level windows with their owners.
BOOL CALLBACK ListOwned(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<OwnedWindow>*>(list)->push_back({window, GetWindow(window, GW_OWNER)});
    return TRUE;
}

} // namespace

CMainWindow::CMainWindow(CServices& services) : services_(services) {}

CMainWindow::~CMainWindow() {
    ShutDown();
    if (iconBig_) DestroyIcon(iconBig_);
    if (iconSmall_) DestroyIcon(iconSmall_);
}

void CMainWindow::Run() {
    if (!Create(0, L"", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 960, 640, nullptr)) return;
    services_.AttachMainWindow(Hwnd());
    StartupMark("window created");
    // Outcomes that close the window have posted WM_CLOSE: the loop runs it without showing.
    Initialise();
    DropDecodedAhead();
    RunModal(nullptr, false);
    Destroy();
    services_.AttachMainWindow(nullptr);
}

bool CMainWindow::Initialise() {
    // 1. Icons.
    iconBig_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    iconSmall_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_));
    SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_));

    // 2. First-run seeding.
    SeedDataDir(services_.Files(), services_.InstallDir(), services_.DataDir());
    StartupMark("icons, seeding");

    // 3. First language.
    CIniReader ini;
    const StartLanguage start = ChooseStartLanguage(services_.Language(), PathText(services_.InstallDir()), ini);
    StartupMark("first language");

    // The built-in pictures the window's buttons and the first page's buttons cut their looks
    // from are decoded on a worker meanwhile; what nobody took is let go after the search.
    const IrrBitmapIds irrLooks = IrrBitmapsFor(UiChinese());
    const std::array<int, 4> inputLooks = CDlgMainSet::InputLooks(UiChinese());
    const int firstPictures[] = {irrLooks.normal, irrLooks.pressed,  irrLooks.hover,
                                 inputLooks[0],   inputLooks[1],     inputLooks[2]};
    DecodeAhead(firstPictures);

    // 4. Title (a second copy finds the window by it).
    SetWindowTextW(Hwnd(), W(std::u16string(kMainWindowTitle)));

    // 5. Macro library.
    services_.Macros().LoadMacroLibrary();
    StartupMark("macro library");
    // 6. Skin and the window's own controls.
    CreateControls();
    StartupMark("skin and controls");
    // 7. Pages.
    CreatePages();
    StartupMark("pages");
    // 8. Tray icon.
    AddTrayIcon();
    StartupMark("tray icon");
    // 9. Profile slots and the active profile.
    CProfileStore& store = services_.Store();
    store.LoadSlots();
    for (int i = 0; i < kProfileButtonCount; ++i) irr_[kTabCount + i].SetHighlight(store.IsSlotSelected(i));
    // The rules of the program in front: the watch starts with the hooks (also when the mouse
    // arrives later).
    LoadAppRules();
    StartupMark("profiles");
    // 10. Device notices.
    RegisterDeviceNotices();
    // 11. The macro page's list at start. 12. MacroAssignments came with LoadSlots.
    macro_.FillList(kStartMacroCategory);
    StartupMark("device notices, macro list");
    // 13. Flag picture.
    SetFlag(start.flagPicture);
    MoveWindow(flag_, kFlagRect.left, kFlagRect.top, kFlagRect.Width(), kFlagRect.Height(), TRUE);
    // 14. The chosen language, switched once the loop runs.
    PostMessageW(Hwnd(), msg::SwitchLanguage, kStartupSwitch, store.ReadLanguageIndex());
    StartupMark("flag, language index");

    // 15. The HID link.
    linkCreated_ = services_.Link().Create();
    StartupMark("HID link");
    if (!linkCreated_) {
        // Without the HID library the window runs without a mouse.
        ShowWindow(Hwnd(), SW_SHOW);
        return true;
    }
    // 16. The device search.
    return SearchDevice();
}

void CMainWindow::CreateControls() {
    const std::filesystem::path skins = services_.InstallDir() / L"skins";
    normal_ = LoadSkinImage(skins / L"Main_Normal.bmp");
    // The over and down sheets serve only to cut the own buttons' looks.
    const SkinImage over = LoadSkinImage(skins / L"Main_Over.bmp");
    const SkinImage down = LoadSkinImage(skins / L"Main_Down.bmp");
    const int w = normal_ ? normal_.width : 960;
    const int h = normal_ ? normal_.height : 640;
    // Centred on its monitor's work area and kept inside it, caption buttons always reachable.
    const Point at = CentredIn(WorkAreaOf(Hwnd()), w, h);
    SetWindowPos(Hwnd(), nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    hintFont_.Reset(SkinFont(14, 300));

    const SkinSheets sheets{.normal = normal_.bitmap.Get(), .hover = over.bitmap.Get(),
                            .pressed = down.bitmap.Get(), .disabled = normal_.bitmap.Get()};
    auto own = [&](CGDIBitmapBtn& b, const Rect& r, int id, std::function<void()> onClick) {
        b.Create(Hwnd(), BitmapBtnArgs{.id = id, .rect = r, .onClick = std::move(onClick)});
        b.SetSkin(r, sheets);
    };
    own(minimise_, kMinimiseRect, kMinimiseId, [this] { Minimise(); });
    own(hide_, kHideRect, kHideId, [this] { Hide(); });
    own(language_, kLanguageRect, kLanguageId, [this] { OpenLanguageMenu(); });

    const auto& shapes = MainIrrShapes();
    for (int i = 0; i < kIrrButtonCount; ++i) {
        irr_[i].Create(Hwnd(), IrrButtonArgs{.id = kIrrFirstId + i,
                                             .shape = shapes[i],
                                             .latched = i < kTabCount + kProfileButtonCount,
                                             .tooltipKey = IrrTooltipKey(i),
                                             .onClick = [this, i] { OnIrrButton(i); },
                                             .onRightClick = i >= kTabCount && i < kTabCount + kProfileButtonCount
                                                                 ? std::function<void(POINT)>([this, i](POINT at) {
                                                                       OpenProfileMenu(i - kTabCount + 1, at);
                                                                   })
                                                                 : nullptr});
    }
    ApplyLanguageLooks();

    flag_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, kFlagRect.left, kFlagRect.top,
                            kFlagRect.Width(), kFlagRect.Height(), Hwnd(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFlagId)), GetModuleHandleW(nullptr), nullptr);
}

void CMainWindow::ApplyLanguageLooks() {
    const IrrBitmapIds ids = IrrBitmapsFor(UiChinese());
    CResourcePictures pictures;  // the window-sized pictures go once the buttons have their parts
    for (CIrrButton& b : irr_) b.SetBitmaps(pictures, ids.normal, ids.pressed, ids.hover, ids.disabled);
    const Rect& c = kProfilesCaptionRect;
    profilesCaption_.Reset(CutBitmap(pictures.Get(ids.normal), c.left, c.top, c.right, c.bottom));
}

void CMainWindow::SetFlag(uint32_t picture) {
    if (!flag_ || picture == 0) return;
    SendMessageW(flag_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(SharedResourceBitmap(static_cast<int>(picture))));
}

void CMainWindow::CreatePages() {
    CProfileStore* store = &services_.Store();
    const std::filesystem::path& installDir = services_.InstallDir();
    mainSet_.CreatePage({.parent = Hwnd(), .rect = kPageRect, .installDir = installDir, .profile = &store->Profile(),
                         .assignments = &store->Assignments(), .macros = &services_.Macros(),
                         .notifier = &services_.Notifier(), .hintTarget = Hwnd()});
    StartupMark("page: main settings");
    lighting_.CreatePage({.parent = Hwnd(), .rect = kPageRect, .installDir = installDir, .store = store});
    StartupMark("page: lighting");
    macro_.CreatePage({.parent = Hwnd(), .rect = kPageRect, .installDir = installDir, .library = &services_.Macros(),
                       .notifier = &services_.Notifier(), .clock = &services_.Clock(), .poster = &services_.Poster(),
                       .isMacroInUse = [store](uint32_t id) {
                           return IsMacroInUse(id, store->Slots(), store->Profile(), store->Assignments());
                       }});
    StartupMark("page: macros");
    stats_.CreatePage({.parent = Hwnd(), .rect = kPageRect, .installDir = installDir, .dataDir = services_.DataDir(),
                       .hintTarget = Hwnd(), .files = &services_.Files(), .notifier = &services_.Notifier(),
                       .poster = &services_.Poster(), .lookup = services_.Lookup(),
                       .listenForMotion = [](IPointerMotionListener* l) { CHookState::Instance().SetMotionListener(l); }});
    StartupMark("page: statistics");
    support_.CreatePage({.parent = Hwnd(), .rect = kPageRect, .installDir = installDir, .store = store,
                         .notifier = &services_.Notifier(), .poster = &services_.Poster(), .files = &services_.Files(),
                         .lookup = services_.Lookup(), .updateCheckEvent = &services_.UpdateCheckEvent()});
    StartupMark("page: support");
    SwitchPage(1);
}

void CMainWindow::AddTrayIcon() {
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // Run elevated, the window still hears the shell's restart and the tray icon's messages (the
    // shell and a second copy run without elevation; the system drops their messages otherwise).
    ChangeWindowMessageFilterEx(Hwnd(), taskbarCreated_, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(Hwnd(), msg::TrayEvent, MSGFLT_ALLOW, nullptr);
    tray_.cbSize = sizeof tray_;
    tray_.hWnd = Hwnd();
    tray_.uID = 0;
    tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    tray_.uCallbackMessage = msg::TrayEvent;
    tray_.hIcon = iconSmall_;
    lstrcpynW(tray_.szTip, W(std::u16string(kMainWindowTitle)), ARRAYSIZE(tray_.szTip));
    lstrcpynW(tray_.szInfoTitle, L"Running", ARRAYSIZE(tray_.szInfoTitle));
    lstrcpynW(tray_.szInfo, W(std::u16string(kMainWindowTitle)), ARRAYSIZE(tray_.szInfo));
    tray_.dwInfoFlags = NIIF_INFO;
    tray_.uTimeout = 5000;
    // When the notification area does not exist yet (started before the shell), the icon is added
    // on its "TaskbarCreated" broadcast.
    trayAdded_ = Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE;
}

void CMainWindow::OnTaskbarCreated() {
    // The shell (re)started: its notification area has no icon of ours any more. The balloon was
    // shown once already.
    if (closing_) return;
    NOTIFYICONDATAW again = tray_;
    again.uFlags &= ~static_cast<UINT>(NIF_INFO);
    trayAdded_ = Shell_NotifyIconW(NIM_ADD, &again) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &again) != FALSE;
}

void CMainWindow::RegisterDeviceNotices() {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kUsbDeviceInterface;
    deviceNotify_ = RegisterDeviceNotificationW(Hwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void CMainWindow::PostClose() {
    closing_ = true;
    PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

bool CMainWindow::SearchDevice() {
    SearchPorts ports{[&] { return services_.Loader().LoaderPresent(); }, [&] { return services_.Link().Open(); }};
    // The designed pauses are measured for the start-up trace.
    CPauseMeter pauses(services_.Clock());
    const SearchOutcome outcome = SearchAtStart(ports, pauses);
    StartupMark("search pauses", pauses.PausedMs());
    StartupMark("device search");
    DropDecodedAhead();
    if (outcome == SearchOutcome::LoaderMode) {
        ShellExecuteW(nullptr, L"open", FirmwareToolPath(services_.InstallDir()).c_str(),
                      W(FirmwareToolArgument(UiChinese())), nullptr, SW_SHOWNORMAL);
        PostClose();
        return true;
    }
    mainSet_.Refresh();
    lighting_.Refresh();
    if (outcome == SearchOutcome::Missing) {
        // The program waits in the tray for the mouse to arrive (a dock may enumerate late).
        Perform(presence_.StartMissing());
        return true;
    }
    presence_.StartFound();
    services_.SetMouseConnected(true);
    services_.StartApplyWorker();
    // The update check's worker belongs to the support page; its event exists already.
    ReadFirmwareVersion();
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    BringWindowToTop(Hwnd());
    // The designed pauses up to here: the search's and the link's fixed waits (the firmware
    // version's answer).
    StartupMark("pauses", pauses.PausedMs() + services_.LinkPausedMs());
    StartupMark("shown");
    services_.Hooks().Install(Hwnd());
    SetTimer(Hwnd(), kUpdaterTimer, kUpdaterDelayMs, nullptr);
    SetWindowLongW(Hwnd(), GWL_STYLE, GetWindowLongW(Hwnd(), GWL_STYLE) | WS_MINIMIZEBOX);
    StartupMark("hooks, timer");
    return true;
}

void CMainWindow::ReadFirmwareVersion() {
    const std::optional<int> version = services_.Link().GetFirmwareVersion();
    if (version && *version != 0) {
        support_.SetFirmwareVersion(Utf8ToUtf16(std::to_string(*version)));
    } else {
        support_.SetFirmwareVersion(u"");
    }
}

bool CMainWindow::PreTranslate(MSG& msg) {
    if (msg.message == WM_LBUTTONDOWN) languageToggle_.Press(static_cast<uint32_t>(msg.time));
    if (msg.message == WM_LBUTTONUP) languageToggle_.Release();
    switch (FilterKey(msg.message, static_cast<unsigned>(msg.wParam), true)) {
    case KeyAction::Pass:
        return false;
    case KeyAction::Drop:
        return true;
    case KeyAction::Hide:
        Hide();
        return true;
    }
    return false;
}

LRESULT CMainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT painted = 0; PaintMessage(message, painted, [&](HDC dc) { Paint(dc); }))
        return painted;
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        OnTaskbarCreated();
        return 0;
    }
    // The memory benchmark asks how many GDI (wParam 0) or USER (1) objects the process holds.
    static const UINT guiCountQuery = RegisterWindowMessageW(kGuiResourceCountMessage);
    if (message == guiCountQuery && guiCountQuery != 0) return wParam == 0 ? CountGdiObjects() : CountUserObjects();
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(lParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return 0;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case WM_MEASUREITEM:
        if (CXPMenu::OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
        return Default(message, wParam, lParam);
    case WM_DRAWITEM:
        if (CXPMenu::OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return TRUE;
        return Default(message, wParam, lParam);
    case msg::SwitchLanguage:
        OnLanguageSwitch(wParam, lParam);
        return 0;
    case msg::TrayEvent:
        OnTray(lParam);
        return 0;
    case msg::ApplySucceeded:
        OnApplySucceeded();
        return 0;
    case msg::ApplyFailed:
        OnApplyFailed(lParam);
        return 0;
    case msg::HookMouseEvent:
        // A copy to the statistics page, then the input's software function.
        OnHookEvent(wParam, lParam, services_.Store().Profile(), stats_.Hwnd(), services_.Shell());
        return 0;
    case msg::ShowHint:
        OnHint(lParam);
        return 0;
    case msg::MenuItemChosen:
        OnProfileMenuChoice(lParam);
        return 0;
    case msg::ForegroundChanged:
        OnForegroundChanged(lParam);
        return 0;
    case msg::RestoreDefaults:
        OnRestoreDefaults();
        return 0;
    case WM_DEVICECHANGE:
        OnDeviceChange(wParam, lParam);
        return TRUE;
    case own_msg::DeviceNotice:
        OnDeviceNotice(wParam != 0);
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND)
            PostMessageW(Hwnd(), own_msg::Resumed, 0, 0);
        return TRUE;
    case own_msg::Resumed:
        OnResumed();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_SIZE:
        // Minimised from outside (the taskbar, the system's "show desktop").
        if (wParam == SIZE_MINIMIZED) OnWindowAway();
        return Default(message, wParam, lParam);
    case WM_QUERYENDSESSION:
        stats_.SaveStatistics();
        macro_.SaveMacros();
        // While an apply writes to the mouse the session's end is held (the system shows why).
        return services_.SessionEnd().MayEnd(services_.ApplyRunning()) ? TRUE : FALSE;
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return 0;
    case WM_CLOSE:
        // Whoever asks (the tray's "Exit", the system menu's or the taskbar's Close, a
        // start-up outcome), the program ends. Alt+F4 never gets here: the key filter hides instead.
        OnClose();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

void CMainWindow::Paint(HDC dc) {
    RECT client;
    GetClientRect(Hwnd(), &client);
    BlitBitmap(dc, 0, 0, normal_ ? normal_.width : client.right, normal_ ? normal_.height : client.bottom,
               normal_.bitmap.Get());
    if (profilesCaption_) {
        const Rect& c = kProfilesCaptionRect;
        BlitBitmap(dc, c.left, c.top, c.Width(), c.Height(), profilesCaption_.Get());
    }
    if (hint_.empty()) return;
    HGDIOBJ old = SelectObject(dc, hintFont_.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(190, 190, 190));
    RECT r = ToRect(kHintRect);
    DrawTextW(dc, W(hint_), -1, &r, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOCLIP);
    SelectObject(dc, old);
}

void CMainWindow::OnLeftButtonDown(LPARAM lParam) {
    // Dragging the background moves the window as its caption would; the press goes in screen
    // coordinates.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(Hwnd(), &pt);
    PostMessageW(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

void CMainWindow::OnMouseMove(LPARAM lParam) {
    if (!hint_.empty()) {
        hint_.clear();
        RECT r = ToRect(kHintRect);
        InvalidateRect(Hwnd(), &r, FALSE);
    }
    for (int id : HoverHintIds(ClientPoint(lParam))) PostMessageW(Hwnd(), msg::ShowHint, 0, id);
}

void CMainWindow::OnHint(LPARAM id) {
    hint_ = LangText(HintKey(static_cast<int>(id)));
    RECT r = ToRect(kHintRect);
    InvalidateRect(Hwnd(), &r, FALSE);
}

void CMainWindow::OnCommand(WPARAM wParam, LPARAM) {
    // The window's own buttons report to their callbacks; what is left are the tray menu's items.
    switch (LOWORD(wParam)) {
    case kTrayConfigCommand:
        ShowFromTray();
        return;
    case kTrayExitCommand:
        PostClose();
        return;
    case kTrayFollowCommand:
        ToggleFollowing();
        return;
    default:
        return;
    }
}

void CMainWindow::Minimise() {
    ShowWindow(Hwnd(), SW_MINIMIZE);
    OnWindowAway();
}

void CMainWindow::OnWindowAway() {
    // Nothing can be typed into a page the user cannot see: a recording stops and is stored as
    // when the page is left, and a capture ends, so no page goes on saying it records.
    macro_.CloseCategoryMenu();
    if (macro_.Recording()) macro_.EndRecording();
    macro_.SaveMacros();
    services_.Hooks().ResetCapture();
}

void CMainWindow::OpenLanguageMenu() {
    if (!languageToggle_.OpenOnClick() || languageMenu_.IsOpen()) return;
    RECT r;
    GetWindowRect(language_.Hwnd(), &r);
    languageMenu_.Open(Hwnd(), r);
}

void CMainWindow::OnIrrButton(int index) {
    if (index < kTabCount) {
        SwitchPage(index + 1);
    } else if (index < kTabCount + kProfileButtonCount) {
        SelectProfileButton(index - kTabCount);
    } else {
        OnOk();
    }
}

void CMainWindow::OnOk() {
    // The two entry checks, then the apply when none runs.
    macro_.CheckRepeatCount();
    if (ChecksScrollLines(services_.Store().Profile().settings.wheelLines)) mainSet_.CheckScrollLinesEntry();
    if (closing_) return;
    services_.RequestApply();
}

void CMainWindow::OnApplySucceeded() {
    const AppApplyEnd end = switcher_.OnApplyEnded(true, services_.Store().ActiveSlot() + 1);
    if (!closing_ && end.save) services_.Store().SaveActiveProfile();
    if (CApplyWorker* worker = services_.ApplyWorker()) worker->SetIdle();
    services_.FollowApply();
    services_.SaveSimulatedMouse();
    ShowSwitchTip(end);
    if (!closing_) Perform(presence_.OnApplyEnded());
    RunDueSwitch();
}

void CMainWindow::OnApplyFailed(LPARAM code) {
    // The progress dialog must not stay over the window after a failure.
    services_.Progress().Close();
    services_.SaveSimulatedMouse();
    const AppApplyEnd end = switcher_.OnApplyEnded(false, services_.Store().ActiveSlot() + 1);
    if (!closing_ && end.showFailure) services_.Notifier().ShowInfo(ApplyFailureMessage(static_cast<int>(code)));
    if (CApplyWorker* worker = services_.ApplyWorker()) worker->SetIdle();
    services_.FollowApply();
    irr_[kOkButton].Invalidate();
    ShowSwitchTip(end);
    if (!closing_) Perform(presence_.OnApplyEnded());
    RunDueSwitch();
}

void CMainWindow::LoadAppRules() {
    CAppProfiles rules;
    CAppProfiles::Load(services_.Files(), CAppProfiles::PathIn(services_.DataDir()), rules);
    // A target that waited under the old rules is dropped: the watch reports the window in front
    // again for the new ones.
    switcher_ = CAppSwitcher(std::move(rules));
    KillTimer(Hwnd(), kSwitchTimer);
    WatchForeground();
    if (switcher_.Follows()) services_.Hooks().ReportForegroundAgain();
}

void CMainWindow::WatchForeground() {
    // One watch on the hooks' thread serves both readers of the window in front: the profile
    // switch (only with a rule or a default, and not paused) and the elevated-front notice (until
    // it has been said, and only while the hooks are in, as the watch is).
    services_.Hooks().SetForegroundWatch(switcher_.Follows() || elevatedFront_.Watching());
}

void CMainWindow::OnForegroundChanged(LPARAM lParam) {
    std::unique_ptr<ForegroundNote> note(reinterpret_cast<ForegroundNote*>(lParam));
    if (closing_ || !note) return;
    OnForeground(note->process);
    switcher_.OnForeground(note->window, note->tickMs);
    RunDueSwitch();
}

void CMainWindow::RunDueSwitch() {
    CApplyWorker* worker = services_.ApplyWorker();
    if (closing_ || !worker || !services_.MouseConnected() || !services_.SessionEnd().MayStartApply()) return;
    const uint64_t now = services_.Clock().TickMs();
    AppSwitchHold hold;
    hold.applyRunning = !worker->Idle();
    hold.progressShown = services_.Progress().IsModalRunning();
    hold.openBoxes = services_.Boxes().OpenBoxes();
    const AppSwitchAction action = switcher_.Run(now, hold, services_.Store().ActiveSlot() + 1);
    if (action.kind == AppSwitchAction::WaitUntil) {
        SetTimer(Hwnd(), kSwitchTimer, action.atMs > now ? static_cast<UINT>(action.atMs - now) : USER_TIMER_MINIMUM,
                 nullptr);
        return;
    }
    if (action.kind != AppSwitchAction::Switch) return;
    // The slot becomes the active one and its profile goes to the mouse by the normal apply, with
    // no progress dialog and no focus taken: the program in front keeps it. Without the dialog the
    // run skips the progress pacing before its first report.
    if (!services_.Store().SelectProfile(action.slot - 1)) {
        ShowSwitchTip(switcher_.OnApplyEnded(false, services_.Store().ActiveSlot() + 1));
        return;
    }
    for (int i = 0; i < kProfileButtonCount; ++i) irr_[kTabCount + i].SetHighlight(i == action.slot - 1);
    mainSet_.Refresh();
    lighting_.Refresh();
    const bool started = worker->Request(ApplyPacing::Automatic);
    services_.FollowApply();
    if (!started) ShowSwitchTip(switcher_.OnApplyEnded(false, services_.Store().ActiveSlot() + 1));
}

void CMainWindow::ShowSwitchTip(const AppApplyEnd& end) {
    if (end.tip == AppApplyEnd::NoTip) return;
    const std::u16string profile = LangText(ProfileNameKey(end.slot));
    SetTrayTip(FormatSwitchTip(LangText(end.tip == AppApplyEnd::Switched ? kSwitchedTipKey : kSwitchFailedTipKey),
                               profile, end.program));
}

void CMainWindow::SetTrayTip(const std::u16string& text) {
    if (!trayAdded_) return;
    NOTIFYICONDATAW tip = tray_;
    tip.uFlags = NIF_TIP;
    lstrcpynW(tip.szTip, W(text), ARRAYSIZE(tip.szTip));
    lstrcpynW(tray_.szTip, W(text), ARRAYSIZE(tray_.szTip));
    Shell_NotifyIconW(NIM_MODIFY, &tip);
}

bool CMainWindow::EditAppRules(const std::function<bool(CAppProfiles&)>& change) {
    CAppProfiles rules;
    const std::filesystem::path file = CAppProfiles::PathIn(services_.DataDir());
    const CAppProfiles::LoadResult loaded = CAppProfiles::Load(services_.Files(), file, rules);
    // A file that was not read is never written over (its rules would be lost).
    if (loaded != CAppProfiles::LoadResult::Ok && loaded != CAppProfiles::LoadResult::Missing) {
        services_.Notifier().ShowInfo(FormatMessageText(text::kFailedToOpen, PathText(file)));
        return false;
    }
    if (!change(rules)) return false;
    if (rules.Save(services_.Files(), file) != Failure::None) {
        services_.Notifier().ShowInfo(FormatMessageText(LangText(kRulesSaveFailedKey), PathText(file)));
        return false;
    }
    LoadAppRules();
    return true;
}

void CMainWindow::ToggleFollowing() {
    const bool on = !switcher_.Rules().Following();
    EditAppRules([on](CAppProfiles& rules) {
        rules.SetFollowing(on);
        return true;
    });
}

void CMainWindow::OpenProfileMenu(int slot, POINT at) {
    if (closing_) return;
    CAppProfiles rules;
    CAppProfiles::Load(services_.Files(), CAppProfiles::PathIn(services_.DataDir()), rules);
    profileMenu_.emplace(rules, slot, [](std::string_view key) { return LangText(key); });
    std::vector<MenuExItem> records;
    for (const CProfileMenuModel::Item& item : profileMenu_->Items()) records.push_back(MakeMenuExItem(item.id, item.text));
    OpenMenuEx(Hwnd(), at, services_.InstallDir(), records.data(), static_cast<int>(records.size()));
}

void CMainWindow::OnProfileMenuChoice(LPARAM id) {
    if (closing_ || !profileMenu_) return;
    const CProfileMenuModel menu = *profileMenu_;
    profileMenu_.reset();
    EditAppRules([&](CAppProfiles& rules) {
        switch (menu.Choose(static_cast<uint32_t>(id), rules)) {
        case CProfileMenuModel::Outcome::None: return false;
        case CProfileMenuModel::Outcome::Changed: return true;
        case CProfileMenuModel::Outcome::AskProgram: break;
        }
        std::u16string filter = LangText(kProgramsFilterKey);
        filter += u" (*.exe)";
        filter.push_back(u'\0');
        filter += u"*.exe";
        filter.push_back(u'\0');
        OpenFileRequest request;
        request.owner = Hwnd();
        request.filter = std::move(filter);
        request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        const std::optional<std::u16string> file = ChooseFileToOpen(request);
        return file && menu.LinkProgram(rules, *file);
    });
}

void CMainWindow::OnRestoreDefaults() {
    if (closing_) return;
    services_.Store().RestoreDefaults();
    mainSet_.Refresh();
    lighting_.Refresh();
    services_.RequestApply();
}

void CMainWindow::SwitchPage(int page) {
    const PageSwitch plan = PlanPageSwitch(page);
    if (plan.leaveMacroPage) {
        macro_.CloseCategoryMenu();
        if (macro_.Recording()) macro_.EndRecording();
        macro_.SaveMacros();
    }
    for (int i = 0; i < kTabCount; ++i) irr_[i].SetHighlight(i + 1 == page);
    CWindow* pages[kTabCount] = {&mainSet_, &lighting_, &macro_, &stats_, &support_};
    if (plan.loadLightingControls) lighting_.LoadControls();
    for (int i = 0; i < kTabCount; ++i) ShowWindow(pages[i]->Hwnd(), plan.visible[i] ? SW_SHOW : SW_HIDE);
    for (int i = kTabCount; i < kIrrButtonCount; ++i) EnableWindow(irr_[i].Hwnd(), plan.profileAndOkEnabled);
    if (plan.refreshMainSettings) mainSet_.Refresh();
    if (plan.refreshLighting) lighting_.Refresh();
}

void CMainWindow::SelectProfileButton(int slot) {
    for (int i = 0; i < kProfileButtonCount; ++i) irr_[kTabCount + i].SetHighlight(i == slot);
    services_.Store().SelectProfile(slot);
    mainSet_.Refresh();
    lighting_.Refresh();
}

void CMainWindow::ShowFromTray() {
    if (closing_) return;
    if (!normal_) normal_ = LoadSkinImage(services_.InstallDir() / L"skins" / L"Main_Normal.bmp");
    CPage* pages[] = {&mainSet_, &lighting_, &macro_, &stats_, &support_};
    for (CPage* page : pages) page->BackFromTray();
    mainSet_.Refresh();
    lighting_.Refresh();
    ShowWindow(Hwnd(), IsIconic(Hwnd()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Hwnd());
    services_.Hooks().CheckSoon();
}

void CMainWindow::Hide() {
    ShowWindow(Hwnd(), SW_HIDE);
    // In the tray no page holds its sheets, nor the window its background: they are decoded again
    // when the window comes back.
    CPage* pages[] = {&mainSet_, &lighting_, &macro_, &stats_, &support_};
    for (CPage* page : pages) page->GoToTray();
    normal_ = SkinImage{};
    OnWindowAway();
}

void CMainWindow::OnTray(LPARAM event) {
    if (closing_) return;
    if (event == kTrayDoubleClick) {
        ShowFromTray();
    } else if (event == kTrayRightUp) {
        CXPMenu menu;
        menu.AppendItem(kTrayConfigCommand, u"Config", kConfigIcon, kConfigIcon);
        menu.AppendItem(kTrayExitCommand, u"Exit", kExitIcon, kExitIcon);
        // Last, so that Config and Exit keep their places.
        menu.AppendCheckItem(kTrayFollowCommand, LangText(kFollowProgramKey), switcher_.Rules().Following());
        POINT pt;
        GetCursorPos(&pt);
        menu.Track(Hwnd(), pt, TPM_RIGHTBUTTON);
    }
}

void CMainWindow::OnDeviceChange(WPARAM event, LPARAM data) {
    // Only the notice is read here: the system waits for this sent message, so the handling (device
    // input and output, boxes with their own message loops) runs after it has returned.
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    if (!IsMouseNotice(U(iface->dbcc_name))) return;
    PostMessageW(Hwnd(), own_msg::DeviceNotice, event == DBT_DEVICEARRIVAL ? 1 : 0, 0);
}

void CMainWindow::OnDeviceNotice(bool arrival) {
    if (closing_ || !linkCreated_) return;
    // Demo mode: the notice plugs the simulated mouse in or out, as the real one would be.
    services_.SimulatePlug(arrival);
    if (arrival) {
        Perform(presence_.OnArrival(services_.ApplyRunning()));
        return;
    }
    const bool wasConnected = presence_.Current() == CMousePresence::State::Connected;
    // The hooks go first: nothing after this may hold the thread while they are installed. A run
    // in progress meets the missing mouse and reports its failure; the link is closed once it has.
    Perform(presence_.OnRemoval(services_.ApplyRunning()));
    if (wasConnected) services_.Progress().Close();
}

void CMainWindow::OnArrivalAttempt() { Perform(presence_.OnTurn(services_.ApplyRunning())); }

void CMainWindow::OnResumed() {
    if (closing_ || !linkCreated_) return;
    services_.Hooks().CheckSoon();
    // A link that still answers gives the firmware version.
    auto linkAnswers = [this] { return services_.Link().GetFirmwareVersion().has_value(); };
    Perform(presence_.OnResume(services_.ApplyRunning(), linkAnswers));
}

void CMainWindow::OnForeground(DWORD process) {
    if (closing_) return;
    const bool ready = services_.Hooks().Installed() && UsesSoftwareFunctions(services_.Store().Profile());
    if (elevatedFront_.OnForeground(process, ready) && trayAdded_) {
        NOTIFYICONDATAW balloon = tray_;
        balloon.uFlags = NIF_INFO;
        std::u16string text = LangText(kElevatedFrontKey);
        if (text.empty()) text = kElevatedFrontDefault;
        lstrcpynW(balloon.szInfo, W(text), ARRAYSIZE(balloon.szInfo));
        lstrcpynW(balloon.szInfoTitle, W(std::u16string(kMainWindowTitle)), ARRAYSIZE(balloon.szInfoTitle));
        balloon.dwInfoFlags = NIIF_WARNING;
        Shell_NotifyIconW(NIM_MODIFY, &balloon);
    }
    // Said once, or never to be said: the notice needs the window in front no more.
    if (!elevatedFront_.Watching()) WatchForeground();
}

void CMainWindow::Perform(const CMousePresence::Actions& a) {
    if (closing_) return;
    if (a.stopRetry) KillTimer(Hwnd(), kArrivalTimer);
    if (a.removeHooks) services_.Hooks().Remove();
    if (a.closeLink) services_.Link().Close();
    services_.SetMouseConnected(presence_.Current() == CMousePresence::State::Connected);
    if (a.readFirmware) ReadFirmwareVersion();
    if (a.installHooks) services_.Hooks().Install(Hwnd());
    if (a.firstConnection) {
        // What a start with the mouse starts, for a mouse that came after the start.
        services_.StartApplyWorker();
        SetTimer(Hwnd(), kUpdaterTimer, kUpdaterDelayMs, nullptr);
        SetWindowLongW(Hwnd(), GWL_STYLE, GetWindowLongW(Hwnd(), GWL_STYLE) | WS_MINIMIZEBOX);
    }
    if (a.retryLater) SetTimer(Hwnd(), kArrivalTimer, CArrivalRetry::kPeriodMs, nullptr);
    if (a.notice == CMousePresence::Notice::Missing) {
        services_.Notifier().ShowInfo(MouseMissingText(UiChinese()), InfoButtons::Ok, true);
    } else if (a.notice == CMousePresence::Notice::Found) {
        services_.Notifier().ShowInfo(MouseFoundText(UiChinese()), InfoButtons::Ok, true);
    }
    if (a.tryOpen && !closing_) {
        const bool opened = services_.Link().Open();
        Perform(presence_.OnAttempt(opened));
    }
}

void CMainWindow::OnTimer(WPARAM id) {
    if (id == kUpdaterTimer) {
        KillTimer(Hwnd(), kUpdaterTimer);
        const std::filesystem::path updater = UpdaterPath(services_.InstallDir());
        if (std::filesystem::exists(updater)) services_.Shell().Open(PathText(updater));
    } else if (id == kArrivalTimer) {
        KillTimer(Hwnd(), kArrivalTimer);
        OnArrivalAttempt();
    } else if (id == kSwitchTimer) {
        KillTimer(Hwnd(), kSwitchTimer);
        RunDueSwitch();
    }
}

void CMainWindow::OnLanguageSwitch(WPARAM wParam, LPARAM lParam) {
    CLanguageIndexStore indexStore(services_.Store());
    const SwitchOutcome out = SwitchLanguage(services_.Language(), PathText(services_.InstallDir()), wParam, lParam,
                                             languageMenu_.IsOpen(), indexStore);
    if (out.closeMenu) languageMenu_.Close();
    if (wParam == 0 && lParam == 0) {
        // The menu closed: perhaps by a press on the language button, still waiting in the queue.
        POINT at;
        RECT button;
        const bool onButton = GetCursorPos(&at) && GetWindowRect(language_.Hwnd(), &button) && PtInRect(&button, at);
        languageToggle_.MenuClosed(onButton, static_cast<uint32_t>(GetTickCount()));
    }
    if (!out.handled) return;
    if (out.flagPicture) SetFlag(out.flagPicture);
    ApplyLanguageLooks();
    ReapplyTexts();
    // Pages with a Chinese and an English layout take it at once.
    mainSet_.Refresh();
    lighting_.Refresh();
    macro_.ReapplyLanguage();
    RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    StartupMark("language switch");
}

void CMainWindow::OnEndSession(bool ending) {
    const CSessionEndGuard::EndPlan plan = services_.SessionEnd().OnEnd(ending, services_.ApplyRunning());
    if (plan.waitForApply) WaitForApplyAnswer(plan.waitMs);
    if (!plan.closeProgram) return;
    // The system ends the process once this returns: close as on a normal exit (the pages save
    // what they keep; the worker has answered, or stops after its current command).
    OnClose();
    services_.SessionEnd().Follow(false, u"");
}

void CMainWindow::WaitForApplyAnswer(uint32_t limitMs) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (services_.ApplyRunning()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_SENDMESSAGE | QS_POSTMESSAGE);
        // The run may send its pointer-settings notice to this thread: answer sent messages only.
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // Its answer: success saves the profile as always; a failure is not shown any more.
        if (PeekMessageW(&m, Hwnd(), msg::ApplySucceeded, msg::ApplySucceeded, PM_REMOVE)) {
            OnApplySucceeded();
        } else if (PeekMessageW(&m, Hwnd(), msg::ApplyFailed, msg::ApplyFailed, PM_REMOVE)) {
            if (CApplyWorker* worker = services_.ApplyWorker()) worker->SetIdle();
            services_.FollowApply();
        }
    }
}

void CMainWindow::OnClose() {
    ShutDown();
    EndModal(0);
}

void CMainWindow::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    closing_ = true;
    services_.BeginClosing();
    // Nothing of the window can be used any more, whatever box or dialog is open over it: it goes
    // from the screen, and every window it owns, directly or through another (the chooser's Open
    // dialog), is asked to close, innermost first, so that no nested loop keeps the process alive.
    if (Hwnd()) {
        ShowWindow(Hwnd(), SW_HIDE);
        EnableWindow(Hwnd(), FALSE);
        std::vector<OwnedWindow> windows;
        EnumThreadWindows(GetCurrentThreadId(), ListOwned, reinterpret_cast<LPARAM>(&windows));
        for (WindowRef w : ShutDownCloseOrder(windows, Hwnd())) PostMessageW(static_cast<HWND>(w), WM_CLOSE, 0, 0);
    }
    services_.Progress().Close();
    // 1. Tray icon.
    if (trayAdded_) {
        Shell_NotifyIconW(NIM_DELETE, &tray_);
        trayAdded_ = false;
    }
    if (deviceNotify_) {
        UnregisterDeviceNotification(deviceNotify_);
        deviceNotify_ = nullptr;
    }
    KillTimer(Hwnd(), kArrivalTimer);
    KillTimer(Hwnd(), kUpdaterTimer);
    KillTimer(Hwnd(), kSwitchTimer);
    services_.Hooks().Remove();
    // The workers end before anything they use goes away: a run in progress stops after its current
    // step while this thread keeps answering the notices the run sends to it.
    services_.StopWorkers();
    // 2. Pages, in order.
    mainSet_.Destroy();
    lighting_.Destroy();
    macro_.Destroy();
    stats_.Destroy();
    support_.Destroy();
    // 3. The link.
    services_.CloseLink();
}

} // namespace n640::win
