/*
 * Tests the update rules that need no thread or window, mostly as tables of cases whose failure
 * message names the input that broke. The cases cover how version texts become numbers and
 * compare, which download addresses are accepted, how an image is checked against the announced
 * digest and whether it may be flashed, how the description and the server setting are read, how
 * the record beside an image ties it to an address and bytes, and how the support-page and error
 * texts are built. Tests that need files write them into a CTempDir.
 */
#include "update/UpdateRules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

// The cases follow the C library's integer reading: "V18" gives 0 because no digit leads, "12abc"
// stops at the letters, "-1" becomes 0xFFFFFFFF once taken as unsigned, and values beyond the
// signed 32-bit range stop at 0x7FFFFFFF or 0x80000000 before that conversion.
TEST(UpdateRules, VersionNumbersReadLikeTheCLibrary) {
    struct Case {
        std::u16string text;
        uint32_t number;
    };
    const Case cases[] = {
        {u"17", 17}, {u"018", 18}, {u"", 0}, {u"V18", 0}, {u"12abc", 12}, {u" \n18\n", 18},
        {u"+5", 5}, {u"-1", 0xFFFFFFFFu}, {u"99999999999", 0x7FFFFFFFu}, {u"-99999999999", 0x80000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << Utf16ToUtf8(c.text);
}

// The comparison runs on the numbers, not the texts: "V18" reads as 0 and is never newer than 17,
// an empty firmware text reads as 0 so any current from 1 on is newer, and "100" beats "99", which
// a text comparison would not give.
TEST(UpdateRules, OnlyAGreaterCurrentIsNewer) {
    struct Case {
        std::u16string current, firmware;
        bool newer;
    };
    const Case cases[] = {
        {u"18", u"17", true},  {u"17", u"17", false}, {u"12", u"17", false}, {u"V18", u"17", false},
        {u"1", u"", true},     // no mouse: anything from 1 on is offered
        {u"0", u"", false},    {u"", u"", false},     {u"100", u"99", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.current, c.firmware), c.newer)
            << Utf16ToUtf8(c.current) << " vs " << Utf16ToUtf8(c.firmware);
}

// Accepted are http and https in any case of the scheme, with an IPv4 address and port or a
// bracketed IPv6 address. Refused are other schemes, UNC and drive paths, an empty host with or
// without a port, a blank, a backslash after the host and user information before '@'.
TEST(UpdateRules, DownloadAddressesMustBeHttpWithAHost) {
    struct Case {
        std::u16string address;
        bool accepted;
    };
    const Case cases[] = {
        {u"http://update.zentu.com/fw/ZentuGameDevice.bin", true},
        {u"HTTPS://127.0.0.1:8080/a.bin", true},
        {u"http://[::1]:80/a.bin", true},
        {u"file:///C:/x.bin", false},
        {u"\\\\server\\share\\x.bin", false},
        {u"C:\\x.bin", false},
        {u"ftp://host/x.bin", false},
        {u"http:///x.bin", false},
        {u"http://", false},
        {u"http://:80/x.bin", false},
        {u"http://host/a b.bin", false},
        {u"http://host\\x.bin", false},
        {u"http://evil@host/x.bin", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDownloadAddress(c.address), c.accepted) << Utf16ToUtf8(c.address);
}

// A blank or whitespace-only text means no digest was announced. The first 64-digit text matches
// the image, and the second, which differs only in its last digit, does not. A text that is not 64
// hexadecimal digits counts as a mismatch, not as unannounced.
TEST(UpdateRules, ImageCheckAgainstTheAnnouncedDigest) {
    const std::string image = "abc";
    EXPECT_EQ(CheckImage(u"", image), ImageCheck::NotAnnounced);
    EXPECT_EQ(CheckImage(u"  \n", image), ImageCheck::NotAnnounced);
    EXPECT_EQ(CheckImage(u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", image),
              ImageCheck::Matches);
    EXPECT_EQ(CheckImage(u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae", image),
              ImageCheck::Mismatch);
    EXPECT_EQ(CheckImage(u"not a digest", image), ImageCheck::Mismatch);
}

// The root is named anyroot to show that its name is not checked, and "00ff" is read as it stands:
// the length of sha256 is only judged later, by CheckImage.
TEST(UpdateRules, DescriptionIsReadWithTheTwoLevelLookup) {
    testing::CTempDir dir;
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<anyroot><firmware><current>18</current>"
        "<newfile>http://h/fw.bin</newfile><sha256>00ff</sha256></firmware></anyroot>";
    testing::WriteBytes(dir / "update.xml", xml.data(), xml.size());
    CXmlDocument doc;
    const UpdateDescription d = ReadUpdateDescription(doc, dir / "update.xml");
    EXPECT_EQ(d.current, u"18");
    EXPECT_EQ(d.newfile, u"http://h/fw.bin");
    EXPECT_EQ(d.sha256, u"00ff");

    // The doc that held the earlier description is reused, so this also shows that nothing of the
    // previous load is left over when the file is missing.
    const UpdateDescription missing = ReadUpdateDescription(doc, dir / "absent.xml");
    EXPECT_TRUE(missing.current.empty() && missing.newfile.empty() && missing.sha256.empty());
    // A truncated answer: the unclosed firmware element loses its children, so no version is read.
    EXPECT_TRUE(ReadUpdateDescriptionBytes(doc, "<r><firmware><current>19</current>").current.empty());
    // An error after the firmware element does not hide it.
    EXPECT_EQ(ReadUpdateDescriptionBytes(doc, "<r><firmware><current>19</current></firmware></x></r>").current,
              u"19");
    // The three texts are only looked up under an element named firmware; the same current under
    // another element is not found.
    EXPECT_TRUE(ReadUpdateDescriptionBytes(doc, "<r><other><current>19</current></other></r>").current.empty());
}

TEST(UpdateRules, ServerSettingAndAddress) {
    // The maker's server is asked over https, and so is the one of the install tree's setting.
    EXPECT_EQ(kDefaultUpdateServer, u"https://update.zentu.com");
    EXPECT_FALSE(IsPlainHttp(kDefaultUpdateServer));
    EXPECT_EQ(UpdateServerFromIni("[Server]\r\nHost=https://update.zentu.com\r\n"), kDefaultUpdateServer);
    EXPECT_EQ(UpdateServerFromIni(""), kDefaultUpdateServer);
    EXPECT_EQ(UpdateServerFromIni("[Other]\nHost=http://x\n"), kDefaultUpdateServer);
    // A leading UTF-8 byte-order mark and a ';' line are skipped, [server] and host match in any
    // case, and the blanks around the value are trimmed.
    EXPECT_EQ(UpdateServerFromIni("\xEF\xBB\xBF; test server\r\n[server]\r\nhost = http://127.0.0.1:8123 \r\n"),
              u"http://127.0.0.1:8123");
    EXPECT_EQ(UpdateServerFromIni("[Server]\nHost=127.0.0.1:9\n"), u"http://127.0.0.1:9");
    EXPECT_EQ(UpdateServerFromIni("[Server]\nHost=\n"), kDefaultUpdateServer);

    EXPECT_EQ(UpdateDescriptionAddress(u"http://127.0.0.1:8123"), u"http://127.0.0.1:8123/software/n640/update.xml");
    EXPECT_EQ(UpdateDescriptionAddress(u"http://h/"), u"http://h/software/n640/update.xml");

    // A fresh folder has no ini file, so the default server is used until the file is written at
    // files.serverSetting.
    testing::CTempDir dir;
    const UpdateFiles files = UpdateFilesIn(dir.path());
    EXPECT_EQ(ReadUpdateServer(files.serverSetting), kDefaultUpdateServer);
    const std::string ini = "[Server]\nHost=https://mirror.example\n";
    testing::WriteBytes(files.serverSetting, ini.data(), ini.size());
    EXPECT_EQ(ReadUpdateServer(files.serverSetting), u"https://mirror.example");
}

// good is the image's own digest as lower-case hex; other is 64 valid digits that do not match.
// Over https with no digest the image passes, and any digest that is given must be well-formed and
// match. Once either address is plain http (upper-case HTTP included), a missing or blank digest
// refuses the image and only a matching one lets it through.
TEST(UpdateRules, WhichImageMayBeFlashed) {
    const std::string image = "image bytes";
    const std::u16string good = Ascii16(Sha256Hex(Sha256(image)));
    const std::u16string other(64, u'a');
    const std::u16string https = u"https://h/update.xml", http = u"http://h/update.xml";
    const std::u16string httpsImage = u"https://h/fw.bin", httpImage = u"HTTP://h/fw.bin";
    struct Case {
        const char* name;
        std::u16string description, imageAddress, sha;
        bool flash;
    };
    const Case cases[] = {
        {"https, no digest", https, httpsImage, u"", true},
        {"https, matching digest", https, httpsImage, good, true},
        {"https, other digest", https, httpsImage, other, false},
        {"https, malformed digest", https, httpsImage, u"00ff", false},
        {"http description, no digest", http, httpsImage, u"", false},
        {"http image (any case), no digest", https, httpImage, u"", false},
        {"http, blank digest", http, httpImage, u"  ", false},
        {"http, matching digest", http, httpImage, good, true},
        {"http, other digest", http, httpImage, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayFlashImage(c.description, c.imageAddress, c.sha, image), c.flash);
    }
}

// The record must survive ImageSourceText and ParseImageSource unchanged. ImageIsFor then needs
// both the same address and the same bytes, and an empty record matches nothing.
TEST(UpdateRules, TheRecordBesideTheImageTiesItToItsAddressAndBytes) {
    const std::string image = "image bytes";
    const ImageSource source{u"https://h/fw-18.bin", Sha256Hex(Sha256(image))};
    const std::string text = ImageSourceText(source);
    ImageSource read;
    ASSERT_TRUE(ParseImageSource(text, read));
    EXPECT_EQ(read.address, source.address);
    EXPECT_EQ(read.sha256, source.sha256);
    EXPECT_TRUE(ImageIsFor(read, u"https://h/fw-18.bin", image));
    EXPECT_FALSE(ImageIsFor(read, u"https://h/fw-19.bin", image));        // another description's image
    EXPECT_FALSE(ImageIsFor(read, u"https://h/fw-18.bin", "changed"));    // bytes replaced since
    EXPECT_FALSE(ImageIsFor(ImageSource{}, u"", image));                  // no record

    // Rejected are an empty text, an address without a digest line, an empty address, a digest
    // without its closing newline, 65 digits, and 64 characters that are not hexadecimal.
    for (const std::string& bad : {std::string(), std::string("https://h/x.bin"), "\n" + source.sha256 + "\n",
                                  "https://h/x.bin\n" + source.sha256, "https://h/x.bin\n" + source.sha256 + "0\n",
                                  "https://h/x.bin\n" + std::string(64, 'g') + "\n"}) {
        ImageSource ignored;
        EXPECT_FALSE(ParseImageSource(bad, ignored)) << bad;
    }
}

// A reason that is not empty follows on its own line; an empty language text falls back to the
// English sentence, and an empty reason adds nothing.
TEST(UpdateRules, WriteFailureTextCarriesTheReason) {
    EXPECT_EQ(WriteFailedText(u"Cannot store.", u"CreateFileW: error 5"), u"Cannot store.\nCreateFileW: error 5");
    EXPECT_EQ(WriteFailedText(u"Cannot store.", u""), u"Cannot store.");
    EXPECT_EQ(WriteFailedText(u"", u""), u"The update check could not be completed: the update files cannot be saved.");
}

// The digits are split from the end: the last two become the last two parts and the rest, or 0
// when none are left, the first, so "1234" gives 12, 3 and 4.
TEST(UpdateRules, FirmwareVersionTexts) {
    EXPECT_EQ(FirmwareVersionText(u""), u"Unknown");
    EXPECT_EQ(FirmwareVersionText(u"7"), u"V 0.0.7");
    EXPECT_EQ(FirmwareVersionText(u"17"), u"V 0.1.7");
    EXPECT_EQ(FirmwareVersionText(u"123"), u"V 1.2.3");
    EXPECT_EQ(FirmwareVersionText(u"1234"), u"V 12.3.4");
    EXPECT_EQ(FlashingToolParameter(false), u"0");
    EXPECT_EQ(FlashingToolParameter(true), u"1");
}

} // namespace
} // namespace n640
