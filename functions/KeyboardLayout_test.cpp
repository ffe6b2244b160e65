#include "functions/KeyboardLayout.h"

#include <vector>

#include <gtest/gtest.h>

#include "functions/KeyNames.h"

namespace n640 {
namespace {

// A layout given as rows {virtual key, scan code, text}, the way MapVirtualKeyExW and
// ToUnicodeEx answer for it. Keys not listed have no scan code and no text.
struct LayoutRow {
    uint32_t vk;
    uint32_t scan;
    std::u16string_view text;
};

class TableLayout final : public IKeyboardLayout {
public:
    explicit TableLayout(std::vector<LayoutRow> rows) : rows_(std::move(rows)) {}
    std::u16string CharacterOf(uint32_t vk) const override {
        for (const LayoutRow& r : rows_)
            if (r.vk == vk) return std::u16string(r.text);
        return {};
    }
    uint32_t ScanCodeOf(uint32_t vk) const override {
        for (const LayoutRow& r : rows_)
            if (r.vk == vk) return r.scan;
        return 0;
    }
    uint32_t VirtualKeyOf(uint32_t scan) const override {
        for (const LayoutRow& r : rows_)
            if (r.scan == scan) return r.vk;
        return 0;
    }

private:
    std::vector<LayoutRow> rows_;
};

const TableLayout kUs({{'A', 0x1E, u"a"}, {'Q', 0x10, u"q"}, {'Y', 0x15, u"y"}, {'Z', 0x2C, u"z"},
                       {'1', 0x02, u"1"}, {0xBA, 0x27, u";"}, {0xE2, 0x56, u"\\"}});
// QWERTZ: Y and Z swap places; umlauts on the US punctuation keys; the ISO key left of Y.
const TableLayout kGerman({{'A', 0x1E, u"a"}, {'Y', 0x2C, u"y"}, {'Z', 0x15, u"z"}, {'1', 0x02, u"1"},
                           {0xBA, 0x1A, u"ü"}, {0xC0, 0x27, u"ö"}, {0xDE, 0x28, u"ä"}, {0xDB, 0x0C, u"ß"},
                           {0xE2, 0x56, u"<"}, {0xDC, 0x29, u"^"}});
// AZERTY: A/Q and Z/W swap, M sits where the US semicolon is, the digit row types symbols.
const TableLayout kFrench({{'A', 0x10, u"a"}, {'Q', 0x1E, u"q"}, {'Z', 0x11, u"z"}, {'W', 0x2C, u"w"},
                           {'M', 0x27, u"m"}, {'1', 0x02, u"&"}, {'2', 0x03, u"é"}, {0xBC, 0x32, u","}});
// ЙЦУКЕН: the US positions, Cyrillic characters.
const TableLayout kRussian({{'A', 0x1E, u"ф"}, {'D', 0x20, u"в"}, {'Z', 0x2C, u"я"}, {'Q', 0x10, u"й"},
                            {0xC0, 0x29, u"ё"}, {0xDB, 0x1A, u"х"}});

struct PositionCase {
    const char* layout;
    const IKeyboardLayout* keys;
    uint8_t vk;
    uint8_t usage;
};

// The mouse types the usage of a position; the user's layout decides which character that is.
TEST(KeyboardLayout, CharacterKeysGoToTheUsageOfTheirPosition) {
    const PositionCase cases[] = {
        {"us", &kUs, 'Z', 0x1D},      {"us", &kUs, 'Y', 0x1C},      {"us", &kUs, 0xBA, 0x33},
        {"de", &kGerman, 'Z', 0x1C},  {"de", &kGerman, 'Y', 0x1D},  {"de", &kGerman, 'A', 0x04},
        {"de", &kGerman, 0xBA, 0x2F}, {"de", &kGerman, 0xC0, 0x33}, {"de", &kGerman, 0xDB, 0x2D},
        {"de", &kGerman, 0xE2, 0x64}, {"de", &kGerman, 0xDC, 0x35},
        {"fr", &kFrench, 'A', 0x14},  {"fr", &kFrench, 'Q', 0x04},  {"fr", &kFrench, 'Z', 0x1A},
        {"fr", &kFrench, 'W', 0x1D},  {"fr", &kFrench, 'M', 0x33},  {"fr", &kFrench, '1', 0x1E},
        {"ru", &kRussian, 'A', 0x04}, {"ru", &kRussian, 'Z', 0x1D}, {"ru", &kRussian, 0xC0, 0x35},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(VkToUsage(c.vk, *c.keys), c.usage) << c.layout << " vk " << std::hex << int(c.vk);
        // And back: a stored usage reads as the key the layout puts there.
        EXPECT_EQ(UsageToVk(c.usage, *c.keys), c.vk) << c.layout << " usage " << std::hex << int(c.usage);
    }
}

TEST(KeyboardLayout, KeysWithoutLayoutMeaningKeepTheTable) {
    // A layout that claims every key sits at the US "A" position must not move these.
    class Everywhere final : public IKeyboardLayout {
    public:
        std::u16string CharacterOf(uint32_t) const override { return u"a"; }
        uint32_t ScanCodeOf(uint32_t) const override { return 0x1E; }
        uint32_t VirtualKeyOf(uint32_t) const override { return 0x70; }
    } everywhere;
    for (uint8_t vk : {0x70, 0x7B, 0x0D, 0x20, 0x09, 0x1B, 0x61, 0x6B, 0xA2, 0x5B, 0x26, 0x2E, 0x01, 0x04}) {
        EXPECT_EQ(VkToUsage(vk, everywhere), VkToUsage(vk)) << std::hex << int(vk);
    }
    // Usages that are no character position, and a position whose key is no character key.
    for (uint8_t usage : {0x3A, 0x28, 0x2C, 0x58, 0xE0, 0x52, 0xF0, 0x04, 0x1D}) {
        EXPECT_EQ(UsageToVk(usage, everywhere), UsageToVk(usage)) << std::hex << int(usage);
    }
}

TEST(KeyboardLayout, AKeyTheLayoutDoesNotPlaceKeepsTheTable) {
    EXPECT_EQ(VkToUsage(0xBF, kRussian), 0x38);  // not in the table layout: the US position
    EXPECT_EQ(VkToUsage('B', kFrench), 0x05);
    EXPECT_EQ(UsageToVk(0x05, kFrench), 'B');
    EXPECT_EQ(VkToUsage(0xE2, kRussian), 0);     // no usage anywhere
}

TEST(KeyboardLayout, PortableLayoutIsTheTable) {
    // n640ctl and the report dump depend on this: without a platform layout nothing changes.
    const CPortableKeyboardLayout portable;
    for (int code = 0; code <= 0xFF; ++code) {
        const auto c = static_cast<uint8_t>(code);
        EXPECT_EQ(VkToUsage(c, portable), VkToUsage(c)) << std::hex << code;
        EXPECT_EQ(UsageToVk(c, portable), UsageToVk(c)) << std::hex << code;
    }
    EXPECT_EQ(portable.CharacterOf(0xBA), u"");
    EXPECT_EQ(portable.CharacterOf(0x70), u"");
    EXPECT_EQ(portable.CharacterOf(0x39), u"9");
}

TEST(KeyName, TheLayoutsWholeCharacterInUpperCase) {
    struct Case {
        const char* layout;
        const IKeyboardLayout* keys;
        uint32_t vk;
        std::u16string_view name;
    };
    const Case cases[] = {
        {"us", &kUs, 'A', u"A"},       {"us", &kUs, 0xE2, u"\\"},
        {"de", &kGerman, 'Z', u"Z"},   {"de", &kGerman, 0xC0, u"Ö"}, {"de", &kGerman, 0xBA, u"Ü"},
        {"de", &kGerman, 0xDB, u"ß"},  {"de", &kGerman, 0xE2, u"<"},
        {"fr", &kFrench, '2', u"É"},   {"fr", &kFrench, '1', u"&"},
        {"ru", &kRussian, 'A', u"Ф"},  {"ru", &kRussian, 'Z', u"Я"}, {"ru", &kRussian, 0xC0, u"Ё"},
        {"ru", &kRussian, 0xDB, u"Х"}, {"ru", &kRussian, 0xBF, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.vk, *c.keys), c.name) << c.layout << " " << std::hex << c.vk;
    // Through the stored usage, as the main page labels a combination.
    EXPECT_EQ(CombinationText(0x001C0100, kGerman), u"Ctrl + Z");
    EXPECT_EQ(CombinationText(0x00140100, kFrench), u"Ctrl + A");
    EXPECT_EQ(CombinationText(0x00040400, kRussian), u"Alt + Ф");
}

TEST(KeyName, CharacterNames) {
    struct Case {
        std::u16string_view text;
        std::u16string_view name;
    };
    const Case cases[] = {
        {u"", u""},          {u"z", u"Z"},   {u"ä", u"Ä"},  {u"ÿ", u"Ÿ"},  {u"÷", u"÷"},
        {u"ě", u"Ě"},        {u"ł", u"Ł"},   {u"ž", u"Ž"},  {u"ı", u"I"},  {u"ς", u"Σ"},
        {u"ω", u"Ω"},        {u"ї", u"Ї"},   {u"ґ", u"Ґ"},  {u"ش", u"ش"},  {u"ㅂ", u"ㅂ"},
        {u"ch", u"C"},       // only the first character
        {u"\U0001D41A", u"\U0001D41A"},  // a surrogate pair stays whole
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCharacterName(c.text), c.name);
}

#ifdef _WIN32
// Wine's layout is US: the platform port answers with the US positions and characters.
TEST(KeyboardLayout, WindowsLayoutIsAskedForPositionsAndCharacters) {
    const IKeyboardLayout& layout = PlatformKeyboardLayout();
    EXPECT_EQ(layout.CharacterOf(0xBF), u"/");
    EXPECT_EQ(layout.CharacterOf(0x70), u"");  // F1 has no character
    EXPECT_EQ(layout.ScanCodeOf('Z'), 0x2Cu);
    EXPECT_EQ(layout.VirtualKeyOf(0x2C), uint32_t{'Z'});
    EXPECT_EQ(VkToUsage('Z', layout), 0x1D);
    EXPECT_EQ(KeyName('A', layout), u"A");
}
#endif

} // namespace
} // namespace n640
