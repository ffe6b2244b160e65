#pragma once
// The files of the browser's data directory, in memory. The page loads them from its database
// before a session and stores the ones a session wrote (WrittenSince) back in one transaction;
// the core's stores read and write them through the IFiles port as they do on disk.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/File.h"

namespace n640 {

class CWebFiles final : public IFiles {
public:
    Failure Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) override;
    Failure OpenExisting(const std::filesystem::path& file) override;
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override;
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void Remove(const std::filesystem::path& file) override;
    bool Exists(const std::filesystem::path& path) override;
    Failure CreateDirectories(const std::filesystem::path& dir) override;
    Failure CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) override;

    // The page's side: a file put without counting as written, and the bytes of one.
    void Put(const std::string& name, std::vector<uint8_t> bytes);
    const std::vector<uint8_t>* Get(const std::string& name) const;
    // The names of the files written (or replaced) since the last call, in name order.
    std::vector<std::string> TakeWritten();

private:
    static std::string Key(const std::filesystem::path& path);

    std::map<std::string, std::vector<uint8_t>> files_;
    std::set<std::string> written_;
};

} // namespace n640
