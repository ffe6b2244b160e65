#include "app/win/MainWindow.h"

#include <functional>
#include <vector>

#include "app/win/StartupTrace.h"
#include "config/ProfileStore.h"
#include "config/Seeding.h"
#include "device/ApplyWorker.h"
#include "device/USBDriver.h"
#include "functions/win/Hooks.h"
#include "functions/win/SoftwareFunctions.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/win/GuiResources.h"
#include "ui/controls/Placement.h"
#include "ui/controls/win/DlgProgress.h"
#include "ui/controls/win/XPMenu.h"

namespace n640::win {
namespace {

constexpr UINT_PTR kUpdaterTimer = 4;
constexpr UINT kUpdaterDelayMs = 3000;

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
    switching_.SetWindow(Hwnd());
    answers_.Start(Hwnd());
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
    LoadIcons();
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
    pages_.Create(Hwnd(), services_);
    SwitchPage(1);
    StartupMark("pages");
    // 8. Tray icon.
    tray_.Add(Hwnd(), iconSmall_);
    StartupMark("tray icon");
    // 9. Profile slots and the active profile.
    CProfileStore& store = services_.Store();
    store.LoadSlots();
    face_.HighlightProfiles([&store](int slot) { return store.IsSlotSelected(slot); });
    // The rules of the program in front: the watch starts with the hooks (also when the mouse
    // arrives later).
    switching_.LoadRules();
    StartupMark("profiles");
    // 10. Device notices.
    mouse_.Register(Hwnd());
    // 11. The macro page's list at start. 12. MacroAssignments came with LoadSlots.
    pages_.Macros().FillList(kStartMacroCategory);
    StartupMark("device notices, macro list");
    // 13. Flag picture.
    language_.ShowFlag(start.flagPicture);
    MoveWindow(language_.Flag(), kFlagRect.left, kFlagRect.top, kFlagRect.Width(), kFlagRect.Height(), TRUE);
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

void CMainWindow::LoadIcons() {
    iconBig_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    iconSmall_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_));
    SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_));
}

void CMainWindow::CreateControls() {
    face_.Create(Hwnd(), services_.InstallDir(),
                 {.minimise = [this] { Minimise(); },
                  .hide = [this] { Hide(); },
                  .irrButton = [this](int i) { OnIrrButton(i); },
                  .profileMenu = [this](int slot, POINT at) { switching_.OpenMenu(slot, at); },
                  .moreButtons = [this](const SkinSheets& sheets) { language_.CreateButton(Hwnd(), sheets); }});
    hint_.Create(Hwnd());
    language_.CreateFlag(Hwnd());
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
    pages_.Refresh();
    if (outcome == SearchOutcome::Missing) {
        mouse_.StartMissing();
        return true;
    }
    mouse_.StartFound();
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
    StartWithMouse();
    StartupMark("hooks, timer");
    return true;
}

void CMainWindow::StartWithMouse() {
    services_.StartApplyWorker();
    SetTimer(Hwnd(), kUpdaterTimer, kUpdaterDelayMs, nullptr);
    SetWindowLongW(Hwnd(), GWL_STYLE, GetWindowLongW(Hwnd(), GWL_STYLE) | WS_MINIMIZEBOX);
}

void CMainWindow::ReadFirmwareVersion() { pages_.SetFirmwareVersion(services_.Link().GetFirmwareVersion()); }

bool CMainWindow::PreTranslate(MSG& msg) {
    language_.Watch(msg);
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
    if (tray_.IsTaskbarCreated(message)) {
        if (!closing_) tray_.OnTaskbarCreated();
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
        hint_.OnMouseMove(lParam);
        return 0;
    case WM_COMMAND:
        OnCommand(wParam);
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
        answers_.OnSucceeded();
        return 0;
    case msg::ApplyFailed:
        answers_.OnFailed(lParam);
        return 0;
    case msg::HookMouseEvent:
        // A copy to the statistics page, then the input's software function.
        OnHookEvent(wParam, lParam, services_.Store().Profile(), pages_.Statistics().Hwnd(), services_.Shell());
        return 0;
    case msg::ShowHint:
        hint_.Show(lParam);
        return 0;
    case msg::MenuItemChosen:
        switching_.OnMenuChoice(lParam);
        return 0;
    case msg::ForegroundChanged:
        switching_.OnForegroundChanged(lParam);
        return 0;
    case msg::RestoreDefaults:
        OnRestoreDefaults();
        return 0;
    case WM_DEVICECHANGE:
        mouse_.OnDeviceChange(wParam, lParam);
        return TRUE;
    case msg::DeviceNotice:
        if (!closing_ && linkCreated_) mouse_.OnDeviceNotice(wParam != 0);
        return 0;
    case WM_POWERBROADCAST:
        mouse_.OnPowerBroadcast(wParam);
        return TRUE;
    case msg::Resumed:
        if (!closing_ && linkCreated_) mouse_.OnResumed();
        return 0;
    case msg::FirmwareVersion:
        mouse_.OnFirmwareAnswer(wParam, lParam);
        return 0;
    case msg::SwitchSaveFailed:
        answers_.OnSaveFailed();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_SIZE:
        // Minimised from outside (the taskbar, the system's "show desktop").
        if (wParam == SIZE_MINIMIZED) OnWindowAway();
        return Default(message, wParam, lParam);
    case WM_QUERYENDSESSION:
        pages_.Statistics().SaveStatistics();
        pages_.Macros().SaveMacros();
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
    face_.Paint(dc);
    hint_.Paint(dc);
}

void CMainWindow::OnLeftButtonDown(LPARAM lParam) {
    // Dragging the background moves the window as its caption would; the press goes in screen
    // coordinates.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(Hwnd(), &pt);
    PostMessageW(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

void CMainWindow::OnCommand(WPARAM wParam) {
    // The window's own buttons report to their callbacks; what is left are the tray menu's items.
    switch (LOWORD(wParam)) {
    case kTrayConfigCommand:
        ShowFromTray();
        return;
    case kTrayExitCommand:
        PostClose();
        return;
    case kTrayFollowCommand:
        switching_.ToggleFollowing();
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
    pages_.StoreMacros();
    services_.Hooks().ResetCapture();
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
    pages_.Macros().CheckRepeatCount();
    if (ChecksScrollLines(services_.Store().Profile().settings.wheelLines)) pages_.MainSettings().CheckScrollLinesEntry();
    if (closing_) return;
    services_.RequestApply();
}

void CMainWindow::OnRestoreDefaults() {
    if (closing_) return;
    services_.Store().RestoreDefaults();
    pages_.Refresh();
    services_.RequestApply();
}

void CMainWindow::SwitchPage(int page) {
    const PageSwitch plan = PlanPageSwitch(page);
    pages_.Leave(plan);
    face_.HighlightTab(page);
    pages_.Show(plan);
    face_.EnableProfilesAndOk(plan.profileAndOkEnabled);
    pages_.RefreshAfter(plan);
}

void CMainWindow::SelectProfileButton(int slot) {
    face_.HighlightProfile(slot);
    services_.Store().SelectProfile(slot);
    pages_.Refresh();
}

void CMainWindow::ShowFromTray() {
    if (closing_) return;
    face_.ReloadBackground();
    pages_.BackFromTray();
    ShowWindow(Hwnd(), IsIconic(Hwnd()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Hwnd());
    services_.Hooks().CheckSoon();
}

void CMainWindow::Hide() {
    ShowWindow(Hwnd(), SW_HIDE);
    // In the tray no page holds its sheets, nor the window its background: they are decoded again
    // when the window comes back.
    pages_.GoToTray();
    face_.LetGoBackground();
    OnWindowAway();
}

void CMainWindow::OnTray(LPARAM event) {
    if (closing_) return;
    if (event == msg::LeftDoubleClick) {
        ShowFromTray();
    } else if (event == msg::RightButtonUp) {
        tray_.ShowMenu(switching_.Following());
    }
}

void CMainWindow::OnTimer(WPARAM id) {
    if (mouse_.OnTimer(id) || switching_.OnTimer(id) || tray_.OnTimer(id) || id != kUpdaterTimer) return;
    KillTimer(Hwnd(), kUpdaterTimer);
    const std::filesystem::path updater = UpdaterPath(services_.InstallDir());
    if (std::filesystem::exists(updater)) services_.Shell().Open(PathText(updater));
}

void CMainWindow::OnLanguageSwitch(WPARAM wParam, LPARAM lParam) {
    if (!language_.OnSwitch(wParam, lParam)) return;
    face_.ApplyLanguageLooks();
    ReapplyTexts();
    pages_.ReapplyLanguage();
    RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    StartupMark("language switch");
}

void CMainWindow::OnEndSession(bool ending) {
    const CSessionEndGuard::EndPlan plan = services_.SessionEnd().OnEnd(ending, services_.ApplyRunning());
    if (plan.waitForApply) answers_.WaitFor(Hwnd(), plan.waitMs);
    if (!plan.closeProgram) return;
    // The system ends the process once this returns: close as on a normal exit (the pages save
    // what they keep; the worker has answered, or stops after its current command).
    OnClose();
    services_.SessionEnd().Follow(false, u"");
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
    tray_.Remove();
    mouse_.Stop();
    KillTimer(Hwnd(), kUpdaterTimer);
    switching_.StopTimer();
    services_.Hooks().Remove();
    // The workers end before anything they use goes away: a run in progress stops after its current
    // step while this thread keeps answering the notices the run sends to it.
    services_.StopWorkers();
    answers_.Stop();
    // 2. Pages, in order.
    pages_.Destroy();
    // 3. The link.
    services_.CloseLink();
}

} // namespace n640::win
