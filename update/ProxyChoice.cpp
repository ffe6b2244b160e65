/*
 * Turns two inputs into a ProxyPlan: the automatic session whenever the system resolves proxies
 * itself, otherwise the machine session unless a non-blank fixed proxy is set, with per-address
 * resolution switched on when detection or a non-blank script address is set. Blank-only strings
 * count as unset throughout.
 */
#include "update/ProxyChoice.h"

#include <algorithm>

namespace n640 {

namespace {

// A setting of nothing but blanks is one left blank.
std::u16string Trimmed(const std::u16string& text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For blanks only, first is end and last is begin, so first < last fails and an empty string
    // results.
    return first < last ? std::u16string(first, last) : std::u16string();
}

} // namespace

ProxyPlan ChooseProxy(bool systemResolves, const std::optional<UserProxySettings>& user) {
    ProxyPlan plan;
    if (systemResolves) {
        plan.session = ProxySession::Automatic;
        return plan;
    }
    if (!user) return plan;

    const std::u16string proxy = Trimmed(user->proxy);
    if (!proxy.empty()) {
        plan.session = ProxySession::Fixed;
        plan.proxy = proxy;
        plan.bypass = Trimmed(user->bypass);
    }
    plan.autoConfigUrl = Trimmed(user->autoConfigUrl);
    plan.autoDetect = user->autoDetect;
    plan.resolve = plan.autoDetect || !plan.autoConfigUrl.empty();
    return plan;
}

} // namespace n640
