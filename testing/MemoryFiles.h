/*
 * Backs IFiles with a map from path to contents, so every operation is a map lookup or update. It
 * reports NotFound wherever the map lacks the path. Folders are not tracked: CreateDirectories
 * always succeeds, and Exists answers true only for stored files.
 */
#pragma once
// A file system in memory for the fuzz targets: files are byte strings by path, folders always
// exist, nothing touches the disk.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/File.h"

namespace n640::testing {

class CMemoryFiles : public IFiles {
public:
    std::map<std::filesystem::path, std::string> files;

    Failure Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) override {
        *got = 0;
        const auto it = files.find(file);
        if (it == files.end()) return Failure::NotFound;
        *got = std::min(capacity, it->second.size());
        std::memcpy(buffer, it->second.data(), *got);
        return Failure::None;
    }
    Failure OpenExisting(const std::filesystem::path& file) override {
        return files.count(file) ? Failure::None : Failure::NotFound;
    }
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        // Creates the file or replaces its whole contents, and never fails.
        files[file].assign(static_cast<const char*>(data), size);
        return Failure::None;
    }
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        const auto it = files.find(from);
        if (it == files.end()) return Failure::NotFound;
        // An existing file at the target is overwritten, and the source key is then removed.
        files[to] = std::move(it->second);
        files.erase(from);
        return Failure::None;
    }
    // Removing a path that is not stored does nothing.
    void Remove(const std::filesystem::path& file) override { files.erase(file); }
    bool Exists(const std::filesystem::path& path) override { return files.count(path) != 0; }
    Failure CreateDirectories(const std::filesystem::path&) override { return Failure::None; }
    Failure CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) override {
        const auto it = files.find(from);
        if (it == files.end()) return Failure::NotFound;
        // Never overwrites: an existing target fails with Other and keeps its contents.
        if (files.count(to)) return Failure::Other;
        files[to] = it->second;
        return Failure::None;
    }
};

} // namespace n640::testing
