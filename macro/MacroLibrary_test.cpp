#include "macro/MacroLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "i18n/UiLanguage.h"
#include "platform/Text.h"
#include "testing/RecordingClock.h"
#include "testing/RecordingNotifier.h"
#include "testing/ScriptedFiles.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CRecordingClock;
using testing::CRecordingNotifier;
using testing::CScriptedFiles;
using testing::CTempDir;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr auto P = MacroItemKind::Press;
constexpr auto R = MacroItemKind::Release;
constexpr auto D = MacroItemKind::Delay;
constexpr uint32_t kA = 0x41;

std::vector<uint32_t> Events(const MacroRecord& r) { return std::vector<uint32_t>(r.events, r.events + r.eventCount); }
uint32_t Press(uint32_t k) { return MakeEvent(kEventPress, k); }
uint32_t Release(uint32_t k) { return MakeEvent(kEventRelease, k); }
uint32_t Delay(uint32_t ms) { return MakeEvent(kEventDelay, ms); }

TEST(BuildMacro, RepeatCountRules) {
    struct Case {
        std::u16string_view text;
        uint32_t expected;
    };
    const Case cases[] = {{u"3", 3},         {u"0", 1},          {u"", 1},          {u"12a", 1},   {u"70000", 65533},
                          {u"65533", 65533}, {u"-5", 65533},     {u"1", 1},         {u" 3", 1},    {u"-", 1},
                          {u"-0", 1},        {u"99999999999999999999999", 65533}};
    for (const Case& c : cases) {
        std::vector<MacroItem> items = {{P, kA}, {R, kA}};
        const auto r = BuildMacro(items, c.text, u"m", 0x15000001);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->repeatCount, c.expected) << std::string(c.text.begin(), c.text.end());
    }
    // A single press is a single-press macro whatever was typed; a single release is not.
    std::vector<MacroItem> press = {{D, 5}, {P, kA}};
    EXPECT_EQ(BuildMacro(press, u"7", u"m", 1)->repeatCount, kMacroSinglePress);
    std::vector<MacroItem> release = {{R, kA}};
    EXPECT_EQ(BuildMacro(release, u"7", u"m", 1)->repeatCount, 7u);
}

TEST(BuildMacro, MergesDelaysAndDropsLeadingOnes) {
    std::vector<MacroItem> items = {{D, 30}, {P, kA}, {D, 10}, {D, 20}, {R, kA}};
    const auto r = BuildMacro(items, u"2", u"Jump", 0x15123456);
    ASSERT_TRUE(r);
    EXPECT_EQ(Events(*r), (std::vector<uint32_t>{Press(kA), Delay(30), Release(kA)}));
    EXPECT_EQ(r->size, 4100u + 4 * 5);  // counted before the merge
    EXPECT_EQ(r->magic, kMacroMagic);
    EXPECT_EQ(r->id, 0x15123456u);
    EXPECT_EQ(r->reserved, 0u);
    EXPECT_EQ(MacroName(*r), u"Jump");
    // The page's list shows the merge.
    EXPECT_EQ(items, (std::vector<MacroItem>{{D, 30}, {P, kA}, {D, 30}, {R, kA}}));

    std::vector<MacroItem> longPause = {{P, kA}, {D, 200000}, {D, 200000}, {D, 5}, {R, kA}};
    EXPECT_EQ(Events(*BuildMacro(longPause, u"", u"", 1)), (std::vector<uint32_t>{Press(kA), Delay(327670), Release(kA)}));

    std::vector<MacroItem> none;
    EXPECT_FALSE(BuildMacro(none, u"1", u"m", 1));
}

TEST(BuildMacro, LongListsAreCutAtOneThousandWords) {
    std::vector<MacroItem> items;
    for (int i = 0; i < 700; ++i) {
        items.push_back({P, kA});
        items.push_back({R, kA});
    }
    const auto r = BuildMacro(items, u"1", std::u16string(60, u'n'), 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->eventCount, kMacroMaxEvents);
    EXPECT_EQ(r->events[999], Release(kA));
    EXPECT_EQ(MacroName(*r), std::u16string(39, u'n'));  // always terminated
    EXPECT_EQ(r->name[39], u'\0');
}

TEST(MacroName, OneRuleForEveryNameGiven) {
    struct Case {
        std::u16string name;
        MacroNameCheck check;
    };
    const Case cases[] = {
        {u"", MacroNameCheck::BadLength},
        {u"J", MacroNameCheck::Ok},
        {u"Nachladen ü", MacroNameCheck::Ok},
        {std::u16string(20, u'x'), MacroNameCheck::Ok},
        {std::u16string(21, u'x'), MacroNameCheck::BadLength},
        {u"二十个汉字二十个汉字二十个汉字二十个汉字", MacroNameCheck::Ok},
        // Units, as the page's editor counts them: ten emoji fill the name, eleven do not fit.
        {u"😀😀😀😀😀😀😀😀😀😀", MacroNameCheck::Ok},
        {u"😀😀😀😀😀😀😀😀😀😀😀", MacroNameCheck::BadLength},
        {u"a\nb", MacroNameCheck::ControlCharacter},
        {u"tab\there", MacroNameCheck::ControlCharacter},
        {u"\x1b[31mred", MacroNameCheck::ControlCharacter},
        {u"del\x7f", MacroNameCheck::ControlCharacter},
        {u"next\u0085line", MacroNameCheck::ControlCharacter},
        {u"line\u2028sep", MacroNameCheck::ControlCharacter},
        {u"para\u2029sep", MacroNameCheck::ControlCharacter},
        {u"\u00a0nbsp", MacroNameCheck::Ok},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckMacroName(c.name), c.check) << Utf16ToUtf8(c.name);
}

TEST(GameCategories, TextsFollowTheInterfaceLanguage) {
    SetUiChinese(false);
    EXPECT_EQ(GameCategoryMenuText(1), u"Battlefield 3 ");
    EXPECT_EQ(GameCategoryButtonText(1), u"Battlefield 3");
    EXPECT_EQ(GameCategoryMenuText(21), u"Customize");
    EXPECT_EQ(GameCategoryButtonText(21), u"Customize");
    EXPECT_EQ(GameCategoryButtonText(7), u"Civilization 5 ");
    EXPECT_EQ(GameCategoryMenuText(0), u"");
    EXPECT_EQ(GameCategoryMenuText(22), u"");
    SetUiChinese(true);
    EXPECT_EQ(GameCategoryMenuText(5), u"军团要塞2");
    EXPECT_EQ(GameCategoryButtonText(5), u"军团要塞 2");
    EXPECT_EQ(GameCategoryMenuText(13), u"远古遗迹守卫2（Dota 2） ");
    EXPECT_EQ(GameCategoryButtonText(13), u"远古遗迹守卫2（Dota 2）");
    EXPECT_EQ(GameCategoryMenuText(4), u"上古卷轴5：天际");
    SetUiChinese(false);
}

class MacroLibraryTest : public ::testing::Test {
protected:
    MacroLibraryTest() {
        strings["str_msg2"] = u"Missing %s";
        strings["str_msg4"] = u"Denied (4)";
        library = std::make_unique<CMacroLibrary>(dir.path(), files, notifier,
                                                  [this](std::string_view k) { return strings[std::string(k)]; }, clock);
    }
    static MacroRecord Candidate(uint32_t id, std::u16string_view name, std::vector<MacroItem> items = {{P, kA}, {R, kA}},
                                 std::u16string_view repeat = u"4") {
        return *BuildMacro(items, repeat, name, id);
    }
    std::filesystem::path File() const { return dir / "Macro.cfg"; }
    // The library in memory, as the file would hold it.
    std::vector<uint8_t> Image() const {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
            const auto* b = reinterpret_cast<const uint8_t*>(&library->Record(i));
            bytes.insert(bytes.end(), b, b + sizeof(MacroRecord));
        }
        return bytes;
    }

    CTempDir dir;
    CScriptedFiles files;
    CRecordingNotifier notifier;
    CRecordingClock clock;
    std::map<std::string, std::u16string> strings;
    std::unique_ptr<CMacroLibrary> library;
};

TEST_F(MacroLibraryTest, StoreListRenameDelete) {
    WriteBytes(File(), std::vector<uint8_t>(2052000, 0));
    ASSERT_TRUE(library->LoadMacroLibrary());
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000010, u"one")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x03000011, u"other category")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000012, u"two", {{P, 0x42}}, u"9")));
    EXPECT_EQ(library->ListCategory(21), (std::vector<MacroListEntry>{{u"one", 0x15000010}, {u"two", 0x15000012}}));
    EXPECT_EQ(library->ListCategory(3), (std::vector<MacroListEntry>{{u"other category", 0x03000011}}));
    EXPECT_EQ(library->Find(0x15000012)->repeatCount, kMacroSinglePress);
    EXPECT_EQ(ReadBytes(File()), Image());
    // Each save waits 100 ms before and after writing.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100, 100, 100, 100, 100}));

    // Renaming stores the record over itself: only the name changes, in memory and in the file.
    const std::vector<uint8_t> before = Image();
    MacroRecord renamed = library->Record(0);
    std::memset(renamed.name, 0, sizeof renamed.name);
    std::copy_n(u"renamed", 7, renamed.name);
    library->Put(0, renamed);
    ASSERT_TRUE(library->StoreMacro(library->Record(0)));
    const std::vector<uint8_t> after = ReadBytes(File());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= 4024 && i < 4104) continue;
        ASSERT_EQ(after[i], before[i]) << i;
    }
    EXPECT_EQ(library->ListCategory(21)[0].name, u"renamed");
    EXPECT_EQ(Events(*library->Find(0x15000010)), (std::vector<uint32_t>{Press(kA), Release(kA)}));

    // Deleting clears the record in place; later records keep their index.
    EXPECT_EQ(library->RecordsInMemory(), 3u);
    library->DeleteMacro(0x15000010);
    EXPECT_EQ(library->Record(0).magic, 0u);
    EXPECT_EQ(library->RecordsInMemory(), 2u);
    EXPECT_EQ(library->Record(2).id, 0x15000012u);
    EXPECT_EQ(ReadBytes(File()), Image());
    // A new macro takes the first free record.
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000013, u"three")));
    EXPECT_EQ(library->Record(0).id, 0x15000013u);
}

// A copy of a record under the same id (a library from an earlier version or edited by hand)
// takes the name too, and keeps its own events: only names change.
TEST_F(MacroLibraryTest, RenameNamesEveryRecordOfTheIdAndNothingElse) {
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000010, u"first")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000011, u"other")));
    MacroRecord copy = Candidate(0x15000010, u"copy", {{P, 0x42}, {D, 20}, {R, 0x42}}, u"7");
    library->Put(5, copy);
    ASSERT_TRUE(library->SaveMacroLibrary());
    const std::vector<uint8_t> before = Image();
    clock.sleeps.clear();

    EXPECT_EQ(library->Rename(0x15000010, u"Reload"), MacroRename::Renamed);
    EXPECT_EQ(MacroName(library->Record(0)), u"Reload");
    EXPECT_EQ(MacroName(library->Record(5)), u"Reload");
    EXPECT_EQ(MacroName(library->Record(1)), u"other");
    EXPECT_EQ(Events(library->Record(5)), (std::vector<uint32_t>{Press(0x42), Delay(20), Release(0x42)}));
    const std::vector<uint8_t> after = ReadBytes(File());
    ASSERT_EQ(after, Image());
    for (size_t i = 0; i < after.size(); ++i) {
        const size_t inRecord = i % sizeof(MacroRecord);
        if (inRecord >= 4024 && inRecord < 4104) continue;
        ASSERT_EQ(after[i], before[i]) << i;
    }
    // A shorter name leaves no tail of the longer one behind it.
    EXPECT_EQ(library->Rename(0x15000010, u"R"), MacroRename::Renamed);
    EXPECT_TRUE(std::all_of(library->Record(5).name + 1, library->Record(5).name + kMacroNameChars,
                            [](char16_t c) { return c == 0; }));
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100, 100, 100}));  // one paced write per rename
}

TEST_F(MacroLibraryTest, RenameOutcomes) {
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000010, u"first")));
    // A name longer than the rule allows, as an earlier version could store it, stays readable.
    library->Put(1, Candidate(0x15000011, std::u16string(39, u'L')));
    ASSERT_TRUE(library->SaveMacroLibrary());
    EXPECT_EQ(MacroName(library->Record(1)), std::u16string(39, u'L'));

    struct Case {
        const char* what;
        uint32_t id;
        std::u16string name;
        bool failWrite;
        MacroRename outcome;
        bool written;
    };
    const Case cases[] = {
        {"unknown id", 0x15000099, u"x", false, MacroRename::NotFound, false},
        {"empty name", 0x15000010, u"", false, MacroRename::InvalidName, false},
        {"21 characters", 0x15000010, std::u16string(21, u'x'), false, MacroRename::InvalidName, false},
        {"line break", 0x15000010, u"a\nb", false, MacroRename::InvalidName, false},
        {"the name it has", 0x15000010, u"first", false, MacroRename::Renamed, false},
        {"file not writable", 0x15000010, u"second", true, MacroRename::NotSaved, false},
        {"long stored name", 0x15000011, u"short", false, MacroRename::Renamed, true},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> onDisk = ReadBytes(File());
        files.failWrites.clear();
        if (c.failWrite) files.failWrites[File()] = Failure::AccessDenied;
        EXPECT_EQ(library->Rename(c.id, c.name), c.outcome) << c.what;
        EXPECT_EQ(ReadBytes(File()) != onDisk, c.written) << c.what;
    }
    EXPECT_EQ(MacroName(library->Record(1)), u"short");
}

// The macro page's window defers its saves until the edits settle: a change only marks the file
// as behind, and the one write that follows never waits.
TEST_F(MacroLibraryTest, DeferredSavingWritesOnceWhenAskedAndNeverWaits) {
    const std::vector<uint8_t> empty(2052000, 0);
    WriteBytes(File(), empty);
    ASSERT_TRUE(library->LoadMacroLibrary());
    int changes = 0;
    library->DeferSaving([&] { ++changes; });
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000010, u"one")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000010, u"one", {{P, 0x42}}, u"12")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000011, u"two")));
    EXPECT_TRUE(library->DeleteMacro(0x15000011));
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(library->Unsaved());
    EXPECT_EQ(ReadBytes(File()), empty);

    // A write that fails stays pending.
    files.failWrites[File()] = Failure::AccessDenied;
    EXPECT_FALSE(library->SaveIfChanged());
    EXPECT_TRUE(library->Unsaved());
    files.failWrites.clear();

    EXPECT_TRUE(library->SaveIfChanged());
    EXPECT_FALSE(library->Unsaved());
    EXPECT_EQ(ReadBytes(File()), Image());
    EXPECT_TRUE(clock.sleeps.empty());
    // Nothing behind: nothing written.
    WriteBytes(File(), std::vector<uint8_t>{7});
    EXPECT_TRUE(library->SaveIfChanged());
    EXPECT_EQ(ReadBytes(File()), std::vector<uint8_t>{7});

    // Back to saving at once.
    library->DeferSaving({});
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000012, u"three")));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(ReadBytes(File()), Image());
}

TEST_F(MacroLibraryTest, ListedAndFreeTestsDiffer) {
    MacroRecord a{};
    a.magic = kMacroMagic;  // size 0: listed
    a.id = 0x15000001;
    library->Put(0, a);
    MacroRecord b{};
    b.size = 4104;  // magic 0: listed and free
    b.id = 0x15000002;
    library->Put(1, b);
    EXPECT_EQ(library->ListCategory(21).size(), 2u);
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000003, u"new")));
    EXPECT_EQ(library->Record(1).id, 0x15000003u);
}

TEST_F(MacroLibraryTest, FullLibraryAndMalformedCandidatesAreRefused) {
    for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
        MacroRecord r{};
        r.magic = kMacroMagic;
        r.size = 4104;
        r.id = 0x15000000u + static_cast<uint32_t>(i) + 1;
        library->Put(i, r);
    }
    ASSERT_TRUE(library->SaveMacroLibrary());
    const std::vector<uint8_t> before = ReadBytes(File());
    clock.sleeps.clear();
    notifier.boxes.clear();
    EXPECT_FALSE(library->StoreMacro(Candidate(0x15FFFFFF, u"no room")));
    MacroRecord small = Candidate(0x15000001, u"x");
    small.size = 4100;
    EXPECT_FALSE(library->StoreMacro(small));
    MacroRecord badMagic = Candidate(0x15000001, u"x");
    badMagic.magic = 0xE9E80010;
    EXPECT_FALSE(library->StoreMacro(badMagic));
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(MacroLibraryTest, MissingFileAtLoadAndAtSave) {
    EXPECT_FALSE(library->LoadMacroLibrary());
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000001, u"kept")));
    // Load: skinned box; save: the plain box, then the file is created holding the library.
    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{u"Tips: Missing " + File().u16string(),
                                                              u"Info: Missing " + File().u16string()}));
    EXPECT_EQ(ReadBytes(File()), Image());
    EXPECT_TRUE(clock.sleeps.empty());

    // Access denied when creating it: the second message, nothing written.
    notifier.boxes.clear();
    std::filesystem::remove(File());
    files.failWrites[TemporaryFileFor(File())] = Failure::AccessDenied;
    library->DeleteMacro(0x15000001);
    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{u"Info: Missing " + File().u16string(), u"Info: Denied (4)"}));
    EXPECT_FALSE(std::filesystem::exists(File()));

    // Any other failure to open the existing file: silent, nothing written.
    notifier.boxes.clear();
    files.failWrites.clear();
    WriteBytes(File(), std::vector<uint8_t>{1, 2, 3});
    files.failWrites[File()] = Failure::AccessDenied;
    EXPECT_FALSE(library->SaveMacroLibrary());
    EXPECT_TRUE(notifier.boxes.empty());
    EXPECT_EQ(ReadBytes(File()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(MacroLibraryTest, ShortFileReadsAsZeroAndLongFileIsCut) {
    std::vector<uint8_t> bytes(4104 + 10, 0);
    MacroRecord r = Candidate(0x15000077, u"short");
    std::memcpy(bytes.data(), &r, sizeof r);
    WriteBytes(File(), bytes);
    ASSERT_TRUE(library->LoadMacroLibrary());
    EXPECT_EQ(library->ListCategory(21), (std::vector<MacroListEntry>{{u"short", 0x15000077}}));

    std::vector<uint8_t> longer(2052000 + 100, 0xAB);
    WriteBytes(File(), longer);
    ASSERT_TRUE(library->LoadMacroLibrary());
    EXPECT_EQ(library->Record(499).name[39], 0xABAB);
}

// Whatever Macro.cfg holds is written back byte for byte, by the paced save and by the deferred
// one: the records kept in memory and the positions left empty make up the same file.
TEST_F(MacroLibraryTest, WritesBackWhatItReadByteForByte) {
    constexpr size_t kFileSize = kMacroLibrarySize * sizeof(MacroRecord);
    using Placed = std::vector<std::pair<size_t, MacroRecord>>;
    auto fileOf = [](const Placed& records) {
        std::vector<uint8_t> bytes(kFileSize, 0);
        for (const auto& [index, r] : records) std::memcpy(bytes.data() + index * sizeof r, &r, sizeof r);
        return bytes;
    };
    MacroRecord notAMacro{};  // magic 0 and a size too small: neither listed nor stored, yet not empty
    notAMacro.size = 12;
    notAMacro.id = 0x15000020;
    notAMacro.events[500] = 0xFFFFFFFF;
    MacroRecord badMagic = Candidate(0x15000021, u"bad magic");
    badMagic.magic = 0xE9E80010;
    badMagic.size = 4100;
    MacroRecord lastByte{};  // one bit set in the library's very last byte
    lastByte.name[kMacroNameChars - 1] = 0x0100;
    MacroRecord tail = Candidate(0x15000022, u"tail");  // bytes after its events, as no store leaves them
    tail.events[kMacroMaxEvents - 1] = 0xDEADBEEF;
    std::vector<uint8_t> shortFile(sizeof(MacroRecord) + 10, 0);
    const MacroRecord first = Candidate(0x15000023, u"short");
    std::memcpy(shortFile.data(), &first, sizeof first);
    shortFile.back() = 0x77;  // a part of the second record
    std::vector<uint8_t> shortExpected = shortFile;
    shortExpected.resize(kFileSize, 0);
    const std::vector<uint8_t> full(kFileSize + 100, 0xAB);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> written;  // what a save writes: the file, cut or filled to the library's size
        size_t held;                   // records kept in memory
    };
    const Case cases[] = {
        {"empty", fileOf({}), fileOf({}), 0},
        {"first, last and scattered",
         fileOf({{0, Candidate(0x15000001, u"first")}, {123, Candidate(0x03000002, u"middle")},
                 {499, Candidate(0x15000003, u"last")}}),
         {}, 3},
        {"records that are not macros",
         fileOf({{7, notAMacro}, {8, badMagic}, {9, Candidate(0x15000004, u"between")}, {499, lastByte}}), {}, 4},
        {"bytes after the events", fileOf({{250, tail}}), {}, 1},
        {"a short file", shortFile, shortExpected, 2},
        {"a long file, every position used", full, std::vector<uint8_t>(full.begin(), full.begin() + kFileSize), 500},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t>& expected = c.written.empty() ? c.file : c.written;
        WriteBytes(File(), c.file);
        ASSERT_TRUE(library->LoadMacroLibrary()) << c.what;
        EXPECT_EQ(library->RecordsInMemory(), c.held) << c.what;
        EXPECT_TRUE(Image() == expected) << c.what;
        clock.sleeps.clear();
        ASSERT_TRUE(library->SaveMacroLibrary()) << c.what;
        EXPECT_TRUE(ReadBytes(File()) == expected) << c.what;
        EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100})) << c.what;

        // The deferred save, after a change that changes nothing (no record has the id).
        WriteBytes(File(), c.file);
        library->DeferSaving([] {});
        ASSERT_TRUE(library->DeleteMacro(0x01ABCDEF)) << c.what;
        ASSERT_TRUE(library->SaveIfChanged()) << c.what;
        library->DeferSaving({});
        EXPECT_TRUE(ReadBytes(File()) == expected) << c.what;
        EXPECT_EQ(library->RecordsInMemory(), c.held) << c.what;
    }
}

// An empty position is an all-zero record to every lookup: its id is 0 and it is free.
TEST_F(MacroLibraryTest, EmptyPositionsAnswerAsZeroRecords) {
    MacroRecord zeroId{};  // not free (magic set), not stored, id 0
    zeroId.magic = 0x12340000;
    library->Put(3, zeroId);
    MacroRecord notStored{};
    notStored.magic = 0x12340000;
    notStored.id = 0x15000050;
    library->Put(4, notStored);
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000050, u"stored later")));  // takes position 4, the id's
    EXPECT_EQ(library->Record(4).magic, kMacroMagic);
    library->Put(4, notStored);
    library->Put(5, Candidate(0x15000050, u"stored"));

    // Find wants a stored macro; the first record with the id may be anything.
    EXPECT_EQ(library->Find(0x15000050), &library->Record(5));
    EXPECT_EQ(library->FirstWithId(0x15000050), &library->Record(4));
    EXPECT_EQ(library->FirstWithId(0x15000051), nullptr);
    EXPECT_EQ(library->FirstWithId(0), &library->Record(0));  // empty: id 0
    EXPECT_EQ(library->Find(0), nullptr);
    // An id of 0 is taken as long as any position is empty.
    EXPECT_EQ(library->NewMacroId(0, 0), 1u);

    // Putting an all-zero record empties the position.
    EXPECT_EQ(library->RecordsInMemory(), 3u);
    library->Put(3, MacroRecord{});
    EXPECT_EQ(library->RecordsInMemory(), 2u);
    EXPECT_EQ(library->Record(3).magic, 0u);
    // A new macro takes the first free position; the earlier ones stay empty.
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000051, u"new")));
    EXPECT_EQ(library->Find(0x15000051), &library->Record(0));
    EXPECT_EQ(library->RecordsInMemory(), 3u);
    for (size_t i : {1u, 2u, 3u}) EXPECT_EQ(library->Record(i).id, 0u) << i;
}

// A read that fails, also one that fails after delivering bytes, leaves an empty library behind,
// never the library it replaced nor part of the file.
TEST(MacroLibraryLoad, FailedReadLeavesAnEmptyLibrary) {
    class CFailingReads : public CScriptedFiles {
    public:
        Failure failRead = Failure::None;
        Failure Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) override {
            const Failure status = CScriptedFiles::Read(file, buffer, capacity, got);
            if (failRead != Failure::None && failRead != Failure::NotFound) return failRead;
            return status;
        }
    };
    const Failure cases[] = {Failure::Other, Failure::AccessDenied, Failure::NotFound};
    for (const Failure failure : cases) {
        CTempDir dir;
        CFailingReads files;
        CRecordingNotifier notifier;
        CRecordingClock clock;
        CMacroLibrary library(
            dir.path(), files, notifier, [](std::string_view) { return std::u16string(u"%s"); }, clock);
        std::vector<uint8_t> bytes(kMacroLibrarySize * sizeof(MacroRecord), 0);
        std::vector<MacroItem> items = {{P, kA}, {R, kA}};
        for (size_t i : {0u, 42u, 499u}) {
            const MacroRecord r = *BuildMacro(items, u"1", u"m", 0x15000000u + static_cast<uint32_t>(i));
            std::memcpy(bytes.data() + i * sizeof r, &r, sizeof r);
        }
        WriteBytes(dir / "Macro.cfg", bytes);
        ASSERT_TRUE(library.LoadMacroLibrary());
        ASSERT_EQ(library.RecordsInMemory(), 3u);

        files.failRead = failure;
        if (failure == Failure::NotFound) std::filesystem::remove(dir / "Macro.cfg");
        const int what = static_cast<int>(failure);
        EXPECT_FALSE(library.LoadMacroLibrary()) << what;
        EXPECT_EQ(library.RecordsInMemory(), 0u) << what;
        EXPECT_TRUE(library.ListCategory(21).empty()) << what;
        EXPECT_EQ(library.Find(0x15000000u), nullptr) << what;
        for (size_t i = 0; i < CMacroLibrary::Size(); ++i) {
            const MacroRecord& r = library.Record(i);
            const auto* b = reinterpret_cast<const uint8_t*>(&r);
            ASSERT_TRUE(std::all_of(b, b + sizeof r, [](uint8_t x) { return x == 0; })) << what << " " << i;
        }
    }
}

TEST_F(MacroLibraryTest, InterruptedSaveKeepsTheOldFile) {
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000001, u"first")));
    const std::vector<uint8_t> before = ReadBytes(File());
    files.failReplace = true;
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15000002, u"second")));  // stored in memory
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(File())));
}

TEST_F(MacroLibraryTest, NewIdsAreUnique) {
    EXPECT_EQ(library->NewMacroId(21, 0x12345678), 0x15345678u);
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15345678, u"a")));
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15345679, u"b")));
    EXPECT_EQ(library->NewMacroId(21, 0x12345678), 0x1534567Au);
    EXPECT_EQ(library->NewMacroId(3, 0x12345678), 0x03345678u);  // another category is another id
    const uint32_t pending[] = {0x1534567A};
    EXPECT_EQ(library->NewMacroId(21, 0x12345678, pending), 0x1534567Bu);
    ASSERT_TRUE(library->StoreMacro(Candidate(0x15FFFFFF, u"c")));
    EXPECT_EQ(library->NewMacroId(21, 0xFFFFFF), 0x15000000u);  // wraps within the low 24 bits
}

TEST(IsMacroInUse, SlotsAssignmentsAndMacroInputs) {
    ConfigInfo slots;
    std::memset(&slots, 0, sizeof slots);
    slots.slots[4].macroIds[6] = 0x15000001;  // a slot that is neither valid nor active still counts
    ProfileImage image = ZeroProfileImage();
    image.buttons[2].type = 6;
    image.buttons[2].macroId = 0x15000002;
    image.buttons[3].type = 5;  // not a macro input: its stale macroId does not count
    image.buttons[3].macroId = 0x15000003;
    MacroAssignments assignments{};
    assignments[0] = 0x15000004;
    EXPECT_TRUE(IsMacroInUse(0x15000001, slots, image, assignments));
    EXPECT_TRUE(IsMacroInUse(0x15000002, slots, image, assignments));
    EXPECT_FALSE(IsMacroInUse(0x15000003, slots, image, assignments));
    EXPECT_TRUE(IsMacroInUse(0x15000004, slots, image, assignments));
    EXPECT_FALSE(IsMacroInUse(0x15000005, slots, image, assignments));
}

} // namespace
} // namespace n640
