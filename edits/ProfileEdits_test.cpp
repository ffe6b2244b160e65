/*
 * Checks the profile-edit rules on zeroed or default-typed images, asserting stored values rather
 * than any display. The DPI tests read all seven level slots back to see table order and refusals.
 * The write-back tests use memcmp of the whole image to show that a refusal changes nothing. The
 * last test sets the process-wide language flag against the language passed in, and restores the
 * flag afterwards.
 */
#include "edits/ProfileEdits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "functions/FunctionModel.h"
#include "i18n/UiLanguage.h"

namespace n640 {
namespace {

// All seven slots, unused ones as 0, so each expectation shows both the order and the cleared
// tail.
std::vector<int> Levels(const ProfileImage& image) {
    std::vector<int> out;
    for (int v : image.settings.dpiLevels) out.push_back(v);
    return out;
}

// Each input gets its default type. The refusal test below relies on input 0 then holding the only
// left click.
ProfileImage WithDefaultTypes() {
    ProfileImage image = ZeroProfileImage();
    for (int i = 0; i < kInputCount; ++i) image.buttons[i].type = kDefaultTypes[static_cast<size_t>(i)];
    return image;
}

TEST(ProfileEdits, DpiClicksKeepOneToSevenLevelsInTableOrder) {
    ProfileImage image = ZeroProfileImage();
    ASSERT_TRUE(SetDpiLevels(image, std::vector<int>{7000}));
    EXPECT_TRUE(ClickDpi(image, 0));                      // 500 after 7000 in click order
    // Table order puts 500 at index 0 and 7000 at index 13, so the rebuild stores 500 first.
    EXPECT_EQ(Levels(image), (std::vector<int>{500, 7000, 0, 0, 0, 0, 0}));
    // Index 13 is 7000, so this deselects it and leaves 500 as the only level.
    EXPECT_TRUE(ClickDpi(image, 13));
    EXPECT_FALSE(ClickDpi(image, 0));                     // the only level stays selected
    EXPECT_EQ(Levels(image), (std::vector<int>{500, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(SetDpiLevels(image, std::vector<int>{750, 1250, 1500, 2000, 2500, 3500, 4000}));
    EXPECT_FALSE(ClickDpi(image, 0));                     // an eighth value does nothing
    EXPECT_FALSE(IsDpiSelected(image, 0));
    EXPECT_TRUE(ClickDpi(image, 1));                      // a selected one is deselected
    // Removing 750 shifts the other six up and zeroes the last slot.
    EXPECT_EQ(Levels(image), (std::vector<int>{1250, 1500, 2000, 2500, 3500, 4000, 0}));
}

TEST(ProfileEdits, DpiRebuildClearsTheSevenIntsAfterTheLevels) {
    ProfileImage image = ZeroProfileImage();
    std::memset(image.settings.reserved0, 0xAB, sizeof image.settings.reserved0);
    image.settings.dpiLevels[0] = 1000;
    ClickDpi(image, 3);
    // reserved0 is counted in bytes: its first 28 bytes are the seven ints cleared after the
    // levels, and byte 28 is the first one left alone.
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(image.settings.reserved0[i], 0) << i;
    EXPECT_EQ(image.settings.reserved0[28], 0xAB);
}

TEST(ProfileEdits, DpiListsOutsideTheRulesAreRefused) {
    ProfileImage image = ZeroProfileImage();
    ASSERT_TRUE(SetDpiLevels(image, std::vector<int>{2000, 500}));
    // Empty, a value outside the table, a repeat and eight values each break one rule of
    // SetDpiLevels.
    const std::vector<std::vector<int>> bad = {{}, {501}, {500, 500}, {500, 750, 1000, 1250, 1500, 2000, 2500, 3000}};
    for (const auto& list : bad) EXPECT_FALSE(SetDpiLevels(image, list));
    // The accepted {2000, 500} survives every refusal and is stored in table order.
    EXPECT_EQ(Levels(image), (std::vector<int>{500, 2000, 0, 0, 0, 0, 0}));
}

TEST(ProfileEdits, ReportRatesMapToIntervals) {
    ProfileImage image = ZeroProfileImage();
    const std::pair<int, int> rates[] = {{125, 8}, {250, 4}, {500, 2}, {1000, 1}};
    for (auto [rate, interval] : rates) {
        ASSERT_TRUE(SetReportRate(image, rate));
        EXPECT_EQ(image.settings.reportInterval, interval);
        EXPECT_EQ(ReportRateOf(image), rate);
    }
    EXPECT_FALSE(SetReportRate(image, 300));
    // The refused 300 keeps the interval of the last accepted rate, 1000 per second.
    EXPECT_EQ(image.settings.reportInterval, 1);
}

TEST(ProfileEdits, ScrollLinesEntryCheck) {
    // Leading zeros go before parsing, so "000" reads as empty and shows 1. "45" and the long run
    // both cap at 30.
    const std::pair<std::u16string, int> cases[] = {
        {u"007", 7}, {u"45", 30}, {u"", 1}, {u"000", 1}, {u"12a", 12}, {u"30", 30}, {u"99999999999", 30},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(CheckScrollLines(text), number);
}

TEST(ProfileEdits, DefaultLabelsFollowTheInterfaceLanguage) {
    ButtonRecord b{};
    SetLabel(b, u"菜单");
    EXPECT_TRUE(TranslateDefaultLabel(b, false));
    EXPECT_EQ(GetLabel(b), u"Menu");
    // The label is already English, so asking for English again changes nothing.
    EXPECT_FALSE(TranslateDefaultLabel(b, false));
    EXPECT_TRUE(TranslateDefaultLabel(b, true));
    EXPECT_EQ(GetLabel(b), u"菜单");
    SetLabel(b, u"Ctrl + C");
    EXPECT_FALSE(TranslateDefaultLabel(b, true));
}

TEST(ProfileEdits, LeftClickAndSniperRulesRefuseWithoutChanges) {
    ProfileImage image = WithDefaultTypes();
    MacroAssignments assignments{};
    const ProfileImage before = image;

    // Input 0 holds the only left click among the default types, so moving it to Menu is refused.
    EXPECT_EQ(WriteBackChoice(image, assignments, {0, kTypeMenu, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::LeftClickRequired);
    // Input 6 is a wheel input, so the sniper is refused there.
    EXPECT_EQ(WriteBackChoice(image, assignments, {6, kTypeSnipe, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::NoSniperOnWheel);
    // The byte comparison shows that neither refusal wrote to the image.
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    EXPECT_EQ(WriteBackMessage(WriteBackOutcome::NoSniperOnWheel, false), u"This key can not use the sniper function!");

    EXPECT_EQ(WriteBackChoice(image, assignments, {0, kTypeClick, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(WriteBackChoice(image, assignments, {4, kTypeSnipe, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::Written);
    // Function choices take their label from FunctionName in the given language.
    EXPECT_EQ(GetLabel(image.buttons[4]), u"SNIPE");
    // A second left click makes the first one free to change.
    EXPECT_EQ(WriteBackChoice(image, assignments, {2, kTypeClick, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(WriteBackChoice(image, assignments, {0, kTypeMenu, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(WriteBackChoice(image, assignments, {1, 0, ChoiceKind::Function, 0, {}}, nullptr, false),
              WriteBackOutcome::NothingChosen);
}

TEST(ProfileEdits, WriteBackByKind) {
    ProfileImage image = WithDefaultTypes();
    MacroAssignments assignments{};
    MacroRecord macro;
    // Zeroing first leaves a NUL after the copied name, which is where WriteBackChoice stops
    // reading it.
    std::memset(&macro, 0, sizeof macro);
    macro.id = 0x15000042;
    std::u16string name = u"Reload";
    std::copy(name.begin(), name.end(), macro.name);

    // 0x00060300 holds modifier bits 3 (ctrl and shift, as EncodeCombination builds them) from bit
    // 8 and key usage 6 from bit 16. The macro passed is ignored for this kind.
    ASSERT_EQ(WriteBackChoice(image, assignments, {3, 0x00060300, ChoiceKind::Combination, 0, {}}, &macro, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(image.buttons[3].type, kTypeCombination);
    EXPECT_EQ(image.buttons[3].comboCode, 0x00060300u);
    EXPECT_EQ(GetLabel(image.buttons[3]), u"Shift + Ctrl + C");

    ASSERT_EQ(WriteBackChoice(image, assignments, {2, 0x15000042, ChoiceKind::Macro, 0, {}}, &macro, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(assignments[2], 0x15000042u);
    EXPECT_EQ(image.buttons[2].macroId, 0x15000042u);
    EXPECT_EQ(GetLabel(image.buttons[2]), u"Reload");
    // A macro whose record is not at hand is assigned all the same, with an empty label.
    ASSERT_EQ(WriteBackChoice(image, assignments, {3, 0x15000043, ChoiceKind::Macro, 0, {}}, nullptr, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(assignments[3], 0x15000043u);
    // Input 3 goes from combination to macro in one write, and the null record gives an empty
    // label.
    EXPECT_EQ(GetLabel(image.buttons[3]), u"");

    // Leaving the macro clears the assignment but keeps macroId.
    ASSERT_EQ(WriteBackChoice(image, assignments, {2, kTypeVolumeUp, ChoiceKind::Function, 0, {}}, &macro, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(assignments[2], 0u);
    EXPECT_EQ(image.buttons[2].macroId, 0x15000042u);
    EXPECT_EQ(GetLabel(image.buttons[2]), u"Volume up");

    // 300 characters, so the checks below show both the path and the label cut to 259.
    const std::u16string longPath(300, u'p');
    // SoftwareCode(1, 4) = 0x06 + ((0xC0 + 0x10 + 4) << 16) = 0x00D40006, and advChoice 1 selects
    // kSoftProgram.
    ASSERT_EQ(
        WriteBackChoice(image, assignments, {4, SoftwareCode(1, 4), ChoiceKind::Software, 1, longPath}, &macro, false),
        WriteBackOutcome::Written);
    EXPECT_EQ(image.buttons[4].softKind, kSoftProgram);
    EXPECT_EQ(image.buttons[4].softCode, 0x00D40006u);
    EXPECT_EQ(GetSoftPath(image.buttons[4]), longPath.substr(0, 259));
    EXPECT_EQ(GetLabel(image.buttons[4]), longPath.substr(0, 259));

    // For Disable the stored type comes from the kind; the value only has to be non-zero.
    ASSERT_EQ(WriteBackChoice(image, assignments, {5, 7, ChoiceKind::Disable, 0, {}}, &macro, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(image.buttons[5].type, kTypeDisable);
    EXPECT_EQ(GetLabel(image.buttons[5]), u"Disable key");

    // Default setting of input 6: type 22, labelled in the interface language.
    ASSERT_EQ(WriteBackChoice(image, assignments, {6, 22, ChoiceKind::Function, 0, {}}, &macro, false),
              WriteBackOutcome::Written);
    EXPECT_EQ(GetLabel(image.buttons[6]), u"Scroll down");
}

// The language comes with the call, whatever the process-wide flag says.
TEST(ProfileEdits, LabelsAndMessagesInTheGivenLanguage) {
    // The flag is process-wide, so it is restored at the end for the tests that follow.
    const bool saved = UiChinese();
    SetUiChinese(false);
    ProfileImage image = WithDefaultTypes();
    MacroAssignments assignments{};
    // The flag says English but the call asks for Chinese, and the label follows the call.
    ASSERT_EQ(WriteBackChoice(image, assignments, {6, 22, ChoiceKind::Function, 0, {}}, nullptr, true),
              WriteBackOutcome::Written);
    EXPECT_EQ(GetLabel(image.buttons[6]), u"滚轮后滚");
    ASSERT_EQ(WriteBackChoice(image, assignments, {5, 7, ChoiceKind::Disable, 0, {}}, nullptr, true),
              WriteBackOutcome::Written);
    EXPECT_EQ(GetLabel(image.buttons[5]), u"禁用按键");
    EXPECT_EQ(WriteBackMessage(WriteBackOutcome::NoSniperOnWheel, true), u"此按键不可使用狙击功能!");
    SetUiChinese(true);
    // Now the flag says Chinese while the call asks for English, and English is returned.
    EXPECT_EQ(WriteBackMessage(WriteBackOutcome::LeftClickRequired, false),
              u"At least one button must be configured as 'Left click'!");
    SetUiChinese(saved);
}

} // namespace
} // namespace n640
