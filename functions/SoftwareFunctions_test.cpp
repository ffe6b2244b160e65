#include "functions/SoftwareFunctions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "functions/FunctionModel.h"
#include "platform/Text.h"

namespace n640 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Window handles made from plain numbers; the recording poster only stores and compares them.
WindowRef Win(uintptr_t n) { return reinterpret_cast<WindowRef>(n); }

// Every input gets its default type first, so only the chosen input carries a software function
// unless the test sets more.
ProfileImage ImageWith(int input, uint32_t kind, std::u16string_view path, int type = kTypeSoftware) {
    ProfileImage image = ZeroProfileImage();
    for (int i = 0; i < kInputCount; ++i) image.buttons[i].type = kDefaultTypes[i];
    image.buttons[input].type = type;
    image.buttons[input].softKind = kind;
    SetSoftPath(image.buttons[input], path);
    return image;
}

class CRecordingShell final : public IShellActions {
public:
    void PlaySoundFile(const std::u16string& path) override { calls.push_back(u"sound:" + path); }
    void Open(const std::u16string& path) override { calls.push_back(u"open:" + path); }
    std::vector<std::u16string> calls;
};

class CRecordingPoster final : public IPoster {
public:
    struct Entry {
        WindowRef target;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Entry&) const = default;
    };
    bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        posted.push_back({target, message, wParam, lParam});
        return true;
    }
    std::vector<Entry> posted;
};

// Codes next to the listed ones, and zero, name no input: only exact matches count.
TEST(SoftwareFunctionInput, EachNativeEventMapsToItsInputAndTheLeftButtonToNone) {
    const struct {
        uint32_t code;
        int input;
    } cases[] = {
        {0x207, kInputMiddle},   {0x204, kInputRight},     {0x2020B, kInputForward}, {0x1020B, kInputBack},
        {0x20A01, kInputWheelUp}, {0x20A00, kInputWheelDown},
        {0x201, -1},  // the left button is never dispatched
        {0x202, -1},  {0x20B, -1}, {0x1020C, -1}, {0x20A, -1}, {0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(InputOfEvent(c.code), c.input) << std::hex << c.code;
}

// A path is wrapped whole in double quotes only when it holds a blank; a lone blank is wrapped
// too, and the empty path stays empty.
TEST(SoftwareFunctionQuoting, OnlyPathsWithABlankAreWrapped) {
    EXPECT_EQ(QuoteIfBlank(u"C:\\Music\\a.wav"), u"C:\\Music\\a.wav");
    EXPECT_EQ(QuoteIfBlank(u"C:\\My Music\\a b.wav"), u"\"C:\\My Music\\a b.wav\"");
    EXPECT_EQ(QuoteIfBlank(u" "), u"\" \"");
    EXPECT_EQ(QuoteIfBlank(u""), u"");
}

TEST(SoftwareFunctionOpen, StartsInTheFolderThatHoldsThePath) {
    struct Case {
        std::u16string_view path;
        std::u16string_view folder;
    };
    const Case cases[] = {
        {u"C:\\Tools\\tool.exe", u"C:\\Tools"},
        {u"\"C:\\Program Files\\Tool\\tool.exe\"", u"C:\\Program Files\\Tool"},  // as QuoteIfBlank gives it
        {u"C:\\Program Files\\Tool\\tool.exe", u"C:\\Program Files\\Tool"},      // a program path, unquoted
        {u"c:/games/x/run.exe", u"c:/games/x"},
        {u"D:\\Docs\\\\a.txt", u"D:\\Docs"},
        {u"C:\\tool.exe", u"C:\\"},              // the drive's root keeps its separator
        {u"D:\\My Docs\\", u"D:\\"},           // a folder: the one above it
        {u"\\\\server\\share\\bin\\x.exe", u"\\\\server\\share\\bin"},
        {u"\\\\server\\share\\x.exe", u"\\\\server\\share"},
        {u"\\\\server\\share", u""},           // a share's root is held by no folder
        {u"\\\\server", u""},
        {u"notepad.exe", u""},                  // a bare name: the shell looks it up
        {u"C:tool.exe", u""},                   // relative to the drive's current folder
        {u"\\Tools\\x.exe", u""},                // relative to the current drive
        {u"https://example.com/a/b", u""},
        {u"\"\"", u""},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(WorkingFolderOf(c.path), c.folder) << Utf16ToUtf8(std::u16string(c.path));
}

// kSoftProgram passes the path as it stands even with a blank. File and folder paths are quoted
// only when they hold a blank, and an unknown kind gives None with an empty path.
TEST(SoftwareFunctionAction, KindDecidesPlayOrOpenAndWhetherTheBlankRuleApplies) {
    const std::u16string spaced = u"C:\\Program Files\\Tool\\tool.exe";
    const struct {
        uint32_t kind;
        std::u16string_view path;
        SoftActionKind action;
        std::u16string_view passed;
    } cases[] = {
        {kSoftSound, u"C:\\My Sounds\\ding.wav", SoftActionKind::PlaySound, u"C:\\My Sounds\\ding.wav"},
        {kSoftProgram, spaced, SoftActionKind::Open, spaced},  // a program path is opened as it stands
        {kSoftFile, u"D:\\My Docs\\a.txt", SoftActionKind::Open, u"\"D:\\My Docs\\a.txt\""},
        {kSoftFolder, u"D:\\My Docs", SoftActionKind::Open, u"\"D:\\My Docs\""},
        {kSoftFolder, u"D:\\Docs", SoftActionKind::Open, u"D:\\Docs"},
        {0xB0, u"D:\\Docs", SoftActionKind::None, u""},
        {0, u"D:\\Docs", SoftActionKind::None, u""},
    };
    for (const auto& c : cases) {
        // 0x1020B is the back button's code, matching the input set in the image.
        const SoftAction a = SoftwareActionFor(0x1020B, ImageWith(kInputBack, c.kind, c.path));
        EXPECT_EQ(a.kind, c.action) << std::hex << c.kind;
        EXPECT_EQ(a.path, c.passed) << std::hex << c.kind;
    }
}

TEST(SoftwareFunctionAction, NothingForAnEmptyPathAnotherTypeOrAnotherInput) {
    // Every known kind with an empty path gives nothing.
    for (uint32_t kind : {kSoftSound, kSoftProgram, kSoftFile, kSoftFolder})
        EXPECT_EQ(SoftwareActionFor(0x20A01, ImageWith(kInputWheelUp, kind, u"")).kind, SoftActionKind::None);
    // The path of a record that is no longer a software function is left over, not acted on.
    EXPECT_EQ(SoftwareActionFor(0x20A01, ImageWith(kInputWheelUp, kSoftProgram, u"C:\\a.exe", kTypeScrollUp)).kind,
              SoftActionKind::None);
    // Wheel down is another input than wheel up.
    EXPECT_EQ(SoftwareActionFor(0x20A00, ImageWith(kInputWheelUp, kSoftProgram, u"C:\\a.exe")).kind,
              SoftActionKind::None);
    // A software function on the left button performs nothing for the left button's event.
    EXPECT_EQ(SoftwareActionFor(0x201, ImageWith(kInputLeft, kSoftProgram, u"C:\\a.exe")).kind, SoftActionKind::None);
}

TEST(SoftwareFunctionAction, AFullLengthPathWithoutTerminatorIsReadWithinItsField) {
    ProfileImage image = ImageWith(kInputMiddle, kSoftProgram, u"");
    // Every character of the field is filled, leaving no terminator inside it.
    for (char16_t& c : image.buttons[kInputMiddle].softPath) c = u'x';
    const SoftAction a = SoftwareActionFor(0x207, image);
    EXPECT_EQ(a.kind, SoftActionKind::Open);
    // The path stops at the field's end, kPathChars characters long.
    EXPECT_EQ(a.path, std::u16string(kPathChars, u'x'));
}

// What an import must show before it takes a profile: every input that would play or open
// something, a path on another computer marked.
TEST(SoftwareFunctionImport, OpeningInputsListsEverySoftwareFunctionButTheLeftButton) {
    ProfileImage image = ImageWith(kInputBack, kSoftProgram, u"C:\\tools\\run.exe");
    // Sets one input's record in place, the way ImageWith does for its single input.
    auto put = [&](int input, uint32_t kind, std::u16string_view path, int type = kTypeSoftware) {
        image.buttons[input].type = type;
        image.buttons[input].softKind = kind;
        SetSoftPath(image.buttons[input], path);
    };
    put(kInputLeft, kSoftProgram, u"C:\\left.exe");      // the left button performs nothing
    put(kInputMiddle, kSoftSound, u"\\\\host\\share\\ding.wav");
    put(kInputRight, kSoftFolder, u"C:\\My Files");
    put(kInputForward, kSoftFile, u"");                   // an empty path performs nothing
    put(kInputWheelUp, kSoftProgram, u"C:\\x.exe", 6);   // not a software function
    put(kInputWheelDown, kSoftFile, u"D:\\notes.txt");
    // The list follows input order and leaves out the left button, the empty path and the input of
    // another type. Only the UNC path carries the remote flag; the others default to false. The
    // folder path with a blank comes back quoted.
    const std::vector<OpeningInput> listed = OpeningInputs(image);
    EXPECT_EQ(listed, (std::vector<OpeningInput>{{kInputMiddle, u"\\\\host\\share\\ding.wav", true},
                                                 {kInputRight, u"\"C:\\My Files\""},
                                                 {kInputBack, u"C:\\tools\\run.exe"},
                                                 {kInputWheelDown, u"D:\\notes.txt"}}));
    // A zeroed profile lists no input.
    EXPECT_TRUE(OpeningInputs(ZeroProfileImage()).empty());

    // The question names the file and gives one line per listed input, a sound marked as such and
    // a remote path warned of. It ends by asking whether to import.
    EXPECT_EQ(ImportOpensQuestion(u"D:\\in.cfg", listed, false),
              u"D:\\in.cfg\nWhen imported, these buttons open a program or file, or play a sound:\n"
              u"Middle button (sound): \\\\host\\share\\ding.wav  <- on another computer: Windows sends it your sign-in\n"
              u"Right button: \"C:\\My Files\"\nBack button: C:\\tools\\run.exe\nWheel down: D:\\notes.txt\nImport it?");
    // true gives the same lines in Chinese.
    const std::u16string chinese = ImportOpensQuestion(u"D:\\in.cfg", listed, true);
    EXPECT_NE(chinese.find(u"后退键: C:\\tools\\run.exe\n"), std::u16string::npos);
    EXPECT_NE(chinese.find(u"中键（声音）: \\\\host\\share\\ding.wav  ← 位于其他计算机"), std::u16string::npos);
}

TEST(SoftwareFunctionImport, RemotePathsAreUncPathsInEveryForm) {
    // UNC paths count with either separator, inside quotes, and in the \\?\UNC long form in either
    // case. A long drive path, a device path, a drive path, a rooted path and a name with no
    // server do not count.
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"\\\\host\\share\\x.wav", true},      {u"//host/share/x.wav", true},
        {u"\"\\\\host\\share\\a b.txt\"", true}, {u"\\\\?\\UNC\\host\\share\\x.wav", true},
        {u"\\\\?\\unc\\host\\x", true},          {u"\\\\?\\C:\\x.wav", false},
        {u"\\\\.\\pipe\\x", false},               {u"C:\\x.wav", false},
        {u"\\x.wav", false},                      {u"\\\\", false},
        {u"", false},                               {u"\\\\\\x", false},
    };
    for (const auto& [path, remote] : cases) {
        // The narrowing copy is enough for these ASCII paths.
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(IsRemotePath(path), remote);
    }
}

// Every event goes to the statistics page in arrival order, including the left button's and a
// non-software input's. Only the back button's file is opened, quoted for its blank.
TEST(HookEventHandler, ForwardsEveryEventToStatisticsThenPerformsTheFunction) {
    const ProfileImage image = ImageWith(kInputBack, kSoftFile, u"C:\\a b.txt");
    CRecordingPoster poster;
    CRecordingShell shell;
    OnHookEvent(0x1020B, 5, image, poster, Win(3), shell);
    OnHookEvent(0x201, 0, image, poster, Win(3), shell);      // counted, not dispatched
    OnHookEvent(0x2020B, 0, image, poster, Win(3), shell);    // not a software function
    EXPECT_THAT(poster.posted, ElementsAre(CRecordingPoster::Entry{Win(3), msg::StatsMouseEvent, 0x1020B, 5},
                                           CRecordingPoster::Entry{Win(3), msg::StatsMouseEvent, 0x201, 0},
                                           CRecordingPoster::Entry{Win(3), msg::StatsMouseEvent, 0x2020B, 0}));
    EXPECT_THAT(shell.calls, ElementsAre(u"open:\"C:\\a b.txt\""));
}

TEST(HookEventHandler, WithoutAStatisticsPageOnlyTheFunctionRuns) {
    const ProfileImage image = ImageWith(kInputWheelDown, kSoftSound, u"C:\\ding.wav");
    CRecordingPoster poster;
    CRecordingShell shell;
    // A null statistics page gets nothing posted, yet the sound still plays.
    OnHookEvent(0x20A00, 0, image, poster, nullptr, shell);
    EXPECT_THAT(poster.posted, IsEmpty());
    EXPECT_THAT(shell.calls, ElementsAre(u"sound:C:\\ding.wav"));
    // A wParam wider than an event code names no input, even when its low half would.
    shell.calls.clear();
    // On a 32-bit build no wParam can be that wide, so the check is skipped there.
    if constexpr (sizeof(uintptr_t) > 4) {
        OnHookEvent(static_cast<uintptr_t>(0x20A00) | (static_cast<uintptr_t>(1) << 32), 0, image, poster, nullptr,
                    shell);
        EXPECT_THAT(shell.calls, IsEmpty());
    }
}

} // namespace
} // namespace n640
