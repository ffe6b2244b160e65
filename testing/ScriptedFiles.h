#pragma once
// The real file system with chosen failures: writing a path listed in failWrites (opening the
// existing file for writing, or creating it or its temporary file) answers with the listed status;
// failReplace makes every final replace step fail as a crash between writing and replacing would.
// Reads are never scripted.

#include <filesystem>
#include <map>

#include "platform/File.h"

namespace n640::testing {

class CScriptedFiles : public CSystemFiles {
public:
    std::map<std::filesystem::path, Failure> failWrites;
    bool failReplace = false;
    int writes = 0;  // replacing writes that reached the disk

    Failure OpenExisting(const std::filesystem::path& file) override {
        if (const Failure* s = Scripted(file)) return *s;
        return CSystemFiles::OpenExisting(file);
    }
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        if (const Failure* s = Scripted(file)) return *s;
        return CSystemFiles::WriteFlushed(file, data, size);
    }
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (failReplace) return Failure::Other;
        const Failure s = CSystemFiles::Replace(from, to);
        if (s == Failure::None) ++writes;
        return s;
    }

private:
    const Failure* Scripted(const std::filesystem::path& file) const {
        for (const auto& [target, status] : failWrites) {
            if (file == target || file == TemporaryFileFor(target)) return &status;
        }
        return nullptr;
    }
};

} // namespace n640::testing
