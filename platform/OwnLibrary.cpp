/*
 * Builds the full path of one of the program's own libraries from the install folder, refusing any
 * name that is not a plain ".dll" file name, and words the report for a library that cannot be
 * used.
 */
#include "platform/OwnLibrary.h"

#include "platform/Text.h"

namespace n640 {

std::filesystem::path OwnLibraryPath(const std::filesystem::path& installDir, std::u16string_view fileName) {
    // An absolute folder of this system: a drive and a root on Windows, a root elsewhere.
    if (installDir.empty() || !installDir.is_absolute()) return {};
    if (fileName.empty() || fileName == u"." || fileName == u"..") return {};
    for (char16_t c : fileName)
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return {};
    // The length check refuses ".dll" alone; the suffix is compared ignoring ASCII case, so
    // "menuex.DLL" is accepted.
    if (fileName.size() <= 4 || !AsciiEqualNoCase(fileName.substr(fileName.size() - 4), u".dll")) return {};
    return installDir / std::filesystem::path(std::u16string(fileName));
}

std::u16string LibraryFailureText(const std::filesystem::path& file, std::u16string_view call, uint32_t errorCode) {
    return u"The program library " + PathText(file) + u" cannot be used: " + std::u16string(call) +
           u" failed (error " + Ascii16(std::to_string(errorCode)) + u").";
}

} // namespace n640
