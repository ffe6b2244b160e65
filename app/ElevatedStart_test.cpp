/*
 * Tests the start-up decision for combinations of elevation, hand-over and shell facts. Also tests
 * the command line built for the handed-over copy, with its quoting and backslash doubling, and
 * the removal of the hand-over switch.
 */
#include "app/ElevatedStart.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

using Kind = StartDecision::Kind;

TEST(ElevatedStart, AnElevatedStartHandsOverOrRefuses) {
    struct Case {
        const char* name;
        StartFacts facts;
        Kind kind;
        const char16_t* says;  // a part of the refusal's text
    };
    // The StartFacts fields are, in order: elevated, handedOver, shellFound, shellElevation.
    const Case cases[] = {
        {"normal start", {false, false, true, ElevationAnswer::NotElevated}, Kind::Run, u""},
        {"normal start without a shell", {false, false, false, ElevationAnswer::Unknown}, Kind::Run, u""},
        {"run as administrator", {true, false, true, ElevationAnswer::NotElevated}, Kind::HandOver, u""},
        {"account control off: the shell is elevated too", {true, false, true, ElevationAnswer::Elevated}, Kind::Run,
         u""},
        {"the handed-over copy is elevated again", {true, true, true, ElevationAnswer::NotElevated}, Kind::Refuse,
         u"again"},
        {"no shell: nothing runs lower to hand over to", {true, false, false, ElevationAnswer::Unknown}, Kind::Run,
         u""},
        {"the shell's token refused", {true, false, true, ElevationAnswer::AccessDenied}, Kind::Refuse,
         u"cannot be read"},
        {"the shell gone meanwhile", {true, false, true, ElevationAnswer::Unknown}, Kind::Refuse, u"cannot be read"},
    };
    for (const Case& c : cases) {
        const StartDecision d = DecideStart(c.facts);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        // A refusal must name its reason and also carry the advice to start without "Run as
        // administrator". Run and HandOver carry empty text.
        if (c.kind == Kind::Refuse) {
            EXPECT_NE(d.text.find(c.says), std::u16string::npos) << c.name;
            EXPECT_NE(d.text.find(u"without \"Run as administrator\""), std::u16string::npos) << c.name;
        } else {
            EXPECT_TRUE(d.text.empty()) << c.name;
        }
    }
}

// The handed-over copy gets the arguments it was started with, whatever they hold, and the switch
// that stops it from handing over again; the switch itself is taken out before the arguments are
// read.
TEST(ElevatedStart, TheHandOverKeepsTheArguments) {
    struct Case {
        std::vector<std::u16string> args;
        const char16_t* line;
    };
    const Case cases[] = {
        {{}, u"--from-elevated"},
        {{u"--simulated-mouse", u"C:\\mouse.bin"}, u"--simulated-mouse C:\\mouse.bin --from-elevated"},
        {{u"C:\\My Files\\m.bin"}, u"\"C:\\My Files\\m.bin\" --from-elevated"},
        {{u"C:\\dir with space\\"}, u"\"C:\\dir with space\\\\\" --from-elevated"},
        {{u"say \"hi\""}, u"\"say \\\"hi\\\"\" --from-elevated"},
        {{u"a\\\"b"}, u"\"a\\\\\\\"b\" --from-elevated"},
        {{u""}, u"\"\" --from-elevated"},
    };
    for (const Case& c : cases) EXPECT_EQ(HandOverCommandLine(c.args), c.line);

    // The switch appears at both ends and every copy is removed. The second call finds none and
    // returns false.
    std::vector<std::u16string> args{u"--from-elevated", u"--simulated-mouse", u"m.bin", u"--from-elevated"};
    EXPECT_TRUE(TakeHandOverArgument(args));
    EXPECT_EQ(args, (std::vector<std::u16string>{u"--simulated-mouse", u"m.bin"}));
    EXPECT_FALSE(TakeHandOverArgument(args));
}

} // namespace
} // namespace n640
