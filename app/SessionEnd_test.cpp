#include "app/SessionEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ElevatedFront.h"
#include "app/MainWindowModel.h"
#include "app/ProfileMenuModel.h"
#include "i18n/LanguageTable.h"

namespace n640 {
namespace {

class CFakeHold final : public ISessionEndHold {
public:
    bool refuse = false;
    std::vector<std::u16string> calls;
    bool Hold(std::u16string_view reason) override {
        calls.push_back(u"hold " + std::u16string(reason));
        return !refuse;
    }
    void Release() override { calls.push_back(u"release"); }
};

// The hold follows the apply: taken once when a run starts, given back once when it answers, and
// the session may end exactly while no run is in progress.
TEST(SessionEnd, HoldFollowsTheApply) {
    CFakeHold hold;
    CSessionEndGuard guard(hold);
    guard.Follow(false, u"");
    EXPECT_TRUE(hold.calls.empty());
    EXPECT_TRUE(guard.MayEnd(false));

    guard.Follow(true, u"Das Profil wird in die Maus geschrieben\u2026");
    guard.Follow(true, u"ignored: already held");
    EXPECT_TRUE(guard.Holding());
    EXPECT_FALSE(guard.MayEnd(true));
    guard.Follow(false, u"");
    guard.Follow(false, u"");
    guard.Follow(true, u"");  // a language file without the text
    EXPECT_EQ(hold.calls, (std::vector<std::u16string>{u"hold Das Profil wird in die Maus geschrieben\u2026", u"release",
                                                       u"hold Writing the profile to the mouse\u2026"}));
}

// A hold the system refused is not given back, and the next run asks again.
TEST(SessionEnd, RefusedHoldIsNotReleased) {
    CFakeHold hold;
    hold.refuse = true;
    CSessionEndGuard guard(hold);
    guard.Follow(true, u"x");
    EXPECT_FALSE(guard.Holding());
    guard.Follow(false, u"");
    hold.refuse = false;
    guard.Follow(true, u"x");
    EXPECT_EQ(hold.calls, (std::vector<std::u16string>{u"hold x", u"hold x"}));
    EXPECT_TRUE(guard.Holding());
}

TEST(SessionEnd, EndPlan) {
    struct Case {
        const char* name;
        bool ending, applyRunning;
        bool wait, close;
    };
    const Case cases[] = {
        {"ends during an apply: wait for it, then close", true, true, true, true},
        {"ends while idle: close at once", true, false, false, true},
        {"the end was called off", false, true, false, false},
        {"the end was called off, idle", false, false, false, false},
    };
    CFakeHold hold;
    CSessionEndGuard guard(hold);
    for (const Case& c : cases) {
        const CSessionEndGuard::EndPlan plan = guard.OnEnd(c.ending, c.applyRunning);
        EXPECT_EQ(plan.waitForApply, c.wait) << c.name;
        EXPECT_EQ(plan.closeProgram, c.close) << c.name;
        // Bounded: a worker that never answers cannot keep the session from ending.
        if (c.wait) {
            EXPECT_GT(plan.waitMs, 0u) << c.name;
            EXPECT_LE(plan.waitMs, 30000u) << c.name;
        }
    }
}

// An apply that ends inside the session's end must not be followed by another (a due automatic
// switch, a click): the system ends the process when the end message returns.
TEST(SessionEnd, NothingNewStartsOnceTheSessionEnds) {
    CFakeHold hold;
    CSessionEndGuard guard(hold);
    EXPECT_TRUE(guard.MayStartApply());
    guard.OnEnd(false, true);  // another program called the end off
    EXPECT_TRUE(guard.MayStartApply());
    guard.OnEnd(true, true);
    EXPECT_FALSE(guard.MayStartApply());
    guard.Follow(false, u"");
    EXPECT_FALSE(guard.MayStartApply());
    EXPECT_FALSE(AdmitApply(!guard.MayStartApply(), true, false) == ApplyAdmission::Run);
}

// A text looked up under a key the language table does not know is empty: every key the window
// shows a text for must be in the table.
TEST(WindowTexts, EveryKeyIsInTheLanguageTable) {
    for (const std::string_view key : {kSessionApplyKey, kElevatedFrontKey, kFollowProgramKey, kUseForProgramKey,
                                       kUseAsDefaultKey, kProgramsFilterKey, kSwitchedTipKey, kSwitchFailedTipKey,
                                       kRulesSaveFailedKey}) {
        EXPECT_GE(LanguageKeyIndex(key), 0) << key;
    }
}

} // namespace
} // namespace n640
