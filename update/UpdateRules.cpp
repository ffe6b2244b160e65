/*
 * Holds the stateless rules of the firmware update: reading the version and the image address and
 * digest from an update description, comparing versions, checking download addresses and image
 * digests, deciding whether an image may be flashed, and reading or writing the record kept beside
 * a downloaded image. It also sets out the file layout under the install folder, finds the server
 * in the ini setting, and builds the texts shown to the user. A caller loads a CXmlDocument
 * through ReadUpdateDescription or ReadUpdateDescriptionBytes, then passes the same document to
 * DescriptionProblem to learn whether the fields can be used.
 */
#include "update/UpdateRules.h"

#include <algorithm>
#include <limits>

#include "i18n/FileBytes.h"
#include "platform/Text.h"

namespace n640 {

namespace {

// Trim and DescriptionProblem treat only space, tab, CR and LF as blank; VersionNumber also skips
// vertical tab and form feed.
bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Returns a view into the same text, so the caller's string must outlive the result.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && AsciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

// All three fields are read from inside the firmware element.
UpdateDescription Lookup(CXmlDocument& doc) {
    UpdateDescription d;
    d.current = LookupText(doc, u"firmware", u"current");
    d.newfile = LookupText(doc, u"firmware", u"newfile");
    d.sha256 = LookupText(doc, u"firmware", u"sha256");
    return d;
}

} // namespace

// Parses like atoi: leading blanks, an optional sign, then digits up to the first other character.
// " 17" gives 17, "V18" gives 0 because no digit comes first, and "18a" gives 18. Magnitudes
// beyond the int32 range saturate, so "99999999999" gives 2147483647.
uint32_t VersionNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (Blank(text[i]) || text[i] == u'\v' || text[i] == u'\f')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    // The cap is 2147483648 rather than the int32 maximum, so "-2147483648" still fits, and
    // capping at each step keeps value * 10 within int64.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) {
        value = -value;
    } else if (value > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    }
    // The signed result is returned as its unsigned bit pattern.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Compares the parsed numbers as unsigned values: current "18" against firmware "17" is newer,
// while "V18" parses to 0 and never is.
bool IsNewerVersion(std::u16string_view current, std::u16string_view firmwareVersion) {
    return VersionNumber(current) > VersionNumber(firmwareVersion);
}

UpdateDescription ReadUpdateDescription(CXmlDocument& doc, const std::filesystem::path& file) {
    // A load failure is not reported here; DescriptionProblem checks WellFormed on the same
    // document.
    doc.LoadFile(file.u16string());
    return Lookup(doc);
}

UpdateDescription ReadUpdateDescriptionBytes(CXmlDocument& doc, std::string_view bytes) {
    doc.LoadBytes(bytes);
    return Lookup(doc);
}

bool IsDownloadAddress(std::u16string_view address) {
    size_t hostStart = 0;
    if (StartsWithNoCase(address, u"http://")) {
        hostStart = 7;
    } else if (StartsWithNoCase(address, u"https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    for (char16_t c : address) {
        if (c <= 0x20 || c == 0x7F || c == u'\\') return false;
    }
    const size_t hostEnd = address.find_first_of(u"/?#", hostStart);
    const std::u16string_view authority = address.substr(hostStart, hostEnd == std::u16string_view::npos
                                                                        ? std::u16string_view::npos
                                                                        : hostEnd - hostStart);
    // A host is needed; "user@" parts are not accepted (they only serve to disguise the host).
    return !authority.empty() && authority.front() != u':' && authority.find(u'@') == std::u16string_view::npos;
}

// A digest that is empty or only blanks counts as not announced; one that does not parse is a
// mismatch rather than an absence.
ImageCheck CheckImage(std::u16string_view sha256Text, std::string_view imageBytes) {
    if (Trim(sha256Text).empty()) return ImageCheck::NotAnnounced;
    const auto expected = ParseSha256(sha256Text);
    if (!expected) return ImageCheck::Mismatch;
    return Sha256(imageBytes) == *expected ? ImageCheck::Matches : ImageCheck::Mismatch;
}

// Trims first, so an address with leading blanks is still recognised as plain http.
bool IsPlainHttp(std::u16string_view address) {
    address = Trim(address);
    return address.size() >= 7 && AsciiEqualNoCase(address.substr(0, 7), u"http://");
}

// A matching digest always allows flashing and a wrong or unreadable one never does. Without a
// digest, the image is allowed only if neither the description nor the image came over plain http.
bool MayFlashImage(std::u16string_view descriptionAddress, std::u16string_view imageAddress,
                   std::u16string_view sha256Text, std::string_view imageBytes) {
    switch (CheckImage(sha256Text, imageBytes)) {
    case ImageCheck::Matches: return true;
    case ImageCheck::Mismatch: return false;
    case ImageCheck::NotAnnounced: break;
    }
    return !IsPlainHttp(descriptionAddress) && !IsPlainHttp(imageAddress);
}

// The record is the address in UTF-8, a newline, the digest text and a newline; ParseImageSource
// reads back exactly this form.
std::string ImageSourceText(const ImageSource& source) {
    std::string text = Utf16ToUtf8(source.address);
    text.push_back('\n');
    text.append(source.sha256);
    text.push_back('\n');
    return text;
}

bool ParseImageSource(std::string_view text, ImageSource& source) {
    const size_t first = text.find('\n');
    if (first == std::string_view::npos || first == 0) return false;
    const std::string_view digest = text.substr(first + 1);
    if (digest.size() != 65 || digest.back() != '\n') return false;
    const std::u16string hex = Utf8ToUtf16(digest.substr(0, 64));
    const auto parsed = ParseSha256(hex);
    if (!parsed) return false;
    source.address = Utf8ToUtf16(text.substr(0, first));
    // The digest is stored re-encoded by Sha256Hex, so it compares equal to the Sha256Hex text
    // that ImageIsFor computes from the bytes.
    source.sha256 = Sha256Hex(*parsed);
    return true;
}

// A record with an empty address never vouches for an image, even when the digest matches.
bool ImageIsFor(const ImageSource& source, std::u16string_view newfile, std::string_view imageBytes) {
    return !source.address.empty() && source.address == newfile && source.sha256 == Sha256Hex(Sha256(imageBytes));
}

// Everything lives in the FWUpdate folder of the install folder: the tool and the server setting
// at its top, and the downloaded description, image and image record in new_version.
UpdateFiles UpdateFilesIn(const std::filesystem::path& installDir) {
    UpdateFiles f;
    const std::filesystem::path dir = installDir / "FWUpdate";
    f.description = dir / "new_version" / "update.xml";
    f.image = dir / "new_version" / "ZentuGameDevice.bin";
    f.imageSource = dir / "new_version" / "ZentuGameDevice.bin.source";
    f.tool = dir / "DidizoVA.exe";
    f.serverSetting = dir / "UpdateServer.ini";
    return f;
}

std::u16string UpdateServerFromIni(std::string_view iniText) {
    // A UTF-8 byte-order mark is skipped before the text is converted.
    if (iniText.substr(0, 3) == "\xEF\xBB\xBF") iniText.remove_prefix(3);
    const std::u16string text = Utf8ToUtf16(iniText);
    std::u16string_view rest = text;
    bool inSection = false;
    std::u16string host;
    while (!rest.empty()) {
        const size_t end = rest.find(u'\n');
        const std::u16string_view line = Trim(rest.substr(0, end));
        // The last line needs no newline: when none is found, rest becomes empty after this line.
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        // Blank lines and lines starting with ';' or '#' are comments.
        if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            const size_t close = line.find(u']');
            // Only a [Server] header, with blanks inside the brackets and any letter case, enables
            // the keys after it; any other header, or one without ']', turns them off again.
            inSection = close != std::u16string_view::npos && AsciiEqualNoCase(Trim(line.substr(1, close - 1)), u"Server");
            continue;
        }
        const size_t eq = line.find(u'=');
        if (!inSection || eq == std::u16string_view::npos) continue;
        // The first Host key in the section wins, so later ones are ignored.
        if (AsciiEqualNoCase(Trim(line.substr(0, eq)), u"Host")) {
            host = std::u16string(Trim(line.substr(eq + 1)));
            break;
        }
    }
    // No Host key, or an empty value, gives the built-in server.
    if (host.empty()) return std::u16string(kDefaultUpdateServer);
    // A host given without a scheme is taken as plain http.
    if (host.find(u"://") == std::u16string::npos) host = u"http://" + host;
    return host;
}

std::u16string ReadUpdateServer(const std::filesystem::path& iniFile) {
    std::string bytes;
    PortError error;
    // An ini file that cannot be read gives the built-in server, the same as one that names no
    // host.
    if (!ReadFileBytes(iniFile.u16string(), bytes, error)) return std::u16string(kDefaultUpdateServer);
    return UpdateServerFromIni(bytes);
}

std::u16string UpdateDescriptionAddress(std::u16string_view server) {
    while (!server.empty() && server.back() == u'/') server.remove_suffix(1);
    return std::u16string(server) + std::u16string(kUpdateDescriptionPath);
}

std::u16string_view FlashingToolParameter(bool uiChinese) { return uiChinese ? u"1" : u"0"; }

// The last two characters become the minor and patch digits and the rest the major part: "17"
// gives "V 0.1.7", "5" gives "V 0.0.5", and "1234" gives "V 12.3.4".
std::u16string FirmwareVersionText(std::u16string_view t) {
    if (t.empty()) return u"Unknown";
    if (t.size() == 1) return u"V 0.0." + std::u16string(t);
    if (t.size() == 2) return u"V 0." + std::u16string(1, t[0]) + u"." + std::u16string(1, t[1]);
    const size_t n = t.size();
    return u"V " + std::u16string(t.substr(0, n - 2)) + u"." + std::u16string(1, t[n - 2]) + u"." +
           std::u16string(1, t[n - 1]);
}

std::u16string_view UpdateQuestionText(bool uiChinese) {
    return uiChinese ? u"游戏鼠标固件有更新,是否更新到最新版本?"
                     : u"A new version of firmware is available for the gaming mouse, whether to update or not?";
}

std::u16string_view UpToDateText(bool uiChinese) {
    return uiChinese ? u"固件已经是最新版本." : u"Firmware is the latest version.";
}

std::u16string_view DownloadFailedText(bool /*uiChinese*/) { return u"New-version firmware download failed."; }

// The language text comes first, with the built-in English when it is empty; a reason, when given,
// goes on its own line after it.
std::u16string WriteFailedText(std::u16string_view languageText, std::u16string_view reason) {
    std::u16string text(languageText.empty()
                            ? u"The update check could not be completed: the update files cannot be saved."
                            : languageText);
    if (!reason.empty()) {
        text.push_back(u'\n');
        text.append(reason);
    }
    return text;
}

// The language text is used as it stands; only an empty one falls back to the built-in text for
// the UI language.
std::u16string NoAnswerText(std::u16string_view languageText, bool uiChinese) {
    if (!languageText.empty()) return std::u16string(languageText);
    return uiChinese ? u"无法检查固件更新：更新服务器没有响应。"
                     : u"Could not check for a firmware update: the update server did not answer.";
}

// Like WriteFailedText, except that the fallback follows the UI language; a reason is added on a
// line after the text.
std::u16string CheckFailedText(std::u16string_view languageText, bool uiChinese, std::u16string_view reason) {
    std::u16string text(languageText);
    if (text.empty()) text = uiChinese ? u"无法检查固件更新。" : u"Could not check for a firmware update.";
    if (!reason.empty()) {
        text.push_back(u'\n');
        text.append(reason);
    }
    return text;
}

// An empty result means the description can be used. An XML error is reported before anything
// else, and a current version that is empty or only blanks counts as naming no version, since
// all_of holds for empty text.
std::u16string DescriptionProblem(const CXmlDocument& doc, const UpdateDescription& description) {
    if (!doc.WellFormed()) return u"the update description is not well-formed XML";
    const bool blank = std::all_of(description.current.begin(), description.current.end(),
                                   [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    return blank ? u"the update description names no firmware version" : u"";
}

std::u16string_view RestoreDefaultsQuestionText(bool uiChinese) {
    return uiChinese ? u"确定要恢复默认设置?" : u"Do you want to restore the default setting?";
}

} // namespace n640
