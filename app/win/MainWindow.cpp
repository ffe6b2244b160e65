#include "app/win/MainWindow.h"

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

CMainWindow::CMainWindow(CServices& services) : services_(services) {}

CMainWindow::~CMainWindow() { ShutDown(); }

void CMainWindow::Run() {
    if (!Create(0, L"", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 960, 640, nullptr)) return;
    services_.AttachMainWindow(Hwnd());
    switching_.SetWindow(Hwnd());
    showing_.SetWindow(Hwnd());
    answers_.Start(Hwnd());
    StartupMark("window created");
    // Outcomes that close the window have posted WM_CLOSE: the loop runs it without showing.
    Initialise();
    DropDecodedAhead();
    RunModal(nullptr, false);
    Destroy();
    showing_.SetWindow(nullptr);
    services_.AttachMainWindow(nullptr);
}

void CMainWindow::DecodeFirstPicturesAhead(const std::filesystem::path& installDir) {
    // The built-in pictures the window's buttons and the first page's buttons cut their looks
    // from, in the language the window will start in, are decoded on a worker (and by whoever
    // needs one the worker has not begun) while the main window is made; what nobody took is let
    // go after the search.
    CIniReader ini;
    DecodeAhead(FirstPictures(InstallLanguageIsChinese(PathText(installDir), ini)));
}

bool CMainWindow::Initialise() {
    // 1. Icons.
    icons_.Load(Hwnd());
    // 2. First-run seeding.
    SeedDataDir(services_.Files(), services_.InstallDir(), services_.DataDir());
    StartupMark("icons, seeding");

    // 3. First language.
    CIniReader ini;
    const StartLanguage start = ChooseStartLanguage(services_.Language(), PathText(services_.InstallDir()), ini);
    StartupMark("first language");

    // 4. Title (a second copy finds the window by it).
    SetWindowTextW(Hwnd(), W(std::u16string(kMainWindowTitle)));

    // 5. Macro library.
    services_.Macros().LoadMacroLibrary();
    StartupMark("macro library");
    // 6. Skin and the window's own controls.
    CreateControls();
    StartupMark("skin and controls");
    // 7. Pages: those that work from the start; the others are made when first shown.
    pages_.Create(Hwnd(), services_);
    pages_.Switch(1, face_);
    StartupMark("pages");
    // 8. The tray icon comes once the window shows (or, without a window, after the search).
    // 9. Profile slots and the active profile.
    CProfileStore& store = services_.Store();
    store.LoadSlots();
    face_.HighlightProfiles([&store](int slot) { return store.IsSlotSelected(slot); });
    // The rules of the program in front: the watch starts with the hooks (also when the mouse
    // arrives later).
    switching_.LoadRules();
    StartupMark("profiles");
    // 10. Device notices. 11. The macro page fills its list when it is made. 12. MacroAssignments
    // came with LoadSlots.
    mouse_.Register(Hwnd());
    StartupMark("device notices");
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
        AddTrayIcon();
        return true;
    }
    // 16. The device search.
    return SearchDevice();
}

void CMainWindow::CreateControls() {
    face_.Create(Hwnd(), services_.InstallDir(),
                 {.minimise = [this] { showing_.Minimise(); },
                  .hide = [this] { showing_.Hide(); },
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
    // Without a window to show (the flashing tool takes over, or the program waits for the mouse),
    // the icon is the program's only sign.
    if (outcome != SearchOutcome::Found) AddTrayIcon();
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
    // The update check's worker belongs to the support page (made when first shown); its event
    // exists already.
    ReadFirmwareVersion();
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    BringWindowToTop(Hwnd());
    // The designed pauses up to here: the search's and the link's fixed waits (the firmware
    // version's answer).
    StartupMark("pauses", pauses.PausedMs() + services_.LinkPausedMs());
    StartupMark("shown");
    AddTrayIcon();
    services_.Hooks().Install(Hwnd());
    StartWithMouse();
    StartupMark("hooks, timer");
    return true;
}

void CMainWindow::AddTrayIcon() {
    tray_.Add(Hwnd(), icons_.Small());
    StartupMark("tray icon");
}

void CMainWindow::StartWithMouse() {
    services_.StartApplyWorker();
    updater_.Arm(Hwnd());
    face_.AllowMinimise();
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
        showing_.Hide();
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
    // The memory benchmark asks how many GDI or USER objects the process holds.
    if (LRESULT count = 0; AnswerGuiResourceQuery(message, wParam, count)) return count;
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
        language_.OnSwitch(wParam, lParam, [this] {
            face_.ApplyLanguageLooks();
            ReapplyTexts();
            pages_.ReapplyLanguage();
        });
        // The start-up switch comes first in the loop, before any input: the buttons' hover
        // looks are complete before the pointer can reach them.
        if (wParam == kStartupSwitch) face_.CompleteLooks();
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
        if (wParam == SIZE_MINIMIZED) showing_.OnAway();
        return Default(message, wParam, lParam);
    case WM_QUERYENDSESSION:
        return sessionEnd_.OnQuery();
    case WM_ENDSESSION:
        sessionEnd_.OnEnd(Hwnd(), wParam != FALSE);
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
        showing_.ShowFromTray();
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

void CMainWindow::OnIrrButton(int index) {
    if (index < kTabCount) {
        pages_.Switch(index + 1, face_);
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

void CMainWindow::SelectProfileButton(int slot) {
    face_.HighlightProfile(slot);
    services_.Store().SelectProfile(slot);
    pages_.Refresh();
}

void CMainWindow::OnTray(LPARAM event) {
    if (closing_) return;
    if (event == msg::LeftDoubleClick) {
        showing_.ShowFromTray();
    } else if (event == msg::RightButtonUp) {
        tray_.ShowMenu(switching_.Following());
    }
}

void CMainWindow::OnTimer(WPARAM id) {
    if (!mouse_.OnTimer(id) && !switching_.OnTimer(id) && !tray_.OnTimer(id)) updater_.OnTimer(id);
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
    // Nothing of the window can be used any more, whatever box or dialog is open over it.
    showing_.Retire();
    services_.Progress().Close();
    // 1. Tray icon.
    tray_.Remove();
    mouse_.Stop();
    updater_.Stop();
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
