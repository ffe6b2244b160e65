/*
 * Reads whether this process is elevated and, only then, whether a desktop shell runs and at which
 * level; it also starts the program again through the shell's own process. StartThroughShell finds
 * this executable and its folder, sets up COM for the thread and hands over to
 * ShellExecuteInShell. That function walks from the shell windows collection to the desktop's
 * browser, its active view and that view's Application object, whose ShellExecute opens the
 * program. Each COM pointer and BSTR is freed by a scope guard, so every early return releases
 * what was obtained so far.
 */
#include "app/win/StartLevel.h"

#include <windows.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>

#include "app/win/ProcessElevation.h"

namespace n640::win {
namespace {

// A COM interface pointer released at the end of its scope.
template <typename T>
class CComRef {
public:
    ~CComRef() {
        if (p_) p_->Release();
    }
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    // Null until Out() lets a call fill it; the destructor skips null, so a failed call leaves
    // nothing to release.
    T* p_ = nullptr;
};

// A BSTR freed at the end of its scope.
class CBstr {
public:
    explicit CBstr(const std::wstring& text) : b_(SysAllocString(text.c_str())) {}
    ~CBstr() { SysFreeString(b_); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    BSTR Get() const { return b_; }

private:
    BSTR b_;
};

// The VARIANT borrows the CBstr's string and is never cleared, so the CBstr alone frees it and
// must outlive the call that uses the VARIANT.
VARIANT BstrVariant(const CBstr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.Get();
    return v;
}

// The desktop's folder view, whose Application object runs its ShellExecute in the shell's own
// process.
bool ShellExecuteInShell(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
    CComRef<IShellWindows> windows;
    // CLSCTX_LOCAL_SERVER: the shell windows collection is served from the shell's process.
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(windows.Out()))))
        return false;
    VARIANT desktop;
    VariantInit(&desktop);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT empty;
    VariantInit(&empty);
    long shellWindow = 0;
    CComRef<IDispatch> found;
    // Only S_OK together with a non-null dispatch counts as the desktop found; any other result
    // ends the attempt with false.
    if (windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &shellWindow, SWFO_NEEDDISPATCH, found.Out()) != S_OK ||
        !found.Get())
        return false;
    CComRef<IServiceProvider> services;
    if (FAILED(found->QueryInterface(IID_PPV_ARGS(services.Out())))) return false;
    CComRef<IShellBrowser> browser;
    // SID_STopLevelBrowser leads from the desktop window to its browser, whose active view is the
    // desktop's folder view.
    if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(browser.Out())))) return false;
    CComRef<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.Out()))) return false;
    CComRef<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(background.Out())))) return false;
    CComRef<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_PPV_ARGS(folderView.Out())))) return false;
    CComRef<IDispatch> application;
    if (FAILED(folderView->get_Application(application.Out()))) return false;
    CComRef<IShellDispatch2> shell;
    if (FAILED(application->QueryInterface(IID_PPV_ARGS(shell.Out())))) return false;
    const CBstr file(program), args(arguments), dir(folder), verb(L"open");
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(shell->ShellExecute(file.Get(), BstrVariant(args), BstrVariant(dir), BstrVariant(verb), show));
}

} // namespace

StartFacts ReadStartFacts(bool handedOver) {
    CWinProcessElevation elevation;
    StartFacts facts;
    facts.elevated = elevation.SelfElevated();
    facts.handedOver = handedOver;
    // The shell is looked up only for an elevated start; otherwise shellFound and shellElevation
    // keep StartFacts' own values.
    if (!facts.elevated) return facts;
    DWORD shellProcess = 0;
    // With no shell window, the process id stays 0 and shellFound comes out false.
    if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &shellProcess);
    facts.shellFound = shellProcess != 0;
    if (facts.shellFound) facts.shellElevation = elevation.ElevationOf(shellProcess);
    return facts;
}

bool StartThroughShell(const std::u16string& arguments) {
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    // A length equal to the buffer's size means the path was cut short, so it is refused rather
    // than started.
    if (length == 0 || length >= program.size()) return false;
    program.resize(length);
    // Without a backslash, npos makes substr take the whole path as the folder.
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    // The result is kept so CoUninitialize runs only after a successful CoInitializeEx (S_FALSE
    // included); on a failure the shell calls still run under the thread's existing COM state.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool started =
        ShellExecuteInShell(program, std::wstring(arguments.begin(), arguments.end()), folder);
    if (SUCCEEDED(init)) CoUninitialize();
    return started;
}

} // namespace n640::win
