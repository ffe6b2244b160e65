#pragma once
// The rules of the firmware update check that do not depend on a thread or a window: reading
// version numbers and the update description, which download addresses are acceptable, where the
// files live, the server setting, and the texts the user sees.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "i18n/XmlDocument.h"
#include "update/Sha256.h"

namespace n640 {

// Version texts become numbers the way the C library reads an integer: blanks, an optional sign
// and the leading decimal digits; anything else gives 0, and a value beyond the 32-bit signed range
// stops at its limit. The number is then taken as unsigned 32 bits.
uint32_t VersionNumber(std::u16string_view text);
// True when the description's `current` is greater than the mouse's firmware version text.
bool IsNewerVersion(std::u16string_view current, std::u16string_view firmwareVersion);

// The update description: <root><firmware><current>17</current><newfile>URL</newfile>
// <sha256>hex</sha256></firmware></root>; the root's name is not checked and sha256 is optional.
struct UpdateDescription {
    std::u16string current;
    std::u16string newfile;
    std::u16string sha256;
};
// Loads the file into doc and reads the three texts; a missing or malformed file gives empty ones.
UpdateDescription ReadUpdateDescription(CXmlDocument& doc, const std::filesystem::path& file);
UpdateDescription ReadUpdateDescriptionBytes(CXmlDocument& doc, std::string_view bytes);

// A firmware image is only fetched from an http:// or https:// address with a host and without
// blanks or control characters; file: addresses, UNC and local paths and other schemes are refused.
bool IsDownloadAddress(std::u16string_view address);

// How a downloaded image compares with the description's sha256 text.
enum class ImageCheck {
    NotAnnounced,  // the description has no sha256: the image is taken as it is
    Matches,
    Mismatch,      // a different digest, or a sha256 text that is not 64 hexadecimal digits
};
ImageCheck CheckImage(std::u16string_view sha256Text, std::string_view imageBytes);

// Whether a transfer from this address travels unprotected: plain http (any case of the scheme).
bool IsPlainHttp(std::u16string_view address);

// Whether an image may go to the flashing tool: it must match the description's sha256 when the
// description has one, and it must have one whenever the description or the image came over plain
// http, where anyone on the way could have changed either.
bool MayFlashImage(std::u16string_view descriptionAddress, std::u16string_view imageAddress,
                   std::u16string_view sha256Text, std::string_view imageBytes);

// Where the image in place came from, kept beside it: the address it was downloaded from and the
// sha256 of the bytes that arrived. An image is only handed over for the description now stored
// when this record names that description's address and still matches the image's bytes;
// otherwise (an image of an older check, a copied file, no record) it is downloaded again.
struct ImageSource {
    std::u16string address;
    std::string sha256;  // lower-case hexadecimal
};
std::string ImageSourceText(const ImageSource& source);           // "address\nsha256\n", UTF-8
bool ParseImageSource(std::string_view text, ImageSource& source);  // false for anything malformed
bool ImageIsFor(const ImageSource& source, std::u16string_view newfile, std::string_view imageBytes);

// The files of the update, under InstallDir.
struct UpdateFiles {
    std::filesystem::path description;  // FWUpdate/new_version/update.xml
    std::filesystem::path image;        // FWUpdate/new_version/ZentuGameDevice.bin
    std::filesystem::path imageSource;  // FWUpdate/new_version/ZentuGameDevice.bin.source (ImageSource)
    std::filesystem::path tool;         // FWUpdate/DidizoVA.exe
    std::filesystem::path serverSetting;  // FWUpdate/UpdateServer.ini
};
UpdateFiles UpdateFilesIn(const std::filesystem::path& installDir);

// The server setting: the ini file beside the flashing tool,
//   [Server]
//   Host=https://update.zentu.com
// names the server the description is fetched from. A missing file, section or key gives the
// maker's server (over https); a host without a scheme is taken as http.
constexpr std::u16string_view kDefaultUpdateServer = u"https://update.zentu.com";
constexpr std::u16string_view kUpdateDescriptionPath = u"/software/n640/update.xml";
std::u16string UpdateServerFromIni(std::string_view iniText);
std::u16string ReadUpdateServer(const std::filesystem::path& iniFile);
// The server followed by the description's path (one '/' between them).
std::u16string UpdateDescriptionAddress(std::u16string_view server);

// The maker's web site, opened by the support page.
constexpr std::u16string_view kMakerWebSite = u"https://www.zentu.com";

// The parameter of the flashing tool: "1" for a Chinese user interface, "0" otherwise.
std::u16string_view FlashingToolParameter(bool uiChinese);

// The support page's two version texts.
constexpr std::u16string_view kDriverVersionText = u"V1.0.0";
// "Unknown" for an empty text; "V 0.0.c" for one character, "V 0.a.b" for two; longer version
// numbers keep their last two digits as the last two parts: "123" shows "V 1.2.3", "1234" "V 12.3.4".
std::u16string FirmwareVersionText(std::u16string_view firmwareVersion);

// Texts of the update check and the support page, chosen by the user-interface language.
std::u16string_view UpdateQuestionText(bool uiChinese);
std::u16string_view UpToDateText(bool uiChinese);
std::u16string_view DownloadFailedText(bool uiChinese);
// A check that could not store its description or image (the folder cannot be created or written,
// the disk is full): the language file's text (key kWriteFailedTextKey, English when the table has
// none), then the reason on a line of its own when there is one.
constexpr std::string_view kWriteFailedTextKey = "str_update_write_fail";
std::u16string WriteFailedText(std::u16string_view languageText, std::u16string_view reason);
// A check that could not learn the newest version: the server did not answer within the check's
// guard (kNoAnswerTextKey), or the download failed or brought no usable description
// (kCheckFailedTextKey, then the reason on a line of its own). Never the up-to-date text: that one
// is only for a description that was read and names a version that is not newer.
constexpr std::string_view kNoAnswerTextKey = "str_update_no_answer";
constexpr std::string_view kCheckFailedTextKey = "str_update_check_fail";
std::u16string NoAnswerText(std::u16string_view languageText, bool uiChinese);
std::u16string CheckFailedText(std::u16string_view languageText, bool uiChinese, std::u16string_view reason);
// Why a downloaded description cannot answer the question, in English; empty when it can: it must
// be well-formed XML and name a firmware version (`current` not blank).
std::u16string DescriptionProblem(const CXmlDocument& doc, const UpdateDescription& description);
std::u16string_view RestoreDefaultsQuestionText(bool uiChinese);

} // namespace n640
