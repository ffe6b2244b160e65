#include "i18n/FileBytes.h"

#include <type_traits>

#include "platform/File.h"
#include "platform/Text.h"

namespace n640 {

namespace {

// The system's spelling of a path given as UTF-16 text.
std::filesystem::path PathOf(const std::u16string& path) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        return std::filesystem::path(std::wstring(path.begin(), path.end()));
    } else {
        return std::filesystem::path(Utf16ToUtf8(path));
    }
}

} // namespace

bool ReadFileBytes(const std::u16string& path, std::string& bytes, PortError& error) {
    return ReadFileBytes(PathOf(path), bytes, error);
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes, PortError& error) {
    IFiles& files = CSystemFiles::Instance();
    if (files.ReadWhole(path, kMaxDocumentBytes, bytes) == Failure::None) return true;
    error = files.LastError();
    // The reader's results are sentences: "Not a regular file", "File too large (...)".
    std::string& words = error.message;
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return false;
}

} // namespace n640
