#pragma once
// Which proxy the update check's downloads take. Windows 8.1 and later resolve the user's own
// proxy settings themselves (a fixed proxy, a configuration script, detection) for a session
// opened with the automatic proxy. Before that, a WinHTTP session sees only the machine's WinHTTP
// setting, which ignores what the user set in Internet Options; there the per-user settings are
// read and followed the way the browser does: a configuration script or detection first, for each
// address, and when that finds nothing, the fixed proxy, or else the machine's setting.

#include <optional>
#include <string>

namespace n640 {

// The user's Internet Options proxy settings. An empty string is a setting left blank.
struct UserProxySettings {
    bool autoDetect = false;        // "Automatically detect settings"
    std::u16string autoConfigUrl;   // "Use automatic configuration script"
    std::u16string proxy;           // "host:port", or per scheme "http=host:port;https=host:port"
    std::u16string bypass;          // hosts that go direct, ';'-separated; "<local>" for dotless names
};

enum class ProxySession {
    Automatic,  // the system resolves the user's settings for every request
    Machine,    // the machine's WinHTTP setting (direct unless an administrator set one)
    Fixed,      // the user's fixed proxy and bypass list
};

struct ProxyPlan {
    ProxySession session = ProxySession::Machine;
    std::u16string proxy;   // Fixed only
    std::u16string bypass;  // Fixed only
    // Whether each address is resolved (script and/or detection) before its request; what the
    // resolution finds, direct included, replaces the session's proxy for that request, and a
    // failed resolution leaves the session's proxy in force.
    bool resolve = false;
    bool autoDetect = false;
    std::u16string autoConfigUrl;

    friend bool operator==(const ProxyPlan&, const ProxyPlan&) = default;
};

// systemResolves: the system takes the automatic-proxy session. user: the per-user settings, none
// when they could not be read (then only the machine's setting is left).
ProxyPlan ChooseProxy(bool systemResolves, const std::optional<UserProxySettings>& user);

} // namespace n640
