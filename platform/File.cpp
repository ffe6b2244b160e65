#include "platform/File.h"

#include <cstdint>
#include <string>

namespace n640 {

std::filesystem::path TemporaryFileFor(const std::filesystem::path& file) {
    const std::filesystem::path::string_type name = file.filename().native();
    // A long name would overflow the file system's limit on a name (255) with the suffix: such a
    // name is cut, and a hash of the whole name keeps two long names that start alike apart.
    constexpr size_t kLongName = 64, kKept = 32;
    std::filesystem::path temp = file;
    if (name.size() > kLongName) {
        uint32_t hash = 2166136261u;
        for (const auto c : name) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
        static const char* const kHex = "0123456789abcdef";
        std::string tag = "~";
        for (int shift = 28; shift >= 0; shift -= 4) tag += kHex[(hash >> shift) & 0xFu];
        temp.replace_filename(std::filesystem::path(name.substr(0, kKept)));
        temp += tag;
    }
    temp += ".n640-new-" + std::to_string(CurrentProcessId());
    return temp;
}

Failure WriteFileReplacing(IFiles& files, const std::filesystem::path& path, const void* data, size_t size) {
    const std::filesystem::path file = files.WriteTarget(path);
    if (files.Exists(file)) {
        const Failure open = files.OpenExisting(file);
        if (open != Failure::None) return open;
    }
    const std::filesystem::path temp = TemporaryFileFor(file);
    Failure status = files.WriteFlushed(temp, data, size);
    if (status == Failure::None) status = files.Replace(temp, file);
    if (status != Failure::None) files.Remove(temp);
    return status;
}

CSystemFiles& CSystemFiles::Instance() {
    static CSystemFiles files;
    return files;
}

} // namespace n640
