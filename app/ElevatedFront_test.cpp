/*
 * Tests the elevated-front notice against a fake system. The fake answers from a map and records
 * each question it is asked, so the tests check both the result and which questions reached the
 * system. A third test checks which profile buttons count as performing a software function.
 */
#include "app/ElevatedFront.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "functions/FunctionModel.h"

namespace n640 {
namespace {

// An id missing from the map answers Unknown, as a process gone before the question would. The
// asked list holds "self" or the id as text, in call order.
class CFakeElevation final : public IProcessElevation {
public:
    bool self = false;
    std::map<uint32_t, ElevationAnswer> processes;
    std::vector<std::string> asked;
    bool SelfElevated() override {
        asked.push_back("self");
        return self;
    }
    ElevationAnswer ElevationOf(uint32_t id) override {
        asked.push_back(std::to_string(id));
        const auto it = processes.find(id);
        return it == processes.end() ? ElevationAnswer::Unknown : it->second;
    }
};

constexpr uint32_t kOwn = 10;
constexpr uint32_t kEditor = 20;    // an ordinary program
constexpr uint32_t kGame = 30;      // elevated, its token readable
constexpr uint32_t kConsole = 40;   // higher integrity: opening its token is refused
constexpr uint32_t kGone = 50;      // ended before it was asked

TEST(ElevatedFront, WhichWindowInFrontIsSaidOnce) {
    struct Case {
        const char* name;
        uint32_t front;
        bool ready;
        bool say;
    };
    // Each case gets a fresh fake and a fresh notice, so a notice said in one case cannot silence
    // the next.
    const Case cases[] = {
        {"an ordinary program", kEditor, true, false},
        {"an elevated program", kGame, true, true},
        {"a process that refuses the question counts as elevated", kConsole, true, true},
        {"a process gone before the question", kGone, true, false},
        {"no window in front", 0, true, false},
        {"the driver's own window", kOwn, true, false},
        {"an elevated program, but no software function is set", kGame, false, false},
    };
    for (const Case& c : cases) {
        CFakeElevation system;
        system.processes = {{kEditor, ElevationAnswer::NotElevated},
                            {kGame, ElevationAnswer::Elevated},
                            {kConsole, ElevationAnswer::AccessDenied}};
        CElevatedFrontNotice notice(system, kOwn);
        EXPECT_EQ(notice.OnForeground(c.front, c.ready), c.say) << c.name;
        // The fake's self is false, so Watching turns false exactly when this call said the
        // notice.
        EXPECT_EQ(notice.Watching(), !c.say) << c.name;
    }
}

// Once a run: after the notice, no window in front is looked at again. A driver that runs
// elevated itself reaches elevated windows and never says it.
TEST(ElevatedFront, OncePerRunAndNeverWhenElevatedItself) {
    CFakeElevation system;
    system.processes = {{kEditor, ElevationAnswer::NotElevated}, {kGame, ElevationAnswer::Elevated}};
    CElevatedFrontNotice notice(system, kOwn);
    EXPECT_FALSE(notice.OnForeground(kEditor, true));
    EXPECT_TRUE(notice.OnForeground(kGame, true));
    EXPECT_FALSE(notice.OnForeground(kEditor, true));
    EXPECT_FALSE(notice.OnForeground(kGame, true));
    // "self" is asked only once, on the first call, and then cached. After the notice at kGame,
    // the later calls return at said_ before asking anything, so only 20 and 30 reach ElevationOf.
    EXPECT_EQ(system.asked, (std::vector<std::string>{"self", "20", "30"}));

    CFakeElevation elevatedSystem;
    elevatedSystem.self = true;
    elevatedSystem.processes = {{kGame, ElevationAnswer::Elevated}};
    CElevatedFrontNotice elevated(elevatedSystem, kOwn);
    EXPECT_FALSE(elevated.OnForeground(kGame, true));
    EXPECT_FALSE(elevated.Watching());
    EXPECT_FALSE(elevated.OnForeground(kGame, true));
    // With self true the cached answer stops each call before ElevationOf, so the second call asks
    // nothing more.
    EXPECT_EQ(elevatedSystem.asked, (std::vector<std::string>{"self"}));
}

TEST(ElevatedFront, SoftwareFunctionsInTheProfile) {
    struct Case {
        const char* name;
        int input;
        int32_t type;
        uint32_t kind;
        const char16_t* path;
        bool uses;
    };
    // The input is an index into image.buttons. As the case names show, a software type counts
    // only with a non-empty path and on a button other than input 0. A path left over under
    // another type does not count.
    const Case cases[] = {
        {"a program on the back button", 4, kTypeSoftware, kSoftProgram, u"C:\\tools\\run.exe", true},
        {"a sound on wheel down", 6, kTypeSoftware, kSoftSound, u"C:\\ding.wav", true},
        {"an empty path does nothing", 1, kTypeSoftware, kSoftProgram, u"", false},
        {"the left button performs nothing", 0, kTypeSoftware, kSoftProgram, u"C:\\tools\\run.exe", false},
        {"a path left over on another function", 1, kTypeMacro, kSoftProgram, u"C:\\tools\\run.exe", false},
    };
    for (const Case& c : cases) {
        ProfileImage image = ZeroProfileImage();
        // Every button starts at its default type, so only the case's button can make the profile
        // count.
        for (int i = 0; i < kInputCount; ++i) image.buttons[i].type = kDefaultTypes[i];
        image.buttons[c.input].type = c.type;
        image.buttons[c.input].softKind = c.kind;
        SetSoftPath(image.buttons[c.input], c.path);
        EXPECT_EQ(UsesSoftwareFunctions(image), c.uses) << c.name;
    }
}

} // namespace
} // namespace n640
