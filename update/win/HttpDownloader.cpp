#include "update/HttpDownloader.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/OwnLibrary.h"
#include "update/ProxyChoice.h"
#include "update/TransferBudget.h"

namespace n640 {

namespace {

// WinHTTP is loaded from the system folder with the first download (SystemLibraryEntry): the
// program does not load it, nor the proxy-script and socket libraries behind it, before an update
// check needs them.
struct WinHttpEntries {
    decltype(&::WinHttpCloseHandle) CloseHandle = nullptr;
    decltype(&::WinHttpConnect) Connect = nullptr;
    decltype(&::WinHttpCrackUrl) CrackUrl = nullptr;
    decltype(&::WinHttpGetIEProxyConfigForCurrentUser) GetIEProxyConfigForCurrentUser = nullptr;
    decltype(&::WinHttpGetProxyForUrl) GetProxyForUrl = nullptr;
    decltype(&::WinHttpOpen) Open = nullptr;
    decltype(&::WinHttpOpenRequest) OpenRequest = nullptr;
    decltype(&::WinHttpQueryDataAvailable) QueryDataAvailable = nullptr;
    decltype(&::WinHttpQueryHeaders) QueryHeaders = nullptr;
    decltype(&::WinHttpReadData) ReadData = nullptr;
    decltype(&::WinHttpReceiveResponse) ReceiveResponse = nullptr;
    decltype(&::WinHttpSendRequest) SendRequest = nullptr;
    decltype(&::WinHttpSetOption) SetOption = nullptr;
    decltype(&::WinHttpSetTimeouts) SetTimeouts = nullptr;
    bool loaded = false;
};

template <typename F>
void Load(F& entry, const char* name) {
    entry = reinterpret_cast<F>(SystemLibraryEntry(L"winhttp.dll", name));
}

const WinHttpEntries& Http() {
    static const WinHttpEntries entries = [] {
        WinHttpEntries a;
        Load(a.CloseHandle, "WinHttpCloseHandle");
        Load(a.Connect, "WinHttpConnect");
        Load(a.CrackUrl, "WinHttpCrackUrl");
        Load(a.GetIEProxyConfigForCurrentUser, "WinHttpGetIEProxyConfigForCurrentUser");
        Load(a.GetProxyForUrl, "WinHttpGetProxyForUrl");
        Load(a.Open, "WinHttpOpen");
        Load(a.OpenRequest, "WinHttpOpenRequest");
        Load(a.QueryDataAvailable, "WinHttpQueryDataAvailable");
        Load(a.QueryHeaders, "WinHttpQueryHeaders");
        Load(a.ReadData, "WinHttpReadData");
        Load(a.ReceiveResponse, "WinHttpReceiveResponse");
        Load(a.SendRequest, "WinHttpSendRequest");
        Load(a.SetOption, "WinHttpSetOption");
        Load(a.SetTimeouts, "WinHttpSetTimeouts");
        a.loaded = a.CloseHandle && a.Connect && a.CrackUrl && a.GetIEProxyConfigForCurrentUser && a.GetProxyForUrl && a.Open && a.OpenRequest && a.QueryDataAvailable && a.QueryHeaders && a.ReadData && a.ReceiveResponse && a.SendRequest && a.SetOption && a.SetTimeouts;
        return a;
    }();
    return entries;
}

std::string CallFailed(const char* call) { return std::string(call) + ": error " + std::to_string(GetLastError()); }

// A blocking call's time-out: its own limit, but never beyond what is left of the whole transfer,
// and never WinHTTP's 0 ("no limit") once the deadline is near or past.
int CallTimeout(uint32_t ownMs, const CTransferBudget& budget) {
    return budget.CallTimeoutMs(ownMs, CTransferBudget::Clock::now());
}

class CInternetHandle {
public:
    explicit CInternetHandle(HINTERNET h = nullptr) : h_(h) {}
    ~CInternetHandle() {
        if (h_) Http().CloseHandle(h_);
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET Get() const { return h_; }
    HINTERNET Release() {
        HINTERNET h = h_;
        h_ = nullptr;
        return h;
    }

private:
    HINTERNET h_;
};

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string(); }

constexpr const wchar_t* kAgent = L"N640Driver/1.0";

// The user's Internet Options proxy settings; none when they cannot be read.
std::optional<UserProxySettings> ReadUserProxySettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!Http().GetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
    UserProxySettings settings;
    settings.autoDetect = config.fAutoDetect != FALSE;
    settings.autoConfigUrl = U(config.lpszAutoConfigUrl);
    settings.proxy = U(config.lpszProxy);
    settings.bypass = U(config.lpszProxyBypass);
    for (wchar_t* text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
        if (text) GlobalFree(text);
    return settings;
}

// The session, with the proxy the user's settings ask for (ProxyChoice.h). The automatic proxy is
// refused (ERROR_INVALID_PARAMETER) by systems before Windows 8.1; only then are the per-user
// settings read here.
HINTERNET OpenSession(ProxyPlan& plan) {
    HINTERNET session = Http().Open(kAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    plan = ChooseProxy(session != nullptr, session ? std::nullopt : ReadUserProxySettings());
    if (session) return session;
    if (plan.session == ProxySession::Fixed)
        return Http().Open(kAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, W(plan.proxy),
                           plan.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : W(plan.bypass), 0);
    return Http().Open(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

// Runs the configuration script or the detection for this address and gives the request what it
// found (direct included). When nothing is found the request keeps the session's proxy.
void ResolveProxy(HINTERNET session, HINTERNET request, const std::wstring& url, const ProxyPlan& plan) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (plan.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!plan.autoConfigUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = W(plan.autoConfigUrl);
    }
    WINHTTP_PROXY_INFO found{};
    BOOL ok = Http().GetProxyForUrl(session, url.c_str(), &options, &found);
    if (!ok && GetLastError() == ERROR_WINHTTP_LOGIN_FAILURE) {
        // A script server that asks who we are gets the user's own log-on.
        options.fAutoLogonIfChallenged = TRUE;
        ok = Http().GetProxyForUrl(session, url.c_str(), &options, &found);
    }
    if (!ok) return;
    Http().SetOption(request, WINHTTP_OPTION_PROXY, &found, sizeof found);
    if (found.lpszProxy) GlobalFree(found.lpszProxy);
    if (found.lpszProxyBypass) GlobalFree(found.lpszProxyBypass);
}

} // namespace

CHttpDownloader::CHttpDownloader(HttpDownloadLimits limits) : limits_(limits) {}

CHttpDownloader::~CHttpDownloader() = default;

void CHttpDownloader::Abort() {
    aborted_.store(true);
    // Closing the request handle ends a call that blocks on it at once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (activeHandle_) {
        Http().CloseHandle(static_cast<HINTERNET>(activeHandle_));
        activeHandle_ = nullptr;
    }
}

bool CHttpDownloader::Fetch(const std::string& url, const std::filesystem::path& temp) {
    // One deadline for everything from here on, and the size cap for every chunk read.
    CTransferBudget budget(limits_.maxBytes, limits_.totalTimeoutMs, CTransferBudget::Clock::now());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), wide.data(), wideLength);

    if (!Http().loaded) {
        error_ = "winhttp.dll could not be loaded from the system folder";
        return false;
    }
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = ARRAYSIZE(path);
    parts.dwExtraInfoLength = 1;  // the query stays part of the path
    if (!Http().CrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
        error_ = CallFailed("WinHttpCrackUrl");
        return false;
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        error_ = "not an http or https address";
        return false;
    }
    std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo && parts.dwExtraInfoLength > 0) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (object.empty()) object = L"/";

    ProxyPlan proxy;
    CInternetHandle session(OpenSession(proxy));
    if (!session.Get()) {
        error_ = CallFailed("WinHttpOpen");
        return false;
    }
    const int connect = CallTimeout(limits_.connectTimeoutMs, budget);
    const int transfer = CallTimeout(0, budget);
    Http().SetTimeouts(session.Get(), connect, connect, transfer, transfer);
    CInternetHandle connection(Http().Connect(session.Get(), host, parts.nPort, 0));
    if (!connection.Get()) {
        error_ = CallFailed("WinHttpConnect");
        return false;
    }
    HINTERNET request = Http().OpenRequest(connection.Get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!request) {
        error_ = CallFailed("WinHttpOpenRequest");
        return false;
    }
    if (proxy.resolve) ResolveProxy(session.Get(), request, wide, proxy);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (aborted_.load()) {
            Http().CloseHandle(request);
            error_ = "download aborted";
            return false;
        }
        activeHandle_ = request;
    }
    // From here the request handle belongs to activeHandle_: an abort may close it at any time.
    auto finish = [&](bool result) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (activeHandle_) {
            Http().CloseHandle(static_cast<HINTERNET>(activeHandle_));
            activeHandle_ = nullptr;
        }
        return result;
    };

    // A blocking call that failed because its share of the deadline ran out says so.
    auto transferFailed = [&](const char* call) {
        std::string text = CallFailed(call);
        if (budget.Expired(CTransferBudget::Clock::now()))
            text = "time limit of " + std::to_string(limits_.totalTimeoutMs) + " ms reached (" + text + ")";
        return text;
    };
    // Before each blocking call: out of time is a failure, and the call may only take what is left.
    auto inTime = [&] {
        if (budget.Expired(CTransferBudget::Clock::now())) {
            error_ = "time limit of " + std::to_string(limits_.totalTimeoutMs) + " ms reached";
            return false;
        }
        const int left = CallTimeout(0, budget);
        Http().SetTimeouts(request, CallTimeout(limits_.connectTimeoutMs, budget),
                           CallTimeout(limits_.connectTimeoutMs, budget), left, left);
        return true;
    };
    if (!inTime()) return finish(false);
    if (!Http().SendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        error_ = transferFailed("WinHttpSendRequest");
        return finish(false);
    }
    if (!inTime()) return finish(false);
    if (!Http().ReceiveResponse(request, nullptr)) {
        error_ = transferFailed("WinHttpReceiveResponse");
        return finish(false);
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!Http().QueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        error_ = CallFailed("WinHttpQueryHeaders");
        return finish(false);
    }
    if (status < 200 || status > 299) {
        error_ = "HTTP " + std::to_string(status);
        return finish(false);
    }
    // A Content-Length that the body does not reach is a short answer.
    DWORD announced = 0;
    size = sizeof announced;
    const bool hasLength =
        Http().QueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
    if (hasLength && !budget.Allows(announced)) {
        error_ = "answer of " + std::to_string(announced) + " bytes is larger than " + std::to_string(limits_.maxBytes);
        return finish(false);
    }

    HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        error_ = CallFailed("CreateFileW");
        failure_ = Failure::Other;
        return finish(false);
    }
    char buffer[16384];
    unsigned long long total = 0;
    bool ok = true;
    for (;;) {
        if (aborted_.load()) {
            error_ = "download aborted";
            ok = false;
            break;
        }
        if (!inTime()) {
            ok = false;
            break;
        }
        // Only what has arrived is read, so that no call waits for a full buffer past the deadline.
        DWORD available = 0;
        if (!Http().QueryDataAvailable(request, &available)) {
            error_ = transferFailed("WinHttpQueryDataAvailable");
            ok = false;
            break;
        }
        if (available == 0) break;
        DWORD got = 0;
        if (!Http().ReadData(request, buffer, std::min<DWORD>(available, sizeof buffer), &got)) {
            error_ = transferFailed("WinHttpReadData");
            ok = false;
            break;
        }
        if (got == 0) break;
        // The cap holds while reading: a chunk beyond it is never written.
        if (!budget.Take(got)) {
            error_ = "answer larger than " + std::to_string(limits_.maxBytes) + " bytes";
            ok = false;
            break;
        }
        DWORD written = 0;
        if (!WriteFile(out, buffer, got, &written, nullptr) || written != got) {
            error_ = CallFailed("WriteFile");
            failure_ = Failure::Other;
            ok = false;
            break;
        }
        total += got;
    }
    if (ok && hasLength && total != announced) {
        error_ = "short answer: " + std::to_string(total) + " of " + std::to_string(announced) + " bytes";
        ok = false;
    }
    if (ok && !FlushFileBuffers(out)) {
        error_ = CallFailed("FlushFileBuffers");
        failure_ = Failure::Other;
        ok = false;
    }
    CloseHandle(out);
    return finish(ok);
}

} // namespace n640
