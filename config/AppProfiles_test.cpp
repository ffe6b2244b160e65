/*
 * Tests of the title pattern matcher, the AppProfiles.ini reader and writer, the reading of the
 * window in front, loading and saving through the file port, and the switcher that decides when
 * the profile follows the program in front. The file tests build a text, parse it and check the
 * rules, the bad lines and the text written back. The switcher tests are tables of steps run in
 * order against a fresh switcher, with the time passed in as plain numbers, so no clock or window
 * system is involved.
 */
#include "config/AppProfiles.h"

#include <gtest/gtest.h>

#include <random>

#include "config/TitlePatternReference.h"
#include "platform/Text.h"
#include "testing/MemoryFiles.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

// An empty program leaves the window with no names at all, so only title rules can match it.
ForegroundWindow Window(std::u16string program, std::u16string title = u"") {
    ForegroundWindow w;
    if (!program.empty()) w.programs.push_back(std::move(program));
    w.title = std::move(title);
    return w;
}

// The last case has many stars and no b in the text: a matcher that retried each star would take
// long; this one must just say false.
TEST(AppProfilesPattern, StarsQuestionMarksAndCase) {
    struct Case {
        std::u16string_view pattern, text;
        bool match;
    } cases[] = {
        {u"*", u"", true},
        {u"*", u"anything", true},
        {u"", u"", true},
        {u"", u"x", false},
        {u"Editor", u"editor", true},
        {u"Editor", u"Editor 2", false},  // the whole title
        {u"*Editor*", u"My Editor - file", true},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"a*b*c", u"axxbyyc", true},
        {u"a*b*c", u"axxbyy", false},
        {u"*.txt", u"notes.txt.bak", false},
        {u"??", u"\U0001F3AE!", true},  // ? is one character, also outside the BMP
        {u"Й*", u"йод", true},           // Cyrillic without case
        {u"*ÉTÉ", u"un été", true},
        {u"**a", u"a", true},
        {u"*a*a*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    // Each failing case is reported with its pattern and text, so a table of many cases still
    // shows which one broke.
    for (const Case& c : cases) {
        EXPECT_EQ(MatchTitlePattern(c.pattern, c.text), c.match)
            << std::string(c.pattern.begin(), c.pattern.end()) << " / " << std::string(c.text.begin(), c.text.end());
    }
}

// Random patterns and titles over a few letters, * and ?, where backtracking matchers go wrong or
// slow: the matcher agrees with the plain table everywhere.
TEST(AppProfilesPattern, AgreesWithThePlainTableOnRandomPatterns) {
    // A fixed seed, so a failing pair is drawn again on every run.
    std::mt19937 random(640);
    // The first five units are letters (a, A, b, é, É), so a draw of wild = false gives letters
    // only; with wild the * is drawn twice as often as the ?.
    const std::u16string alphabet = u"aAb\u00E9\u00C9?**";
    // A word of 0..most units; the u'a' fill only sizes the string and is overwritten unit by
    // unit.
    const auto word = [&](size_t most, bool wild) {
        std::u16string w(random() % (most + 1), u'a');
        for (char16_t& c : w) c = alphabet[random() % (wild ? alphabet.size() : 5)];
        return w;
    };
    // Every hundredth round draws a pattern of up to 200 and a text of up to 300 units, so the
    // pattern spans more than one 64-bit word of states.
    for (int i = 0; i < 20000; ++i) {
        const std::u16string pattern = word(i % 100 == 0 ? 200 : 12, true);
        const std::u16string text = word(i % 100 == 0 ? 300 : 16, false);
        // ASSERT stops at the first pair that differs from the reference, so the output names one
        // pattern and one text.
        ASSERT_EQ(MatchTitlePattern(pattern, text), testing::ReferenceMatch(pattern, text))
            << Utf16ToUtf8(pattern) << " / " << Utf16ToUtf8(text);
    }
    // Past one word of states: a pattern of 2000 letters after a *.
    const std::u16string longText = std::u16string(4000, u'a') + u"b";
    // After the * come 2000 pattern units, about 32 words of states; the text ends in b, so the
    // pattern matches, and with c in place of b it must not.
    EXPECT_TRUE(MatchTitlePattern(u"*" + std::u16string(1999, u'a') + u"b", longText));
    EXPECT_FALSE(MatchTitlePattern(u"*" + std::u16string(1999, u'a') + u"c", longText));
    // The * is the pattern's 64th unit, so the letters after it begin past the first 64-unit word.
    EXPECT_TRUE(MatchTitlePattern(std::u16string(63, u'?') + u"*" + std::u16string(64, u'a') + u"b", longText));
}

// A file saved as UTF-16 by a Windows editor, either byte order: read as its text, written back
// as UTF-8 (with the UTF-8 byte-order mark in place of the UTF-16 one).
TEST(AppProfilesFile, Utf16FilesAreReadAndWrittenBackAsUtf8) {
    // é is one UTF-16 unit and U+1F3AE a surrogate pair of two; both lines end in CR LF, which
    // must come through the conversion.
    const std::u16string text = u"program sp\u00E9l.exe = 2\r\ntitle *\U0001F3AE* = 3\r\n";
    // The byte-order mark for the chosen order, then each unit's two bytes in that order; a
    // surrogate pair goes out as its two units.
    const auto encode = [&](bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    };
    for (const bool little : {true, false}) {
        const CAppProfiles p = CAppProfiles::Parse(encode(little));
        EXPECT_TRUE(p.WasUtf16());
        ASSERT_EQ(p.Rules().size(), 2u);
        EXPECT_EQ(p.Rules()[0].pattern, u"sp\u00E9l.exe");
        EXPECT_EQ(p.Rules()[1].pattern, u"*\U0001F3AE*");
        // The UTF-8 byte-order mark takes the place of the UTF-16 one and the CR LF endings stay.
        EXPECT_EQ(p.Text(), "\xEF\xBB\xBF" + Utf16ToUtf8(text));
    }
    // An odd last byte is half a character: a replacement character on a line of its own.
    const CAppProfiles odd = CAppProfiles::Parse(encode(true) + "x");
    EXPECT_EQ(odd.Rules().size(), 2u);
    EXPECT_EQ(odd.BadLines().size(), 1u);
    // Plain ASCII with no byte-order mark is not taken for UTF-16.
    EXPECT_FALSE(CAppProfiles::Parse("program a = 1\n").WasUtf16());
}

TEST(AppProfilesFile, ReadsRulesAndReportsBadLinesWithTheirNumbers) {
    // Each line as read and as written again: comments and bad lines as they were, in their
    // places, rules in their written form.
    struct Line {
        const char* read;
        const char* written = nullptr;  // nullptr: as read
    } lines[] = {
        {"; linked programs"},
        {"program game.exe = 2"},
        {"title *Editor* = 3"},
        {"PROGRAM\tC:\\Games\\other.exe=4", "program C:\\Games\\other.exe = 4"},
        {"program game.exe = 9"},
        {"title = 1"},
        {"window x = 1"},
        {"just text"},
        {"default = 5"},
        {"default = 4"},
        {"title a = b = 1"},
        {"program \xff\xfe = 1"},
        {""},
        {"# end"},
    };
    // Both texts end every line in LF, so the written text can be compared whole.
    std::string text, written;
    for (const Line& line : lines) {
        text += std::string(line.read) + "\n";
        written += std::string(line.written ? line.written : line.read) + "\n";
    }
    const CAppProfiles p = CAppProfiles::Parse(text);
    const auto rules = p.Rules();
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].pattern, u"game.exe");
    EXPECT_EQ(rules[0].slot, 2);
    EXPECT_EQ(rules[1].kind, AppRuleKind::Title);
    EXPECT_EQ(rules[1].pattern, u"*Editor*");
    EXPECT_EQ(rules[2].pattern, u"C:\\Games\\other.exe");
    // "title a = b = 1": the slot is taken after the last =, and the rest, trimmed, is the pattern
    // "a = b".
    EXPECT_EQ(rules[3].pattern, u"a = b");  // the slot follows the last =
    EXPECT_EQ(p.DefaultSlot(), 5);
    std::vector<int> badNumbers;
    for (const auto& b : p.BadLines()) badNumbers.push_back(b.number);
    EXPECT_EQ(badNumbers, (std::vector<int>{5, 6, 7, 8, 10, 12}));
    EXPECT_EQ(p.BadLines()[0].text, "program game.exe = 9");
    EXPECT_EQ(p.BadLines()[0].reason, "the slot is 1..5");
    EXPECT_EQ(p.BadLines()[4].reason, "a second default");

    const std::string again = p.Text();
    EXPECT_EQ(again, written);
    // Parsing the written text and writing it again gives the same bytes, as the fuzz target also
    // checks.
    EXPECT_EQ(CAppProfiles::Parse(again).Text(), again);
}

// A byte-order mark and CR LF endings come back unchanged, and a line added by Link takes the
// first line's CR LF.
TEST(AppProfilesFile, KeepsByteOrderMarkAndLineEndings) {
    const std::string text = "\xEF\xBB\xBFprogram a.exe = 1\r\nnonsense\r\n";
    CAppProfiles p = CAppProfiles::Parse(text);
    EXPECT_EQ(p.Text(), text);
    ASSERT_TRUE(p.Link(AppRuleKind::Title, u"x", 2));
    EXPECT_EQ(p.Text(), text + "title x = 2\r\n");
    // Each line keeps its own ending, also a CR that belongs to the line's text.
    const std::string mixed = "# lf\nprogram b = 2\r\nodd\r\r\n";
    EXPECT_EQ(CAppProfiles::Parse(mixed).Text(), mixed);
    EXPECT_EQ(CAppProfiles::Parse(mixed).BadLines().at(0).text, "odd\r");
    // A last line without its line ending is still read.
    EXPECT_EQ(CAppProfiles::Parse("default = 3").DefaultSlot(), 3);
}

// Both a title rule and a program rule match "The Game" from game.exe; the one earlier in the file
// wins.
TEST(AppProfilesFile, MatchTakesTheFirstRuleInFileOrderThenTheDefault) {
    const CAppProfiles p = CAppProfiles::Parse(
        "title *Game* = 4\n"
        "program C:\\Games\\game.exe = 2\n"
        "program GAME2.EXE = 3\n");
    EXPECT_EQ(p.Match(Window(u"game.exe", u"The Game")), 4);  // the title rule stands first
    // The rule's pattern C:\Games\game.exe matches the bare name game.exe: only the file name part
    // is compared.
    EXPECT_EQ(p.Match(Window(u"game.exe", u"Launcher")), 2);  // the rule's folder does not count
    // The window's own name given as a path matches too, and GAME2.EXE matches game2.exe without
    // case.
    EXPECT_EQ(p.Match(Window(u"/opt/game2.exe", u"")), 3);
    EXPECT_EQ(p.Match(Window(u"other", u"")), std::nullopt);  // no default: stay
    ForegroundWindow wine;  // several names: the executable and the WM_CLASS words
    // No rule names wine64-preloader; the program rule matches through one of the other names.
    wine.programs = {u"wine64-preloader", u"game2.exe", u"Game2.exe"};
    EXPECT_EQ(p.Match(wine), 3);
    const CAppProfiles withDefault = CAppProfiles::Parse("program a = 2\ndefault = 1\n");
    // No rule matches b, so the default line gives slot 1.
    EXPECT_EQ(withDefault.Match(Window(u"b")), 1);

    // The rule that matched, for saying why a switch happened; none when the default applies.
    const AppRule* byTitle = p.MatchingRule(Window(u"game.exe", u"The Game"));
    ASSERT_NE(byTitle, nullptr);
    EXPECT_EQ(byTitle->kind, AppRuleKind::Title);
    EXPECT_EQ(byTitle->pattern, u"*Game*");
    const AppRule* byName = p.MatchingRule(wine);
    ASSERT_NE(byName, nullptr);
    // MatchingRule returns the rule as the file has it, GAME2.EXE, not the window's name that
    // matched it.
    EXPECT_EQ(byName->pattern, u"GAME2.EXE");  // as written in the file, whichever name matched it
    EXPECT_EQ(withDefault.MatchingRule(Window(u"b")), nullptr);
}

TEST(AppProfilesFile, LinkUnlinkAndDefaultEditInPlace) {
    CAppProfiles p = CAppProfiles::Parse("# mine\nprogram Game.exe = 2\nbroken\ntitle *Doc* = 3\n");
    // /home/u/GAME.EXE names the same program as the existing Game.exe rule, so that rule keeps
    // its written pattern and only its slot becomes 5, as the expected text below shows.
    EXPECT_TRUE(p.Link(AppRuleKind::Program, u"/home/u/GAME.EXE", 5));  // same program: its slot changes
    // The pattern is trimmed: the rule written is "program new.exe = 1".
    EXPECT_TRUE(p.Link(AppRuleKind::Program, u"  new.exe ", 1));
    // Refused, in order: an empty pattern, slot 6, a pattern with a line break (it could not stay
    // on one line) and a lone high surrogate.
    EXPECT_FALSE(p.Link(AppRuleKind::Program, u"", 1));
    EXPECT_FALSE(p.Link(AppRuleKind::Program, u"a.exe", 6));
    EXPECT_FALSE(p.Link(AppRuleKind::Title, u"two\nlines", 1));
    EXPECT_FALSE(p.Link(AppRuleKind::Title, std::u16string(1, char16_t(0xD800)), 1));
    // With no default line in the file, the new one is added at the end, after the linked rule.
    EXPECT_TRUE(p.SetDefault(4));
    EXPECT_EQ(p.Text(), "# mine\nprogram Game.exe = 5\nbroken\ntitle *Doc* = 3\nprogram new.exe = 1\ndefault = 4\n");
    // "*doc*" removes the "*Doc*" rule: patterns are compared as they match, without case.
    EXPECT_EQ(p.Unlink(AppRuleKind::Title, u"*doc*"), 1);
    EXPECT_EQ(p.Unlink(AppRuleKind::Program, u"missing.exe"), 0);
    // Removing the default takes its line away; the comment and the bad line "broken" stay where
    // they were.
    EXPECT_TRUE(p.SetDefault(std::nullopt));
    EXPECT_EQ(p.Text(), "# mine\nprogram Game.exe = 5\nbroken\nprogram new.exe = 1\n");
}

// The driver's pause: on unless the file says off; one line, kept in place, never a rule.
TEST(AppProfilesFile, FollowSwitch) {
    // Each case: the text, whether it follows, how many bad lines, and the text written back.
    struct Case {
        const char* text;
        bool following;
        size_t badLines;
        const char* written;
    } cases[] = {
        {"program a.exe = 1\n", true, 0, "program a.exe = 1\n"},
        {"follow = off\n", false, 0, "follow = off\n"},
        {" FOLLOW=Off \n", false, 0, "follow = off\n"},
        {"follow = 1\n", true, 1, "follow = 1\n"},  // not a slot: on or off
        {"follow = off\nfollow = on\n", false, 1, "follow = off\nfollow = on\n"},  // the first one counts
    };
    for (const Case& c : cases) {
        const CAppProfiles p = CAppProfiles::Parse(c.text);
        EXPECT_EQ(p.Following(), c.following) << c.text;
        EXPECT_EQ(p.BadLines().size(), c.badLines) << c.text;
        EXPECT_EQ(p.Text(), c.written) << c.text;
    }
    // The file ends in CR LF, so a follow line added later ends in CR LF too.
    CAppProfiles p = CAppProfiles::Parse("program a.exe = 1\r\n");
    EXPECT_FALSE(CAppProfiles::Parse("follow = off\n").HasRules());  // a pause alone follows nothing
    // With no follow line, switching on adds none, since on is what a missing line means.
    p.SetFollowing(true);
    EXPECT_EQ(p.Text(), "program a.exe = 1\r\n");  // on is the default: no line for it
    // Switching off twice still writes one follow line.
    p.SetFollowing(false);
    p.SetFollowing(false);
    EXPECT_EQ(p.Text(), "program a.exe = 1\r\nfollow = off\r\n");
    EXPECT_EQ(p.Match(Window(u"a.exe")), 1);  // the pause is the driver's: rules still match
    // Switching on again rewrites the existing line to "follow = on" in its place rather than
    // removing it.
    p.SetFollowing(true);
    EXPECT_TRUE(p.Following());
    EXPECT_EQ(p.Text(), "program a.exe = 1\r\nfollow = on\r\n");
}

// The own process's windows are never asked anything (that would wait for the busy window
// thread); a program the system will not name still switches by its title.
TEST(AppProfilesForeground, ReadsOnlyOtherProcessesWindows) {
    // Rows: a window of another program; the driver's own window (process 3), named as
    // N640Driver.exe without asking; the taskbar class, taken as the desktop; no window at all;
    // and a program whose path the system refused, left with no name but still asked for its
    // title.
    struct Case {
        bool any;
        uint32_t process;  // the driver's is 3
        const char16_t* windowClass;
        std::u16string path;
        bool desktop;
        std::vector<std::u16string> programs;
        std::u16string title;
        bool asked;
    } cases[] = {
        {true, 7, u"GameWnd", u"C:\\Games\\Game1.exe", false, {u"Game1.exe"}, u"First game", true},
        {true, 3, u"GameWnd", u"C:\\N640\\N640Driver.exe", false, {u"N640Driver.exe"}, u"", false},
        {true, 7, u"Shell_TrayWnd", u"C:\\Windows\\explorer.exe", true, {}, u"", false},
        {false, 0, u"", u"", true, {}, u"", false},
        {true, 9, u"Protected", u"", false, {}, u"First game", true},  // the system refused the path
    };
    for (const Case& c : cases) {
        // Set by either callback, so the row shows whether the window was asked anything.
        bool asked = false;
        ForegroundFacts facts;
        facts.any = c.any;
        facts.process = c.process;
        facts.ownProcess = 3;
        facts.windowClass = c.windowClass;
        // The path callback gives the row's path; the title callback always gives "First game", so
        // a row's title is empty exactly where nothing was asked.
        const ForegroundWindow w = ReadForeground(
            facts, [&] { asked = true; return c.path; }, [&] { asked = true; return std::u16string(u"First game"); });
        EXPECT_EQ(w.desktop, c.desktop) << Utf16ToUtf8(c.path);
        EXPECT_EQ(w.programs, c.programs) << Utf16ToUtf8(c.path);
        EXPECT_EQ(w.title, c.title) << Utf16ToUtf8(c.path);
        EXPECT_EQ(asked, c.asked) << Utf16ToUtf8(c.path);
    }
    // A program the system refused to name still switches: the title rule matches after the 300 ms
    // debounce, from active slot 1 to 2.
    CAppSwitcher switcher(CAppProfiles::Parse("title First* = 2\n"));
    ForegroundFacts refused;
    refused.any = true;
    refused.process = 9;
    refused.ownProcess = 3;
    switcher.OnForeground(
        ReadForeground(refused, [] { return std::u16string(); }, [] { return std::u16string(u"First game"); }), 0);
    EXPECT_EQ(switcher.Due(kAppSwitchDebounceMs, 1), 2);
}

// Load tells a missing file (no rules) from one it did not read, with the port's reason and, for a
// file over the limit, its real size.
TEST(AppProfilesFile, LoadSaysWhyTheRulesWereNotRead) {
    // Real files in a temporary folder: rules.ini of 18 bytes, large.ini 18 bytes over the limit,
    // and a folder with a file's name.
    testing::CTempDir dir;
    const std::string small = "program a.exe = 2\n", large = small + std::string(kAppProfilesMaxBytes, '#');
    testing::WriteBytes(dir / "rules.ini", small.data(), small.size());
    testing::WriteBytes(dir / "large.ini", large.data(), large.size());
    std::filesystem::create_directory(dir / "folder.ini");
    struct Case {
        const char* file;
        Failure kind;
        bool usable;
        uint64_t size;  // 0: not checked
        size_t rules;
    };
    const Case cases[] = {
        {"rules.ini", Failure::None, true, 18, 1},
        {"absent.ini", Failure::NotFound, true, 0, 0},
        {"large.ini", Failure::Other, false, kAppProfilesMaxBytes + 18, 0},
#ifndef _WIN32  // there a folder is refused as access denied
        {"folder.ini", Failure::Other, false, 0, 0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts with a default already in place, so the last check shows that Load
        // clears out whatever the outcome.
        CAppProfiles rules = CAppProfiles::Parse("default = 3\n");
        const CAppProfiles::Loaded loaded = CAppProfiles::Load(CSystemFiles::Instance(), dir / c.file, rules);
        EXPECT_EQ(loaded.error.kind, c.kind);
        EXPECT_EQ(loaded.Usable(), c.usable);
        // A message comes with every outcome but None; a missing file also says why.
        EXPECT_EQ(loaded.error.message.empty(), c.kind == Failure::None) << loaded.error.message;
        if (c.size != 0) {
            EXPECT_EQ(loaded.size, c.size);
        }
        EXPECT_EQ(rules.Rules().size(), c.rules);
        EXPECT_FALSE(rules.DefaultSlot().has_value());  // what was there before is never kept
    }
}

// The in-memory file port first, then the real file system for a save and load of non-ASCII text.
TEST(AppProfilesFile, LoadAndSave) {
    testing::CMemoryFiles files;
    CAppProfiles p;
    CAppProfiles::Loaded loaded = CAppProfiles::Load(files, "AppProfiles.ini", p);
    EXPECT_EQ(loaded.error.kind, Failure::NotFound);
    EXPECT_TRUE(loaded.Usable());  // no file: no rules
    // A file larger than the limit is not read in part: saving part of it would lose the rest.
    files.files["AppProfiles.ini"] = "program a = 1\n" + std::string(kAppProfilesMaxBytes, '#');
    loaded = CAppProfiles::Load(files, "AppProfiles.ini", p);
    EXPECT_FALSE(loaded.Usable());
    EXPECT_GT(loaded.size, kAppProfilesMaxBytes);
    EXPECT_TRUE(p.Rules().empty());

    testing::CTempDir dir;
    // The file's place in the data directory, here a temporary folder.
    const auto file = CAppProfiles::PathIn(dir.path());
    ASSERT_TRUE(p.Link(AppRuleKind::Title, u"Ünïcödé *", 2));
    ASSERT_EQ(p.Save(CSystemFiles::Instance(), file), Failure::None);
    CAppProfiles back;
    ASSERT_EQ(CAppProfiles::Load(CSystemFiles::Instance(), file, back).error.kind, Failure::None);
    EXPECT_EQ(back.Text(), "title Ünïcödé * = 2\n");
    // After the save no temporary file is left beside the real one.
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file)));
}

TEST(AppProfilesFile, DesktopWindowClasses) {
    EXPECT_TRUE(IsDesktopWindowClass(u"Progman"));
    EXPECT_TRUE(IsDesktopWindowClass(u"Shell_TrayWnd"));
    EXPECT_FALSE(IsDesktopWindowClass(u"Notepad"));
}

// ---- the switcher -------------------------------------------------------------------------

struct Step {
    // One step of a switcher case: a foreground change, a question for the due slot, the end of an
    // apply, or a check of NextDueMs.
    enum Op { Front, Due, Finish, Next } op;
    uint64_t t = 0;
    ForegroundWindow window{};
    // The active slot the owner reports to Due; 1 unless a step says otherwise.
    int active = 1;                   // Due: the active slot
    // One field serves both questions: the slot Due returns, or the time NextDueMs names; nullopt
    // when nothing is expected.
    std::optional<uint64_t> expect{};  // Due: the slot switched to; Next: NextDueMs
};

Step FrontAt(uint64_t t, ForegroundWindow w) { return Step{Step::Front, t, std::move(w)}; }
// A step with a due slot; the window field is left empty.
Step DueAt(uint64_t t, int active, std::optional<uint64_t> slot) { return Step{Step::Due, t, {}, active, slot}; }
Step Finished() { return Step{Step::Finish}; }
Step NextDue(std::optional<uint64_t> at) { return Step{Step::Next, 0, {}, 0, at}; }

// The desktop window carries a name as well, so only the desktop flag can be what makes the
// switcher ignore it.
ForegroundWindow Desktop() {
    ForegroundWindow w = Window(u"xfdesktop");
    w.desktop = true;
    return w;
}

// Worked case: game2.exe at 200 replaces game1.exe's target, so nothing is due at 300 or 499 and
// slot 3 is due at 500 = 200 + 300. In the apply case game3.exe arrives at 450, so NextDueMs gives
// 750 once the apply is finished and slot 4 is due at 900. In the failed case the active slot is
// still 1 after the apply, and slot 2 comes back only when game1.exe is reported in front again at
// 2100, at 2400.
TEST(AppSwitcher, Cases) {
    const std::string rules =
        "program game1.exe = 2\n"
        "program game2.exe = 3\n"
        "program game3.exe = 4\n"
        "title *Game* = 5\n"
        "program same.exe = 2\n";
    struct Case {
        const char* name;
        std::string rules;
        std::vector<Step> steps;
    } cases[] = {
        {"program after the debounce", rules,
         {FrontAt(0, Window(u"game1.exe")), NextDue(300), DueAt(299, 1, std::nullopt), DueAt(300, 1, 2),
          NextDue(std::nullopt)}},
        {"title pattern", rules, {FrontAt(10, Window(u"xterm", u"My Game")), DueAt(310, 1, 5)}},
        {"first rule in file order wins", "title *Game* = 5\nprogram game1.exe = 2\n",
         {FrontAt(0, Window(u"game1.exe", u"Game One")), DueAt(300, 1, 5)}},
        {"default when no rule matches", rules + "default = 1\n",
         {FrontAt(0, Window(u"game1.exe")), DueAt(300, 1, 2), Finished(), FrontAt(1000, Window(u"editor")),
          DueAt(1300, 2, 1)}},
        {"paused: the program in front is not followed", rules + "default = 1\nfollow = off\n",
         {FrontAt(0, Window(u"game1.exe")), NextDue(std::nullopt), DueAt(300, 1, std::nullopt)}},
        {"no rule and no default: the profile stays", rules,
         {FrontAt(0, Window(u"game1.exe")), FrontAt(100, Window(u"editor")), NextDue(std::nullopt),
          DueAt(1000, 1, std::nullopt)}},
        {"the driver's own window is ignored", rules + "default = 1\n",
         {FrontAt(0, Window(u"game1.exe")), FrontAt(100, Window(u"C:\\Program Files\\N640\\n640driver.exe")),
          DueAt(300, 1, 2)}},
        {"the desktop is ignored", rules + "default = 1\n",
         {FrontAt(0, Window(u"game1.exe")), FrontAt(100, Desktop()), DueAt(300, 1, 2)}},
        {"debounce: a target must stay in front", rules,
         {FrontAt(0, Window(u"game1.exe")), FrontAt(200, Window(u"game2.exe")), DueAt(300, 1, std::nullopt),
          DueAt(499, 1, std::nullopt), DueAt(500, 1, 3)}},
        {"another window with the same target keeps the waiting time", rules,
         {FrontAt(0, Window(u"game1.exe")), FrontAt(200, Window(u"same.exe")), DueAt(300, 1, 2)}},
        {"a target that is already active is not applied", rules,
         {FrontAt(0, Window(u"game1.exe")), DueAt(300, 2, std::nullopt), NextDue(std::nullopt)}},
        {"during an apply only the latest target is kept, and run after it", rules,
         {FrontAt(0, Window(u"game1.exe")), DueAt(300, 1, 2), FrontAt(400, Window(u"game2.exe")),
          FrontAt(450, Window(u"game3.exe")), NextDue(std::nullopt), DueAt(900, 1, std::nullopt), Finished(),
          NextDue(750), DueAt(900, 2, 4)}},
        {"back to the applied program during the apply: nothing more", rules,
         {FrontAt(0, Window(u"game1.exe")), DueAt(300, 1, 2), FrontAt(400, Window(u"game2.exe")),
          FrontAt(450, Window(u"game1.exe")), Finished(), DueAt(900, 2, std::nullopt)}},
        {"a failed apply is not repeated until the program in front changes", rules,
         {FrontAt(0, Window(u"game1.exe")), DueAt(300, 1, 2), Finished(), DueAt(2000, 1, std::nullopt),
          FrontAt(2100, Window(u"game1.exe")), DueAt(2400, 1, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAppSwitcher switcher(CAppProfiles::Parse(c.rules));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& s = c.steps[i];
            switch (s.op) {
            case Step::Front: switcher.OnForeground(s.window, s.t); break;
            case Step::Finish: switcher.ApplyFinished(); break;
            case Step::Next: EXPECT_EQ(switcher.NextDueMs(), s.expect); break;
            case Step::Due: {
                const std::optional<int> slot = switcher.Due(s.t, s.active);
                // Due returns an int slot; it is widened to the step's uint64_t form to compare
                // with the expected value.
                EXPECT_EQ(slot ? std::optional<uint64_t>(static_cast<uint64_t>(*slot)) : std::nullopt, s.expect);
                break;
            }
            }
        }
    }
}

// The owner's side of a switch: when it waits, what it runs, and what it does when the apply ends.
struct OwnerStep {
    enum Op { Front, Run, End } op;
    uint64_t t = 0;            // Front, Run
    ForegroundWindow window{};  // Front
    AppSwitchHold hold{};      // Run
    bool ok = false;           // End: the apply's outcome
    int active = 1;            // Run, End: the active slot
    // Run: the answer
    AppSwitchAction::Kind kind = AppSwitchAction::Nothing;
    uint64_t at = 0;
    int slot = 0;
    // End: the answer
    AppApplyEnd::Tip tip = AppApplyEnd::NoTip;
    bool save = false, box = false;
};

OwnerStep Foreground(uint64_t t, const char16_t* program) { return {OwnerStep::Front, t, Window(program)}; }
OwnerStep RunGives(uint64_t t, AppSwitchHold hold, int active, AppSwitchAction::Kind kind, uint64_t at = 0,
                   int slot = 0) {
    // Fields in OwnerStep's declaration order; window is left empty and ok false for a Run step.
    return {OwnerStep::Run, t, {}, hold, false, active, kind, at, slot};
}
OwnerStep EndGives(bool ok, int active, AppApplyEnd::Tip tip, bool save, bool box) {
    // An End step carries no time or window; only its outcome, the active slot and the expected
    // answer.
    OwnerStep s{OwnerStep::End};
    s.ok = ok;
    s.active = active;
    s.tip = tip;
    s.save = save;
    s.box = box;
    return s;
}

// The program linked to a slot in the cases below.
std::u16string GameOf(int slot) { return u"game" + std::u16string(1, char16_t(u'0' + slot)) + u".exe"; }

TEST(AppSwitcher, OwnerWaitsRunsAndEndsTheSwitch) {
    using A = AppSwitchAction;
    using E = AppApplyEnd;
    // Nothing holds the switch back.
    const AppSwitchHold free{};
    // Each of the three holds sets one reason alone: another apply, the progress box, an open
    // message box.
    const AppSwitchHold applying{true, false, 0}, progress{false, true, 0}, box{false, false, 1};
    struct Case {
        const char* name;
        std::vector<OwnerStep> steps;
    } cases[] = {
        {"nothing due", {RunGives(0, free, 1, A::Nothing), Foreground(0, u"editor"), RunGives(500, free, 1, A::Nothing)}},
        {"not due yet: wait for the debounce",
         {Foreground(0, u"game2.exe"), RunGives(100, free, 1, A::WaitUntil, 300), RunGives(300, free, 1, A::Switch, 0, 2)}},
        {"another apply runs: retry, then switch",
         {Foreground(0, u"game2.exe"), RunGives(300, applying, 1, A::WaitUntil, 550),
          RunGives(550, free, 1, A::Switch, 0, 2)}},
        {"the progress box is up: retry", {Foreground(0, u"game2.exe"), RunGives(400, progress, 1, A::WaitUntil, 650)}},
        {"a message box is open: retry", {Foreground(0, u"game2.exe"), RunGives(400, box, 1, A::WaitUntil, 650)}},
        {"target already active", {Foreground(0, u"game2.exe"), RunGives(300, free, 2, A::Nothing)}},
        {"switched: saved, told in the tooltip",
         {Foreground(0, u"game2.exe"), RunGives(300, free, 1, A::Switch, 0, 2), RunGives(301, free, 2, A::Nothing),
          EndGives(true, 2, E::Switched, true, false)}},
        {"another slot chosen during the switch: not saved",
         {Foreground(0, u"game2.exe"), RunGives(300, free, 1, A::Switch, 0, 2),
          EndGives(true, 4, E::Switched, false, false)}},
        {"failed switch: the tooltip, no box, not saved",
         {Foreground(0, u"game2.exe"), RunGives(300, free, 1, A::Switch, 0, 2),
          EndGives(false, 2, E::SwitchFailed, false, false), RunGives(2000, free, 1, A::Nothing)}},
        {"an apply of the user's: saved, or its failure in a box",
         {EndGives(true, 3, E::NoTip, true, false), EndGives(false, 3, E::NoTip, false, true),
          Foreground(0, u"game2.exe"), RunGives(300, free, 1, A::Switch, 0, 2), EndGives(true, 2, E::Switched, true, false),
          EndGives(false, 2, E::NoTip, false, true)}},
        {"the latest target waits for the switch's end",
         {Foreground(0, u"game2.exe"), RunGives(300, free, 1, A::Switch, 0, 2), Foreground(350, u"game3.exe"),
          RunGives(700, free, 2, A::Nothing), EndGives(true, 2, E::Switched, true, false),
          RunGives(700, free, 2, A::Switch, 0, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own switcher with game2.exe on slot 2 and game3.exe on slot 3.
        CAppSwitcher switcher(CAppProfiles::Parse("program game2.exe = 2\nprogram game3.exe = 3\n"));
        // The slot of the last Switch, which the tooltip at the apply's end must name.
        int switchedTo = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const OwnerStep& s = c.steps[i];
            if (s.op == OwnerStep::Front) {
                switcher.OnForeground(s.window, s.t);
            } else if (s.op == OwnerStep::Run) {
                const AppSwitchAction a = switcher.Run(s.t, s.hold, s.active);
                EXPECT_EQ(a.kind, s.kind);
                if (s.kind == A::WaitUntil) {
                    EXPECT_EQ(a.atMs, s.at);
                }
                if (s.kind == A::Switch) {
                    EXPECT_EQ(a.slot, s.slot);
                    EXPECT_EQ(a.program, GameOf(s.slot));
                    switchedTo = a.slot;
                }
            } else {
                // With no switch running the end is the user's own apply: no tooltip, saved when
                // it worked, its failure shown in a box.
                const AppApplyEnd e = switcher.OnApplyEnded(s.ok, s.active);
                EXPECT_EQ(e.tip, s.tip);
                EXPECT_EQ(e.save, s.save);
                EXPECT_EQ(e.showFailure, s.box);
                // Slot and program are checked only when a tooltip is due, as they belong to a
                // switch.
                if (s.tip != E::NoTip) {
                    EXPECT_EQ(e.slot, switchedTo);
                    EXPECT_EQ(e.program, GameOf(switchedTo));
                }
            }
        }
    }
}

} // namespace
} // namespace n640
