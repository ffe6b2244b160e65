/*
 * Tests ParseMacroText against texts it must accept, giving the exact items, and texts it must
 * refuse, giving a reason containing a given phrase and no items. Further tests cover the event
 * limit, a round trip from a record to text and back to a byte-identical record, and EmptyMacro's
 * header.
 */
#include "macro/MacroText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace n640 {
namespace {

using K = MacroItemKind;

TEST(MacroText, ReadsKeysAndPausesInOrder) {
    struct Case {
        const char* text;
        std::vector<MacroItem> items;
    };
    // Expected codes are the table's; the third case shows keywords and names in any case, the
    // "ctrl" alias and "delay N" without "ms".
    const Case cases[] = {
        {"press A, 50 ms, release A", {{K::Press, 'A'}, {K::Delay, 50}, {K::Release, 'A'}}},
        {"tap space", {{K::Press, 0x20}, {K::Release, 0x20}}},
        {"  PRESS ctrl ,tap c,delay 30, release Ctrl",
         {{K::Press, 0xA2}, {K::Press, 'C'}, {K::Release, 'C'}, {K::Delay, 30}, {K::Release, 0xA2}}},
        {"press NUM  1, delay 7 ms, release page up",
         {{K::Press, 0x61}, {K::Delay, 7}, {K::Release, 0x21}}},
        {"tap Left Button", {{K::Press, 0x01}, {K::Release, 0x01}}},
        // Pauses next to each other become one, as on the macro page.
        {"press A, 100 ms, 200ms, release A", {{K::Press, 'A'}, {K::Delay, 300}, {K::Release, 'A'}}},
        // A single pause may be as long as the page's delay field takes.
        {"press A, 16777215 ms", {{K::Press, 'A'}, {K::Delay, kMaxTypedDelay}}},
        {"press code 146", {{K::Press, 146}}},
    };
    for (const Case& c : cases) {
        const MacroTextParse parsed = ParseMacroText(c.text);
        // Both checks run for every case, streaming the text so a failure names the case.
        EXPECT_EQ(parsed.error, "") << c.text;
        EXPECT_EQ(parsed.items, c.items) << c.text;
    }
}

TEST(MacroText, RefusesWithTheReasonAndTheItem) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error string is a fragment looked for inside the full message, so the cases pin only
    // the wording that tells the refusals apart.
    const Case cases[] = {
        {"", "no events"},
        {"   ", "no events"},
        {"50 ms, press A", "item 1 \"50 ms\": a macro begins with a key, not a pause"},
        {"press A, hold B", "item 2 \"hold B\": not an event"},
        {"press A,, release A", "item 2 \"\" is empty"},
        {"press A,", "the text ends with a comma"},
        {"press Foo", "item 1 \"press Foo\": unknown key \"Foo\""},
        {"press", "item 1 \"press\": press needs a key"},
        {"press A, 16777216 ms", "a pause is a whole number of milliseconds from 0 to 16777215"},
        {"press A, -5 ms", "a pause is a whole number"},
        {"press A, 300000 ms, 30000 ms", "item 3 \"30000 ms\": pauses next to each other add up to at most 327670 ms"},
        {"press code 0", "unknown key"},
        {"5", "not an event"},
    };
    for (const Case& c : cases) {
        const MacroTextParse parsed = ParseMacroText(c.text);
        // find over the message, not equality, so the "unknown key" hint text after the key name
        // may change freely.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << " -> " << parsed.error;
        // A refused parse must leave items empty, even when earlier items were good.
        EXPECT_TRUE(parsed.items.empty()) << c.text;
    }
}

TEST(MacroText, RefusesMoreEventsThanARecordHolds) {
    std::string text;
    // 500 taps give 1000 events, exactly the limit; appending "press B" makes 1001.
    for (int i = 0; i < 500; ++i) text += (i ? ", " : "") + std::string("tap A");
    EXPECT_EQ(ParseMacroText(text).items.size(), kMacroMaxEvents);
    EXPECT_NE(ParseMacroText(text + ", press B").error.find("at most 1000"), std::string::npos);
}

TEST(MacroText, WhatIsWrittenReadsBackToTheSameRecord) {
    std::vector<MacroItem> items = {{K::Press, 0xA0}, {K::Press, 0x61}, {K::Delay, 42},
                                    {K::Release, 0x61}, {K::Release, 0xA0}, {K::Press, 146}, {K::Release, 146}};
    // The record and the rebuilt one come from identical arguments, so any difference comes from
    // the parsed items alone.
    const auto record = BuildMacro(items, u"3", u"M", 0x15000001);
    ASSERT_TRUE(record);
    const std::string text = MacroEventsText(*record);
    // 146 has no table name, so it is written as "code 146" and must parse back to the same code.
    EXPECT_EQ(text, "press L_Shift, press NUM 1, 42 ms, release NUM 1, release L_Shift, press code 146, release code 146");
    std::vector<MacroItem> again = ParseMacroText(text).items;
    const auto rebuilt = BuildMacro(again, u"3", u"M", 0x15000001);
    ASSERT_TRUE(rebuilt);
    // memcmp compares every byte of the two records, so the round trip must reproduce each event
    // exactly.
    EXPECT_EQ(std::memcmp(&*record, &*rebuilt, sizeof(MacroRecord)), 0);
}

TEST(MacroText, AnEmptyMacroIsKeptByTheLibrary) {
    const MacroRecord r = EmptyMacro(0x01000007, u"Dash");
    // EmptyMacro's header must satisfy IsStoredMacro with no events at all.
    EXPECT_TRUE(IsStoredMacro(r));
    EXPECT_EQ(r.eventCount, 0u);
    EXPECT_EQ(r.repeatCount, 1u);
    EXPECT_EQ(MacroName(r), u"Dash");
}

} // namespace
} // namespace n640
