#include "app/ProfileMenuModel.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

std::u16string English(std::string_view key) {
    if (key == kUseForProgramKey) return u"Use for a program\u2026";
    if (key == kUseAsDefaultKey) return u"Use when no rule matches";
    return u"?";
}

std::vector<std::u16string> Texts(const CProfileMenuModel& menu) {
    std::vector<std::u16string> out;
    for (const auto& item : menu.Items()) out.push_back(item.text);
    return out;
}

const char kRules[] =
    "; mine\n"
    "program game1.exe = 2\n"
    "title *Editor* = 2\n"
    "program other.exe = 3\n"
    "program Game2.EXE = 2\n"
    "default = 2\n";

TEST(ProfileMenu, ListsTheSlotsProgramsWithTicks) {
    const CAppProfiles rules = CAppProfiles::Parse(kRules);
    EXPECT_EQ(Texts(CProfileMenuModel(rules, 2, English)),
              (std::vector<std::u16string>{u"    Use for a program\u2026", u"\u2713 game1.exe", u"\u2713 Game2.EXE",
                                           u"\u2713 Use when no rule matches"}));
    // Title rules are not programs; another slot's default is no tick here.
    EXPECT_EQ(Texts(CProfileMenuModel(rules, 3, English)),
              (std::vector<std::u16string>{u"    Use for a program\u2026", u"\u2713 other.exe",
                                           u"    Use when no rule matches"}));
}

// Each choice changes only what it names; comments and other rules stay as they were.
TEST(ProfileMenu, ChoicesEditTheRules) {
    struct Case {
        int slot;
        uint32_t id;
        CProfileMenuModel::Outcome outcome;
        const char* after;
    } cases[] = {
        {2, CProfileMenuModel::kFirstProgramId + 1, CProfileMenuModel::Outcome::Changed,
         "; mine\nprogram game1.exe = 2\ntitle *Editor* = 2\nprogram other.exe = 3\ndefault = 2\n"},
        {2, CProfileMenuModel::kDefaultId, CProfileMenuModel::Outcome::Changed,
         "; mine\nprogram game1.exe = 2\ntitle *Editor* = 2\nprogram other.exe = 3\nprogram Game2.EXE = 2\n"},
        {4, CProfileMenuModel::kDefaultId, CProfileMenuModel::Outcome::Changed,
         "; mine\nprogram game1.exe = 2\ntitle *Editor* = 2\nprogram other.exe = 3\nprogram Game2.EXE = 2\ndefault = 4\n"},
        {2, CProfileMenuModel::kLinkId, CProfileMenuModel::Outcome::AskProgram, kRules},
        {3, CProfileMenuModel::kFirstProgramId + 1, CProfileMenuModel::Outcome::None, kRules},  // slot 3 has one
    };
    for (const Case& c : cases) {
        const CProfileMenuModel menu(CAppProfiles::Parse(kRules), c.slot, English);
        CAppProfiles rules = CAppProfiles::Parse(kRules);
        EXPECT_EQ(menu.Choose(c.id, rules), c.outcome) << c.slot << " " << c.id;
        EXPECT_EQ(rules.Text(), c.after) << c.slot << " " << c.id;
    }
}

// The file may have changed while the menu was open: a choice acts on the rules read again.
TEST(ProfileMenu, ChoiceActsOnTheRulesReadAgain) {
    const CProfileMenuModel menu(CAppProfiles::Parse(kRules), 2, English);
    CAppProfiles now = CAppProfiles::Parse("program game1.exe = 2\ndefault = 5\n");
    EXPECT_EQ(menu.Choose(CProfileMenuModel::kDefaultId, now), CProfileMenuModel::Outcome::Changed);
    EXPECT_EQ(now.DefaultSlot(), 5);  // unticking slot 2 leaves slot 5's default alone
    EXPECT_EQ(menu.Choose(CProfileMenuModel::kFirstProgramId + 1, now), CProfileMenuModel::Outcome::Changed);
    EXPECT_EQ(now.Text(), "program game1.exe = 2\ndefault = 5\n");  // already gone: nothing else removed

    CAppProfiles rules;
    EXPECT_TRUE(menu.LinkProgram(rules, u"C:\\Games\\Game3\\GAME3.exe"));
    EXPECT_TRUE(menu.LinkProgram(rules, u"D:\\Other\\game3.EXE"));  // the same program: one rule
    EXPECT_EQ(rules.Text(), "program GAME3.exe = 2\n");
}

TEST(ProfileMenu, TextsAreCutWithoutSplittingACharacter) {
    const std::u16string name = u"a-very-long-program-name-for-the-menu-record.exe";
    const CAppProfiles rules = CAppProfiles::Parse("program " + std::string(name.begin(), name.end()) + " = 1\n");
    const CProfileMenuModel menu(rules, 1, English);
    ASSERT_EQ(menu.Items()[1].text.size(), kProfileMenuTextUnits);
    EXPECT_EQ(menu.Items()[1].text.back(), u'\u2026');
    EXPECT_EQ(menu.Items()[1].program, name);  // the rule is unlinked by its whole name

    // A character outside the basic plane is two units: never cut between them.
    const std::u16string emoji = u"\U0001F3AE";
    EXPECT_EQ(FitMenuText(u"ab" + emoji + u"cd", 4), u"ab\u2026");
    EXPECT_EQ(FitMenuText(u"abc" + emoji + u"d", 5), u"abc\u2026");
    EXPECT_EQ(FitMenuText(u"ab" + emoji, 4), u"ab" + emoji);

    EXPECT_EQ(FormatSwitchTip(u"%1 for %2", u"Profile 2", u"game1.exe"), u"Profile 2 for game1.exe");
    EXPECT_EQ(FormatSwitchTip(u"%2: %1 (100%)", u"P", u"g"), u"g: P (100%)");
    const std::u16string tip = FormatSwitchTip(u"%1 for %2", u"Profile 2", std::u16string(112, u'x') + emoji + u"y");
    EXPECT_EQ(tip.size(), kTrayTipUnits - 1);  // the pair would end at 128: left out whole
}

} // namespace
} // namespace n640
