// Process entry of the driver.

#include <windows.h>

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <vector>

#include "app/ElevatedStart.h"
#include "app/MainWindowModel.h"
#include "app/SingleInstance.h"
#include "app/win/MainWindow.h"
#include "app/win/Services.h"
#include "app/win/StartLevel.h"
#include "app/win/StartupTrace.h"
#include "functions/win/Hooks.h"
#include "i18n/LanguageTable.h"
#include "platform/DataDirMove.h"
#include "platform/Directories.h"
#include "platform/File.h"
#include "platform/ManualResetEvent.h"
#include "platform/Notifier.h"
#include "platform/OwnLibrary.h"
#include "platform/Text.h"
#include "ui/controls/win/DlgProgress.h"

namespace n640::win {
namespace {

// The system's low-level hooks over the process's hook state.
class CSystemHooks final : public IInputHooks {
public:
    // Key presses are not reported to the main window; every button press and wheel step is.
    void Install(HWND target) override { InstallHooks(target); }
    void Restore() override { RestoreHooks(); }
    void Remove() override { RemoveHooks(); }
    void ResetCapture() override { n640::ResetCapture(); }
    bool Installed() const override { return HooksInstalled(); }
    void SetForegroundWatch(bool on) override { n640::SetForegroundWatch(on); }
    void ReportForegroundAgain() override { n640::ReportForegroundAgain(); }
    void CheckSoon() override { CheckHooksSoon(); }
    void SetPointerReader(IPointerReader* reader) override { n640::SetPointerReader(reader); }
};

std::vector<std::u16string> CommandLineArgs() {
    std::vector<std::u16string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.push_back(U(argv[i]));
    LocalFree(argv);
    return args;
}

int Run() {
    StartupMark("entry");
    // Libraries are looked for in the system folder only; the program's own ones are loaded by
    // their full path in InstallDir.
    RestrictLibrarySearch();

    // Nothing the driver does needs elevation: an elevated start hands over to a copy at the
    // user's normal level, or ends with the reason.
    std::vector<std::u16string> args = CommandLineArgs();
    const StartDecision level = DecideStart(ReadStartFacts(TakeHandOverArgument(args)));
    if (level.kind == StartDecision::HandOver) {
        if (StartThroughShell(HandOverCommandLine(args))) return 0;
        ShowSystemMessageBox(HandOverFailedText(), nullptr);
        return 1;
    }
    if (level.kind == StartDecision::Refuse) {
        ShowSystemMessageBox(level.text, nullptr);
        return 1;
    }

    // 1. Common controls and GDI+.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    OleInitialize(nullptr);
    StartupMark("common controls, GDI+, OLE");

    // 2. One copy only: a second one asks the first to show itself and touches nothing else.
    // A copy at another integrity level (started "as administrator") may not open the first
    // copy's mutex: that refusal means it runs too.
    const HANDLE instanceMutex = CreateMutexW(nullptr, FALSE, W(std::u16string(kMutexName)));
    if (AnotherCopyRuns(instanceMutex != nullptr, GetLastError())) {
        if (HWND first = FindWindowW(nullptr, W(std::u16string(kMainWindowTitle)))) {
            // The first copy may only come to the front when this one, which the user just
            // started, lets it.
            DWORD firstProcess = 0;
            GetWindowThreadProcessId(first, &firstProcess);
            AllowSetForegroundWindow(firstProcess ? firstProcess : ASFW_ANY);
            PostMessageW(first, msg::TrayEvent, 0, msg::LeftDoubleClick);
        }
        return 0;
    }

    // 3. The two worker events.
    static CManualResetEvent applyEvent;
    static CManualResetEvent updateCheckEvent;

    // 4., 5. DataDir and InstallDir. A base folder the system cannot name would make DataDir
    // relative to whatever the current folder is: the program does not start then.
    ProcessSetup setup;
    const std::filesystem::path dataDir = DefaultDataDir();
    setup.installDir = ExecutableDir();
    if (dataDir.empty() || !dataDir.is_absolute()) {
        ShowSystemMessageBox(u"The folder for the settings cannot be found: the system does not name the "
                             u"local application-data folder.",
                             nullptr);
        return 1;
    }
    // Earlier versions kept the data in the temporary folder, which the system's clean-ups empty:
    // it is moved once, whole or not at all; after a failed move this run works on the old folder.
    std::filesystem::path legacy = LegacyDataDir();
    if (!legacy.is_absolute()) legacy.clear();
    CSystemFolders folders;
    const DataDirChoice choice = ChooseDataDir(CSystemFiles::Instance(), folders, legacy, dataDir);
    setup.dataDir = choice.dir;
    if (!choice.problem.empty()) {
        ShowSystemMessageBox(u"The settings could not be moved from " + PathText(legacy) + u" to " +
                                 PathText(dataDir) + u": " + choice.problem +
                                 u". The program uses the old folder this time and tries again at the next start.",
                             nullptr);
    }
    setup.demo = ParseDemoOptions(args);
    if (setup.demo.error) {
        ShowSystemMessageBox(*setup.demo.error, nullptr);
        return 1;
    }

    StartupMark("folders");

    // 6. Texts before any window.
    LanguageTable().LoadLanguageFile(InstallPath(U(setup.installDir.c_str()), u"Language\\sc.xml"));
    StartupMark("language sc.xml");

    // The progress dialog lives for the whole process.
    static CDlgProgress progress;
    progress.CreateOnce(setup.installDir);
    StartupMark("progress dialog");
    CMainWindow::DecodeFirstPicturesAhead(setup.installDir);

    // 7. The main window, modal for the life of the process, over the program's services.
    {
        CSystemHooks hooks;
        CServices services(setup, applyEvent, updateCheckEvent, progress, hooks);
        StartupMark("services");
        CMainWindow window(services);
        window.Run();
    }
    progress.Destroy();
    OleUninitialize();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return 0;
}

} // namespace
} // namespace n640::win

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return n640::win::Run(); }
