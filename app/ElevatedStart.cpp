#include "app/ElevatedStart.h"

namespace n640 {
namespace {

constexpr char16_t kRunNormally[] = u" Start the driver without \"Run as administrator\".";

} // namespace

StartDecision DecideStart(const StartFacts& facts) {
    if (!facts.elevated) return {};
    // No shell, or an elevated one: nothing in the session runs at a lower level to start the
    // copy (Wine runs every program elevated and often without a shell window).
    if (!facts.shellFound || facts.shellElevation == ElevationAnswer::Elevated) return {};
    if (facts.handedOver)
        return {StartDecision::Refuse,
                std::u16string(u"The driver was started at the user's normal level but runs as administrator "
                               u"again: it does not run elevated.") +
                    kRunNormally};
    if (facts.shellElevation != ElevationAnswer::NotElevated)
        return {StartDecision::Refuse,
                std::u16string(u"The driver runs as administrator and the level of the desktop shell cannot be "
                               u"read.") +
                    kRunNormally};
    return {StartDecision::HandOver, {}};
}

bool TakeHandOverArgument(std::vector<std::u16string>& args) {
    bool found = false;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == kFromElevatedArgument) {
            it = args.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

namespace {

std::u16string Quoted(const std::u16string& arg) {
    if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) return arg;
    std::u16string out = u"\"";
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Before the closing quote, too.
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

} // namespace

std::u16string HandOverCommandLine(const std::vector<std::u16string>& args) {
    std::u16string line;
    for (const std::u16string& arg : args) {
        line += Quoted(arg);
        line.push_back(u' ');
    }
    line += kFromElevatedArgument;
    return line;
}

std::u16string HandOverFailedText() {
    return std::u16string(u"The driver runs as administrator and the desktop shell did not start it at the "
                          u"user's normal level.") +
           kRunNormally;
}

} // namespace n640
