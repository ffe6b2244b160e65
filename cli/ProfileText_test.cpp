/*
 * Checks the ProfileText parsers and formatters against fixed tables of good and bad operands:
 * colours both ways, inputs by picture number or name, FUNCTION operands turned into chooser kinds
 * and values, and bounded numbers. Each loop tags a failed expectation with the text that caused
 * it, so one bad row is easy to find.
 */
#include "cli/ProfileText.h"

#include <gtest/gtest.h>

#include "functions/FunctionModel.h"

namespace n640::cli {
namespace {

// Red is the low byte: 0x00FF8000 splits into BB=FF, GG=80, RR=00 and prints as #0080FF. Parsing
// accepts lower-case digits but needs the leading # and exactly six hex digits.
TEST(ProfileText, ColoursAreRedInTheLowByte) {
    EXPECT_EQ(ColourText(0x000000FF), "#FF0000");
    EXPECT_EQ(ColourText(0x00FF8000), "#0080FF");
    EXPECT_EQ(ParseColour("#0080ff"), 0x00FF8000u);
    for (const char* bad : {"0080FF", "#0080F", "#0080FG", "#0080FF0", ""}) EXPECT_FALSE(ParseColour(bad)) << bad;
}

// Picture numbers are 1-based, so "1" gives index 0 and "7" gives 6. Names match regardless of
// case ("Back" gives 4). "0" and "8" fall outside 1..7.
TEST(ProfileText, InputsByNumberOrName) {
    EXPECT_EQ(ParseInput("1"), 0);  // the driver's picture numbers the inputs 1..7
    EXPECT_EQ(ParseInput("7"), 6);
    EXPECT_FALSE(ParseInput("0"));
    EXPECT_EQ(ParseInput("wheel-down"), 6);
    EXPECT_EQ(ParseInput("Back"), 4);
    EXPECT_FALSE(ParseInput("8"));
    EXPECT_FALSE(ParseInput("thumb"));
}

// Each row gives the operand, the input it is set on, and the kind and value expected back. The
// input matters for "default", whose result depends on which input it is set on.
TEST(ProfileText, FunctionOperands) {
    struct Case {
        const char* text;
        int input;
        ChoiceKind kind;
        uint32_t value;
    };
    const Case cases[] = {
        {"Volume up", 3, ChoiceKind::Function, kTypeVolumeUp},
        {"volume-up", 3, ChoiceKind::Function, kTypeVolumeUp},
        {"SNIPE", 4, ChoiceKind::Function, kTypeSnipe},
        {"screen zoom in", 4, ChoiceKind::Function, kTypeZoomIn},
        {"sreen zoom out", 4, ChoiceKind::Function, kTypeZoomOut},  // as earlier versions spelt it
        {"Ctrl+Shift+C", 3, ChoiceKind::Combination, 0x00060300},
        {"shift", 3, ChoiceKind::Combination, 0x00E10000},
        {"F5", 3, ChoiceKind::Combination, 0x003E0000},
        {"macro:0x15000042", 2, ChoiceKind::Macro, 0x15000042},
        {"disable", 1, ChoiceKind::Disable, 7},
        {"default", 6, ChoiceKind::Function, 22},
        {"program:/usr/bin/true", 4, ChoiceKind::Software, 0x00D40006},
        {"folder:/tmp", 0, ChoiceKind::Software, 0x00F00006},
    };
    for (const auto& c : cases) {
        const FunctionChoice f = ParseFunction(c.input, c.text);
        // ASSERT ends the test at the first row that fails to parse, because kind and value mean
        // nothing once there is an error.
        ASSERT_EQ(f.error, "") << c.text;
        EXPECT_EQ(f.result.kind, c.kind) << c.text;
        EXPECT_EQ(f.result.value, c.value) << c.text;
    }
    // Modifiers with no key, an unknown key name, two plain keys, an empty or non-numeric macro
    // id, an empty path and an unknown prefix must each give an error text.
    for (const char* bad : {"Ctrl+Alt", "Ctrl+Nokey", "A+B", "macro:", "macro:xyz", "sound:", "warp:x"}) {
        EXPECT_NE(ParseFunction(0, bad).error, "") << bad;
    }
}

// Hex such as "0x1F" is refused unless allowHex is set. The 23-digit text must be refused rather
// than wrap around to a value in range.
TEST(ProfileText, Numbers) {
    EXPECT_EQ(ParseNumber("30", 1, 30), 30);
    EXPECT_EQ(ParseNumber("0x1F", 0, 100, true), 31);
    for (const char* bad : {"", "31", "0", "1a", "-", "0x1F", "99999999999999999999999"}) {
        EXPECT_FALSE(ParseNumber(bad, 1, 30)) << bad;
    }
}

} // namespace
} // namespace n640::cli
