/*
 * Exercises CProfileStore against a temporary data folder. Each test writes ConfigInfo.cfg and
 * ProfileN.cfg as raw structure bytes, then builds a store over a scripted file layer and a
 * notifier that records every message box. It then checks what the store loads, which slot ends up
 * active, what it writes back and which texts it shows. The fixture supplies the strings looked up
 * by key for save and language failures, and resets the UI language so label checks start in
 * English. Profile number n belongs to slot n-1, so ProfileFile(slot + 1) is a slot's file.
 */
#include "config/ProfileStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "config/FunctionType.h"
#include "i18n/UiLanguage.h"
#include "testing/RecordingNotifier.h"
#include "testing/ScriptedFiles.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

using testing::CRecordingNotifier;
using testing::CScriptedFiles;
using testing::CTempDir;
using testing::ReadBytes;
using testing::ReadRecord;
using testing::WriteBytes;

// Copies n bytes from p so whole structures can be compared with file contents byte for byte.
std::vector<uint8_t> BytesOf(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// An image that differs from the defaults, as a user's profile would.
ProfileImage UserProfile(int32_t marker) {
    // Starts from the defaults, so only dpiLevels[0] and the forward button's type and macro id
    // differ; tests read dpiLevels[0] back as a marker to tell which file was loaded.
    ProfileImage image;
    BuildDefaultProfile(&image);
    image.settings.dpiLevels[0] = marker;
    image.buttons[kInputForward].type = 6;
    image.buttons[kInputForward].macroId = 0x15000042;
    return image;
}

class ProfileStoreTest : public ::testing::Test {
protected:
    ProfileStoreTest() {
        // Default labels follow this global UI language flag; it is reset here and in the
        // destructor so one test's Chinese labels cannot reach the next.
        SetUiChinese(false);
        std::filesystem::create_directories(dir / "Profile");
        // Texts the store looks up by key; %s receives the file path, as the not-found case in
        // SaveFailures shows. A key not set here yields an empty text, because map operator[]
        // inserts an empty entry.
        strings["str_msg2"] = u"Cannot find %s.";
        strings["str_msg4"] = u"Access denied (4).";
        strings["str_msg5"] = u"Access denied (5).";
        // Declared after dir, files, notifier and strings, so the store is built after them and
        // destroyed first, while the objects it was given and the captured this are still alive.
        store = std::make_unique<CProfileStore>(dir.path(), files, notifier,
                                                [this](std::string_view key) { return strings[std::string(key)]; });
    }
    ~ProfileStoreTest() override { SetUiChinese(false); }

    std::u16string P(const std::filesystem::path& p) const { return p.u16string(); }
    // Profile numbers count from 1, under DataDir/Profile.
    std::filesystem::path ProfileFile(int n) const { return dir / "Profile" / ("Profile" + std::to_string(n) + ".cfg"); }
    std::filesystem::path InfoFile() const { return dir / "Profile" / "ConfigInfo.cfg"; }

    void WriteProfile(int n, const ProfileImage& image) { WriteBytes(ProfileFile(n), &image, sizeof image); }
    void WriteInfo(const ConfigInfo& info) { WriteBytes(InfoFile(), &info, sizeof info); }
    // Every slot gets a valid magic and macro ids that encode slot and input: slot i, input k gets
    // 0x01000000*(i+1)+k, e.g. slot 1, input 6 gives 0x02000006. Only slot active is marked
    // active; passing -1 marks none.
    static ConfigInfo ValidSlots(int active) {
        ConfigInfo info;
        std::memset(&info, 0, sizeof info);
        for (int i = 0; i < kSlotCount; ++i) {
            info.slots[i].magic = kSlotMagic;
            info.slots[i].active = i == active ? 1 : 0;
            for (int k = 0; k < kInputCount; ++k) info.slots[i].macroIds[k] = 0x01000000u * (i + 1) + k;
        }
        return info;
    }
    std::vector<std::u16string> Selected() const {
        std::vector<std::u16string> s;
        // One entry per slot, "x" where the store reports that slot's button as selected, so a
        // whole selection state compares in one check.
        for (int i = 0; i < kSlotCount; ++i) s.push_back(store->IsSlotSelected(i) ? u"x" : u"-");
        return s;
    }
    static ProfileImage Defaults() {
        ProfileImage image;
        BuildDefaultProfile(&image);
        return image;
    }

    CTempDir dir;
    CScriptedFiles files;
    CRecordingNotifier notifier;
    std::map<std::string, std::u16string> strings;
    std::unique_ptr<CProfileStore> store;
};

TEST_F(ProfileStoreTest, DefaultProfileSetsOnlyTheFactoryFields) {
    const ProfileImage image = Defaults();
    const auto bytes = BytesOf(&image, sizeof image);
    // The first four bytes are the profile magic, stored least significant byte first; word 0
    // below is the same value.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x02, 0x03, 0x80, 0x80}));

    // Expected non-zero 32-bit words by image offset, and the labels.
    std::map<size_t, uint32_t> words = {{0, 0x80800302}};
    // Button i's record starts at offset 4 + 3148*i and holds its type in its first word, e.g.
    // button 2 (Menu, type 2) starts at 6300.
    const int types[] = {1, 4, 2, 8, 16, 11, 22};
    const std::u16string_view labels[] = {u"Click", u"Middle", u"Menu", u"Forward", u"Back", u"Scroll up", u"Scroll down"};
    // Marks the UTF-16 label bytes, which start 548 bytes into a button record, so the word scan
    // skips them; GetLabel checks the labels instead.
    std::vector<bool> label(sizeof image, false);
    for (int i = 0; i < 7; ++i) {
        const size_t base = 4 + 3148 * i;
        words[base] = types[i];
        for (size_t k = 0; k < labels[i].size(); ++k) label[base + 548 + 2 * k] = label[base + 549 + 2 * k] = true;
        EXPECT_EQ(GetLabel(image.buttons[i]), labels[i]);
    }
    // Seven DPI levels start at offset 22040; the first default, 750, is the marker other tests
    // expect for a default profile.
    const uint32_t dpi[] = {750, 1250, 1500, 2000, 2500, 3500, 4000};
    for (int i = 0; i < 7; ++i) words[22040 + 4 * i] = dpi[i];
    // Other non-zero factory values by offset. Every word not listed must be zero, so any new
    // non-zero default fails here with its offset named.
    for (auto [offset, value] : std::map<size_t, uint32_t>{{22160, 15}, {22164, 1}, {22168, 5}, {22176, 255}, {22180, 255},
                                                           {22184, 255}, {22188, 255}, {22192, 1}, {22196, 1}, {22200, 1},
                                                           {22204, 1}, {22232, 10}, {22236, 5}, {22240, 3}, {22244, 4},
                                                           {22248, 3}})
        words[offset] = value;
    // Walks every aligned 32-bit word of the image, skipping those that begin inside a label.
    for (size_t off = 0; off < sizeof image; off += 4) {
        if (label[off]) continue;
        uint32_t w;
        std::memcpy(&w, bytes.data() + off, 4);
        const auto it = words.find(off);
        ASSERT_EQ(w, it == words.end() ? 0u : it->second) << "offset " << off;
    }

    // The same builder gives Chinese labels once the UI flag is set.
    SetUiChinese(true);
    ProfileImage chinese;
    BuildDefaultProfile(&chinese);
    EXPECT_EQ(GetLabel(chinese.buttons[0]), u"单击");
    EXPECT_EQ(GetLabel(chinese.buttons[6]), u"滚轮后滚");
    BuildDefaultProfile(nullptr);  // nothing happens
}

// A save taken on the window's thread and written elsewhere writes what SaveActiveProfile
// writes, and every other write of the store first waits for such saves.
TEST_F(ProfileStoreTest, ASaveWrittenElsewhereWritesWhatTheSaveHereWrites) {
    WriteInfo(ValidSlots(2));
    WriteProfile(3, Defaults());
    store->LoadSlots();
    // Changes both the active profile and the slot table, so both files the save writes differ
    // from what was loaded.
    store->Assignments()[kInputForward] = 0x15000042;
    store->Profile().settings.wheelLines = 7;
    // The save captures slot 2's file (Profile3.cfg) and the table; the static WriteSave then
    // works only from that capture and the file layer.
    const ProfileSave save = store->TakeSave();
    EXPECT_EQ(save.profileFile, ProfileFile(3));
    EXPECT_EQ(save.tableFile, InfoFile());
    ASSERT_FALSE(CProfileStore::WriteSave(files, save));
    // Keeps the bytes WriteSave produced, then deletes both files so SaveActiveProfile must write
    // them anew.
    const std::vector<uint8_t> profile = ReadBytes(ProfileFile(3)), table = ReadBytes(InfoFile());
    std::filesystem::remove(ProfileFile(3));
    std::filesystem::remove(InfoFile());
    int waited = 0;
    // The hook counts writes that first wait for outstanding saves: the save, the language write
    // and the export each call it once, giving 3.
    store->SetBeforeWrite([&] { ++waited; });
    ASSERT_TRUE(store->SaveActiveProfile());
    EXPECT_EQ(ReadBytes(ProfileFile(3)), profile);
    EXPECT_EQ(ReadBytes(InfoFile()), table);
    store->WriteLanguageIndex(2);
    store->ExportProfile(dir / "out.cfg");
    EXPECT_EQ(waited, 3);
}

TEST_F(ProfileStoreTest, StartWithoutConfigInfo) {
    store->LoadSlots();
    // One message, about ConfigInfo.cfg only; Profile1.cfg is written silently.
    EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{
        u"Tips: Failed to open file, check whether there is a " + P(InfoFile()) + u" path?"});
    // With no table, slot 0 is active but no slot button is selected, and Profile1.cfg is created
    // holding the default image.
    EXPECT_EQ(store->ActiveSlot(), 0);
    EXPECT_EQ(Selected(), std::vector<std::u16string>(5, u"-"));
    const ProfileImage defaults = Defaults();
    EXPECT_EQ(ReadBytes(ProfileFile(1)), BytesOf(&defaults, sizeof defaults));
    EXPECT_EQ(BytesOf(&store->Profile(), sizeof defaults), BytesOf(&defaults, sizeof defaults));
    EXPECT_FALSE(std::filesystem::exists(InfoFile()));

    // The first successful apply writes a table with no valid slot and slot 0 active.
    ASSERT_TRUE(store->SaveActiveProfile());
    const ConfigInfo written = ReadRecord<ConfigInfo>(InfoFile());
    // The table is written whole, 8000 bytes.
    EXPECT_EQ(ReadBytes(InfoFile()).size(), 8000u);
    for (int i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(written.slots[i].magic, 0u);
        EXPECT_EQ(written.slots[i].active, i == 0 ? 1u : 0u);
        // Each slot's stored path is its own profile file, cut to kMaxPathLength characters.
        EXPECT_EQ(ReadField(written.slots[i].path), P(ProfileFile(i + 1)).substr(0, kMaxPathLength));
    }

    // On the next start no valid slot is found and slot 0 is used again, without a message.
    notifier.boxes.clear();
    CProfileStore again(dir.path(), files, notifier, nullptr);
    again.LoadSlots();
    EXPECT_TRUE(notifier.boxes.empty());
    EXPECT_EQ(again.ActiveSlot(), 0);
}

TEST_F(ProfileStoreTest, StartTable) {
    struct Case {
        const char* name;
        int activeInFile;                     // slot marked active in ConfigInfo.cfg
        std::map<int, std::vector<uint8_t>> profiles;  // profile number -> file bytes
        int expectedSlot;
        std::vector<std::u16string> expectedSelected;
        std::vector<int> rewrittenToDefaults;  // profile numbers whose file now holds the defaults
        int32_t expectedMarker;                // dpiLevels[0] of the active profile (750: defaults)
    };
    const ProfileImage p4 = UserProfile(4444), p1 = UserProfile(1111);
    const auto bytes4 = BytesOf(&p4, sizeof p4), bytes1 = BytesOf(&p1, sizeof p1);
    std::vector<uint8_t> wrongMagic = bytes4;
    wrongMagic[0] = 0x03;
    // Only the first 100 bytes of a valid profile. It still loads, and its marker, which lies
    // beyond those bytes, reads 0, so the rest of the image is zero-filled.
    const std::vector<uint8_t> short100(bytes4.begin(), bytes4.begin() + 100);
    const std::u16string x = u"x", o = u"-";

    // In the fallback cases slot 0 becomes active and selected and Profile1.cfg is loaded. A
    // missing or rejected active file is rewritten with defaults, as is a missing Profile1.cfg.
    const Case cases[] = {
        {"slot 3 active and loads", 3, {{4, bytes4}, {1, bytes1}}, 3, {o, o, o, x, o}, {}, 4444},
        {"active file missing falls back to slot 0", 3, {{1, bytes1}}, 0, {x, o, o, o, o}, {4}, 1111},
        {"wrong magic is rewritten to defaults", 3, {{4, wrongMagic}, {1, bytes1}}, 0, {x, o, o, o, o}, {4}, 1111},
        {"100-byte profile loads", 3, {{4, short100}}, 3, {o, o, o, x, o}, {}, 0},
        {"no active slot, Profile1 missing", -1, {}, 0, {x, o, o, o, o}, {1}, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir d;
        CRecordingNotifier n;
        std::filesystem::create_directories(d / "Profile");
        const ConfigInfo info = ValidSlots(c.activeInFile);
        WriteBytes(d / "Profile" / "ConfigInfo.cfg", &info, sizeof info);
        for (const auto& [num, content] : c.profiles) WriteBytes(d / "Profile" / ("Profile" + std::to_string(num) + ".cfg"), content);
        // Each case has its own folder and notifier but shares the fixture's file layer, and
        // passes no string lookup.
        CProfileStore s(d.path(), files, n, nullptr);
        s.LoadSlots();
        EXPECT_EQ(s.ActiveSlot(), c.expectedSlot);
        std::vector<std::u16string> selected;
        for (int i = 0; i < kSlotCount; ++i) selected.push_back(s.IsSlotSelected(i) ? x : o);
        EXPECT_EQ(selected, c.expectedSelected);
        EXPECT_EQ(s.Profile().settings.dpiLevels[0], c.expectedMarker);
        // Macro assignments always come from the table entry of the slot that ended up active,
        // even after a fallback.
        for (int k = 0; k < kInputCount; ++k) EXPECT_EQ(s.Assignments()[k], info.slots[c.expectedSlot].macroIds[k]);
        const ProfileImage defaults = Defaults();
        for (int num : c.rewrittenToDefaults)
            EXPECT_EQ(ReadBytes(d / "Profile" / ("Profile" + std::to_string(num) + ".cfg")), BytesOf(&defaults, sizeof defaults)) << num;
    }
}

TEST_F(ProfileStoreTest, StartMessagesNameTheFile) {
    const ProfileImage p1 = UserProfile(1);
    ConfigInfo info = ValidSlots(1);
    info.slots[2].active = 1;  // two active marks: slot 1 (missing file), slot 2 (wrong magic)
    WriteInfo(info);
    WriteProfile(1, p1);
    ProfileImage bad = p1;
    bad.magic = 0x12345678;
    WriteProfile(3, bad);
    store->LoadSlots();
    // Each failed candidate reports its own file in slot order: slot 1's missing Profile2.cfg,
    // then slot 2's Profile3.cfg with the bad magic. Slot 0 is used after that.
    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{
                                    u"Tips: Failed to open file, check whether there is a " + P(ProfileFile(2)) + u" path?",
                                    u"Info: " + P(ProfileFile(3)) + u" is an invaild Profile!"}));
    EXPECT_EQ(store->ActiveSlot(), 0);
    EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"x", u"-", u"-", u"-", u"-"}));
}

TEST_F(ProfileStoreTest, UninterpretedSlotBytesAreWrittenBackAndStoredPathsIgnored) {
    ConfigInfo info = ValidSlots(2);
    for (int i = 0; i < kSlotCount; ++i) {
        // Fills the bytes the store does not interpret with a distinct pattern per slot, and
        // stores a foreign path, to show that the save writes the first back unchanged and the
        // path anew.
        for (size_t k = 0; k < 524; ++k) info.slots[i].opaque0[k] = static_cast<uint8_t>(k * 7 + i);
        for (size_t k = 0; k < 520; ++k) info.slots[i].opaque1[k] = static_cast<uint8_t>(k * 13 + i);
        WriteField(info.slots[i].path, u"C:\\elsewhere\\Profile.cfg");
    }
    WriteInfo(info);
    const ProfileImage p3 = UserProfile(3333);
    WriteProfile(3, p3);
    store->LoadSlots();
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 3333);  // read from DataDir, not from the stored path
    store->Assignments()[0] = 0x15ABCDEF;
    ASSERT_TRUE(store->SaveActiveProfile());

    // The expected table is the input with only the paths replaced by DataDir's profile files and
    // the one changed macro id.
    ConfigInfo expected = info;
    for (int i = 0; i < kSlotCount; ++i) WriteField(expected.slots[i].path, P(ProfileFile(i + 1)));
    expected.slots[2].macroIds[0] = 0x15ABCDEF;
    EXPECT_EQ(ReadBytes(InfoFile()), BytesOf(&expected, sizeof expected));
}

TEST_F(ProfileStoreTest, SelectProfile) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    WriteProfile(2, UserProfile(2));
    ProfileImage bad = UserProfile(4);
    // A zero magic makes Profile4.cfg invalid for slot 3; Profile5.cfg, for slot 4, is left
    // absent.
    bad.magic = 0;
    WriteProfile(4, bad);
    store->LoadSlots();
    const auto infoOnDisk = ReadBytes(InfoFile());

    // A valid profile: loaded, its slot's macros taken, only its button selected; nothing saved.
    ASSERT_TRUE(store->SelectProfile(1));
    EXPECT_EQ(store->ActiveSlot(), 1);
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 2);
    EXPECT_EQ(store->Assignments()[6], 0x02000006u);
    EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"-", u"x", u"-", u"-", u"-"}));
    EXPECT_EQ(ReadBytes(InfoFile()), infoOnDisk);
    EXPECT_TRUE(notifier.boxes.empty());

    // A rejected file: the message, and nothing changes.
    EXPECT_FALSE(store->SelectProfile(3));
    EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{u"Info: " + P(ProfileFile(4)) + u" is an invaild Profile!"});
    EXPECT_EQ(store->ActiveSlot(), 1);
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 2);
    EXPECT_EQ(store->Assignments()[6], 0x02000006u);

    // A missing file: the message, a default profile written and active; flags and macros stay.
    notifier.boxes.clear();
    EXPECT_FALSE(store->SelectProfile(4));
    EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{
        u"Tips: Failed to open file, check whether there is a " + P(ProfileFile(5)) + u" path?"});
    const ProfileImage defaults = Defaults();
    EXPECT_EQ(ReadBytes(ProfileFile(5)), BytesOf(&defaults, sizeof defaults));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 750);
    EXPECT_EQ(store->ActiveSlot(), 4);
    EXPECT_EQ(store->Assignments()[6], 0x02000006u);
    EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"-", u"x", u"-", u"-", u"-"}));
}

TEST_F(ProfileStoreTest, SaveFailures) {
    struct Case {
        const char* name;
        Failure status;
        std::vector<std::u16string> expected;
    };
    const std::u16string profile = P(ProfileFile(1));
    // Not-found and access-denied failures each show one message, the first naming the profile
    // through str_msg2 and the second using str_msg5; any other failure shows nothing.
    const Case cases[] = {
        {"path missing", Failure::NotFound, {u"Info: Cannot find " + profile + u"."}},
        {"access denied", Failure::AccessDenied, {u"Info: Access denied (5)."}},
        {"other failure", Failure::Other, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir d;
        CRecordingNotifier n;
        CScriptedFiles f;
        std::filesystem::create_directories(d / "Profile");
        const ConfigInfo info = ValidSlots(0);
        WriteBytes(d / "Profile" / "ConfigInfo.cfg", &info, sizeof info);
        // A fresh file layer per case, so the scripted failure on Profile1.cfg cannot reach the
        // other cases.
        CProfileStore s(d.path(), f, n, [this](std::string_view key) { return strings[std::string(key)]; });
        s.LoadSlots();
        f.failWrites[d / "Profile" / "Profile1.cfg"] = c.status;
        s.Assignments()[2] = 77;
        // Texts name the store's own path: compare with this case's directory.
        std::vector<std::u16string> expected = c.expected;
        for (auto& t : expected) {
            const size_t at = t.find(profile);
            if (at != std::u16string::npos) t.replace(at, profile.size(), P(d / "Profile" / "Profile1.cfg"));
        }
        n.boxes.clear();
        EXPECT_FALSE(s.SaveActiveProfile());
        EXPECT_EQ(n.Texts(), expected);
        EXPECT_EQ(ReadRecord<ConfigInfo>(d / "Profile" / "ConfigInfo.cfg").slots[0].macroIds[2], 77u);  // table still saved
    }
}

TEST_F(ProfileStoreTest, InterruptedSaveKeepsTheOldProfileFile) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    const auto before = ReadBytes(ProfileFile(1));
    const auto infoBefore = ReadBytes(InfoFile());
    store->Profile().settings.dpiLevels[0] = 9999;
    store->Assignments()[0] = 5;
    // Makes the final replace of the staged file fail. The old profile stays byte-identical and no
    // temporary file is left beside it.
    files.failReplace = true;
    EXPECT_FALSE(store->SaveActiveProfile());
    EXPECT_EQ(ReadBytes(ProfileFile(1)), before);
    // The table is not written either, unlike SaveFailures, where the profile write itself fails
    // and the table is still saved.
    EXPECT_EQ(ReadBytes(InfoFile()), infoBefore);
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(ProfileFile(1))));
}

TEST_F(ProfileStoreTest, DefaultProfileThatCannotBeCreated) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    // Selecting slot 1 finds Profile2.cfg missing and tries to create it with defaults. The denied
    // write adds a second message through str_msg4, and the store keeps slot 0 and its loaded
    // profile.
    files.failWrites[ProfileFile(2)] = Failure::AccessDenied;
    EXPECT_FALSE(store->SelectProfile(1));
    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{
                                    u"Tips: Failed to open file, check whether there is a " + P(ProfileFile(2)) + u" path?",
                                    u"Tips: Access denied (4)."}));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 1);  // unchanged
    EXPECT_EQ(store->ActiveSlot(), 0);
    EXPECT_FALSE(std::filesystem::exists(ProfileFile(2)));
}

TEST_F(ProfileStoreTest, ReadOnlyProfileFileRefusesTheSave) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    const auto before = ReadBytes(ProfileFile(1));
    // Makes the file read-only on disk instead of scripting the failure; an account allowed to
    // replace it skips the test.
    testing::MakeReadOnly(ProfileFile(1));
    store->Profile().settings.dpiLevels[0] = 2;
    if (store->SaveActiveProfile())
        GTEST_SKIP() << "this account may replace read-only files (root), so access cannot be refused here";
    EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{u"Info: Access denied (5)."});
    EXPECT_EQ(ReadBytes(ProfileFile(1)), before);
}

TEST_F(ProfileStoreTest, ImportAndExport) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    const MacroAssignments assignments = store->Assignments();
    const auto infoBefore = ReadBytes(InfoFile());

    const ProfileImage imported = UserProfile(7777);  // its input 3 holds macro 0x15000042
    WriteBytes(dir / "in.cfg", &imported, sizeof imported);
    ProfileImage wrong = imported;
    wrong.magic = 0x80800303;
    WriteBytes(dir / "wrong.cfg", &wrong, sizeof wrong);

    // A wrong magic and a missing file are both reported as invalid profiles, and the profile
    // stays as loaded.
    EXPECT_FALSE(store->ImportProfile(dir / "wrong.cfg"));
    EXPECT_FALSE(store->ImportProfile(dir / "absent.cfg"));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 1);
    // Import replaces only the in-memory profile; the table on disk and the macro assignments in
    // memory stay.
    ASSERT_TRUE(store->ImportProfile(dir / "in.cfg"));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 7777);
    EXPECT_EQ(store->Assignments(), assignments);  // the imported macro ids are not taken over
    EXPECT_EQ(ReadBytes(InfoFile()), infoBefore);

    store->Profile().settings.pointerSpeed = 17;  // not applied yet, exported anyway
    ASSERT_TRUE(store->ExportProfile(dir / "out.cfg"));
    EXPECT_EQ(ReadBytes(dir / "out.cfg"), BytesOf(&store->Profile(), sizeof(ProfileImage)));
    // The folder "no" does not exist, so this export fails with its own message.
    EXPECT_FALSE(store->ExportProfile(dir / "no" / "out.cfg"));

    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{
                                    u"Info: " + P(dir / "wrong.cfg") + u" is an invaild Profile!",
                                    u"Info: " + P(dir / "absent.cfg") + u" is an invaild Profile!",
                                    u"Info: " + P(dir / "in.cfg") + u" import success!",
                                    u"Info: " + P(dir / "out.cfg") + u" export success!",
                                    u"Info: " + P(dir / "no" / "out.cfg") + u" export failed!"}));
}

// A profile whose buttons open programs or files takes effect only after the user has seen the
// list and said OK.
TEST_F(ProfileStoreTest, ImportOfAProfileThatOpensProgramsAsksFirst) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    ProfileImage opening = UserProfile(4242);
    // Turns the back button into one that opens a program on a network share, an entry the import
    // must list for the user before it takes effect.
    opening.buttons[kInputBack].type = kTypeSoftware;
    opening.buttons[kInputBack].softKind = kSoftProgram;
    SetSoftPath(opening.buttons[kInputBack], u"\\\\server\\share\\payload.exe");
    WriteBytes(dir / "opens.cfg", &opening, sizeof opening);

    // On Cancel the import returns false and the profile is unchanged. Exactly one OK/Cancel box,
    // not a system one, lists the button's path and the file.
    notifier.answer = kInfoCancel;
    EXPECT_FALSE(store->ImportProfile(dir / "opens.cfg"));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 1);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_FALSE(notifier.boxes[0].system);
    EXPECT_EQ(notifier.boxes[0].buttons, InfoButtons::OkCancel);
    EXPECT_NE(notifier.boxes[0].text.find(u"Back button: \\\\server\\share\\payload.exe"), std::u16string::npos);
    EXPECT_NE(notifier.boxes[0].text.find(P(dir / "opens.cfg")), std::u16string::npos);

    notifier.answer = kInfoOk;
    ASSERT_TRUE(store->ImportProfile(dir / "opens.cfg"));
    EXPECT_EQ(store->Profile().settings.dpiLevels[0], 4242);
    // After OK there are three boxes: the cancelled prompt, this prompt and the success message.
    ASSERT_EQ(notifier.boxes.size(), 3u);
    EXPECT_EQ(notifier.Texts().back(), u"Info: " + P(dir / "opens.cfg") + u" import success!");
}

TEST_F(ProfileStoreTest, RestoreDefaultsIsInMemoryOnly) {
    WriteInfo(ValidSlots(0));
    WriteProfile(1, UserProfile(1));
    store->LoadSlots();
    const auto fileBefore = ReadBytes(ProfileFile(1));
    SetUiChinese(true);
    // Rebuilds the default profile in the current UI language and clears every macro assignment,
    // without touching the profile file.
    store->RestoreDefaults();
    EXPECT_EQ(GetLabel(store->Profile().buttons[kInputForward]), u"前进");
    EXPECT_EQ(store->Profile().buttons[kInputForward].type, 8);
    EXPECT_EQ(store->Assignments(), MacroAssignments{});
    EXPECT_EQ(ReadBytes(ProfileFile(1)), fileBefore);
}

TEST_F(ProfileStoreTest, LanguageIndex) {
    // Missing: index 1 and the message.
    EXPECT_EQ(store->ReadLanguageIndex(), 1);
    EXPECT_EQ(notifier.Texts(), std::vector<std::u16string>{
        u"Tips: Failed to open file, check whether there is a " + P(dir / "Language.cfg") + u" path?"});
    ASSERT_TRUE(store->WriteLanguageIndex(13));
    // The index is stored as four bytes, least significant first.
    EXPECT_EQ(ReadBytes(dir / "Language.cfg"), (std::vector<uint8_t>{13, 0, 0, 0}));
    EXPECT_EQ(store->ReadLanguageIndex(), 13);
    WriteBytes(dir / "Language.cfg", std::vector<uint8_t>{});
    EXPECT_EQ(store->ReadLanguageIndex(), 1);  // an empty file leaves the start value

    notifier.boxes.clear();
    // Access denied shows the str_msg5 text, another failure shows nothing, and a missing data
    // folder shows the not-found text naming Language.cfg.
    files.failWrites[dir / "Language.cfg"] = Failure::AccessDenied;
    EXPECT_FALSE(store->WriteLanguageIndex(2));
    files.failWrites[dir / "Language.cfg"] = Failure::Other;
    EXPECT_FALSE(store->WriteLanguageIndex(2));
    // A store whose data folder does not exist.
    CProfileStore elsewhere(dir / "gone", files, notifier, [this](std::string_view key) { return strings[std::string(key)]; });
    EXPECT_FALSE(elsewhere.WriteLanguageIndex(2));
    EXPECT_EQ(notifier.Texts(), (std::vector<std::u16string>{
                                    u"Info: Access denied (5).",
                                    u"Info: Cannot find " + P(dir / "gone" / "Language.cfg") + u"."}));
}

} // namespace
} // namespace n640
