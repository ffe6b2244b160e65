// libFuzzer target: any bytes as AppProfiles.ini. Besides the sanitizers, checks that writing the
// file back keeps every rule, the default, the follow switch and every bad line, that a second round changes
// nothing, and that a rule added by Link reads back as it was linked.

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/AppProfiles.h"
#include "platform/Text.h"
#include "testing/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace n640;
    using testing::FuzzCheck;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CAppProfiles p = CAppProfiles::Parse(bytes);
    const std::string text = p.Text();
    const CAppProfiles again = CAppProfiles::Parse(text);
    FuzzCheck(again.Text() == text);
    const auto rules = p.Rules();
    const auto rulesAgain = again.Rules();
    FuzzCheck(rules.size() == rulesAgain.size());
    for (size_t i = 0; i < rules.size() && i < rulesAgain.size(); ++i) {
        FuzzCheck(rules[i].kind == rulesAgain[i].kind && rules[i].pattern == rulesAgain[i].pattern &&
                  rules[i].slot == rulesAgain[i].slot && rules[i].slot >= 1 && rules[i].slot <= 5);
    }
    FuzzCheck(p.DefaultSlot() == again.DefaultSlot());
    FuzzCheck(p.Following() == again.Following());
    FuzzCheck(p.BadLines().size() == again.BadLines().size());
    for (size_t i = 0; i < p.BadLines().size() && i < again.BadLines().size(); ++i) {
        FuzzCheck(p.BadLines()[i].text == again.BadLines()[i].text);
    }

    // The last line of the input as a title: matching ends, whatever the patterns are.
    const size_t cut = bytes.rfind('\n');
    std::u16string title = Utf8ToUtf16(cut == std::string::npos ? bytes : bytes.substr(cut + 1));
    // Link trims the pattern, as the reader trims the line: the title is taken trimmed too.
    while (!title.empty() && (title.back() == u' ' || title.back() == u'\t')) title.pop_back();
    while (!title.empty() && (title.front() == u' ' || title.front() == u'\t')) title.erase(0, 1);
    ForegroundWindow window;
    window.title = title;
    window.programs.push_back(title);
    const auto slot = p.Match(window);
    FuzzCheck(!slot || (*slot >= 1 && *slot <= 5));

    // The same text linked as a title pattern and as a program reads back as linked (a pattern
    // matches its own text).
    const int linkSlot = static_cast<int>(size % 5) + 1;
    for (const AppRuleKind kind : {AppRuleKind::Title, AppRuleKind::Program}) {
        if (!p.Link(kind, title, linkSlot)) continue;
        const CAppProfiles linked = CAppProfiles::Parse(p.Text());
        FuzzCheck(linked.Text() == p.Text());
        bool found = false;
        for (const AppRule& r : linked.Rules()) found = found || (r.kind == kind && r.slot == linkSlot);
        FuzzCheck(found);
        if (kind == AppRuleKind::Title) FuzzCheck(linked.Match(window).has_value());
    }
    return 0;
}
