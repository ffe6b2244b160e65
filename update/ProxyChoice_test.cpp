/*
 * Checks ChooseProxy against a table of cases built from small helpers. Each case names the
 * system's ability, the user's settings or none, and the whole expected plan. The cases cover the
 * automatic session, fixed proxies, scripts, detection, unreadable settings and blank entries.
 * Plans are compared whole with the defaulted operator==, so every field of the result is checked.
 */
#include "update/ProxyChoice.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/Text.h"

namespace n640 {

// Lets gtest print a plan when an expectation fails. The names are indexed by the enum's value, so
// they must stay in the order Automatic, Machine, Fixed.
void PrintTo(const ProxyPlan& plan, std::ostream* out) {
    const char* session[] = {"Automatic", "Machine", "Fixed"};
    *out << session[static_cast<int>(plan.session)] << " proxy='" << Utf16ToUtf8(plan.proxy) << "' bypass='"
         << Utf16ToUtf8(plan.bypass) << "' resolve=" << plan.resolve << " detect=" << plan.autoDetect << " script='"
         << Utf16ToUtf8(plan.autoConfigUrl) << "'";
}

namespace {

// Builds the expected plan for a fixed proxy. The resolution fields are left at their defaults:
// resolve false, no detection, no script.
ProxyPlan Fixed(std::u16string proxy, std::u16string bypass) {
    ProxyPlan plan;
    plan.session = ProxySession::Fixed;
    plan.proxy = std::move(proxy);
    plan.bypass = std::move(bypass);
    return plan;
}

// Adds resolution to a given base plan. Fixed(...) passed in keeps its proxy and bypass, which is
// how a script with a fixed proxy behind it is expressed.
ProxyPlan Resolving(ProxyPlan plan, bool detect, std::u16string script) {
    plan.resolve = true;
    plan.autoDetect = detect;
    plan.autoConfigUrl = std::move(script);
    return plan;
}

TEST(ProxyChoice, FollowsTheSystemOrElseTheUsersOwnSettings) {
    const std::u16string pac = u"http://wpad.corp.example/proxy.pac";
    // A default ProxyPlan is the Machine session with every other field empty or false.
    const ProxyPlan machine;  // the machine's WinHTTP setting, nothing resolved
    ProxyPlan automatic;
    automatic.session = ProxySession::Automatic;

    struct Case {
        const char* name;
        bool systemResolves;
        std::optional<UserProxySettings> user;
        ProxyPlan expected;
    };
    // Each row holds a name, whether the system resolves, the user settings or std::nullopt, and
    // the full expected plan.
    const Case cases[] = {
        // Windows 8.1 and later read the user's settings themselves, whatever they are.
        {"system resolves", true, UserProxySettings{true, pac, u"proxy:8080", u"<local>"}, automatic},
        {"system resolves, settings not read", true, std::nullopt, automatic},
        // Older systems: the user's settings as Internet Options has them.
        {"fixed proxy with bypass list", false, UserProxySettings{false, u"", u"proxy:8080", u"*.corp;<local>"},
         Fixed(u"proxy:8080", u"*.corp;<local>")},
        {"proxy per scheme is passed on whole", false,
         UserProxySettings{false, u"", u"http=p1:80;https=p2:443", u""}, Fixed(u"http=p1:80;https=p2:443", u"")},
        {"configuration script", false, UserProxySettings{false, pac, u"", u""}, Resolving(machine, false, pac)},
        {"detection", false, UserProxySettings{true, u"", u"", u""}, Resolving(machine, true, u"")},
        {"script and detection", false, UserProxySettings{true, pac, u"", u""}, Resolving(machine, true, pac)},
        // A script that finds nothing leaves the fixed proxy, not the machine's setting.
        {"script with a fixed proxy behind it", false, UserProxySettings{false, pac, u"proxy:8080", u"<local>"},
         Resolving(Fixed(u"proxy:8080", u"<local>"), false, pac)},
        {"nothing set", false, UserProxySettings{}, machine},
        {"settings unreadable", false, std::nullopt, machine},
        // A bypass list says nothing without a proxy to bypass; blank entries are entries left blank.
        {"bypass list alone", false, UserProxySettings{false, u"", u"", u"<local>"}, machine},
        {"blank proxy and script", false, UserProxySettings{false, u"  ", u" \t", u"<local>"}, machine},
        {"proxy with blanks around it", false, UserProxySettings{false, u"", u" proxy:8080 ", u" <local> "},
         Fixed(u"proxy:8080", u"<local>")},
    };
    for (const Case& c : cases) {
        // Puts the case's name in any failure message, since every case runs through one
        // EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseProxy(c.systemResolves, c.user), c.expected);
    }
}

} // namespace
} // namespace n640
