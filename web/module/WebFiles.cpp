/*
 * Keeps a data directory in memory as a map from normalised path text to file bytes and serves the
 * IFiles operations from it. Every path goes through Key, so different spellings of one path reach
 * the same entry. Writes by the core (WriteFlushed, Replace, CopyNew) also record the key in
 * written_, which TakeWritten hands out and empties; Put loads bytes without recording them.
 * Folders are not stored: one exists when a key lies under it.
 */
#include "web/module/WebFiles.h"

#include <algorithm>
#include <cstring>

namespace n640 {

// Purely lexical, with '/' separators: "a/./b" and "a/x/../b" both give "a/b".
std::string CWebFiles::Key(const std::filesystem::path& path) { return path.lexically_normal().generic_string(); }

Failure CWebFiles::Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) {
    *got = 0;
    const auto it = files_.find(Key(file));
    if (it == files_.end()) return Failure::NotFound;
    *got = std::min(capacity, it->second.size());
    if (*got > 0) std::memcpy(buffer, it->second.data(), *got);
    return Failure::None;
}

Failure CWebFiles::OpenExisting(const std::filesystem::path& file) {
    return files_.count(Key(file)) ? Failure::None : Failure::NotFound;
}

Failure CWebFiles::WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::string key = Key(file);
    files_[key].assign(bytes, bytes + size);
    written_.insert(key);
    return Failure::None;
}

Failure CWebFiles::Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto it = files_.find(Key(from));
    if (it == files_.end()) return Failure::NotFound;
    // The bytes are moved out before erasing, so from and to may name the same key.
    std::vector<uint8_t> bytes = std::move(it->second);
    files_.erase(it);
    written_.erase(Key(from));
    const std::string key = Key(to);
    files_[key] = std::move(bytes);
    written_.insert(key);
    return Failure::None;
}

void CWebFiles::Remove(const std::filesystem::path& file) {
    files_.erase(Key(file));
    written_.erase(Key(file));
}

bool CWebFiles::Exists(const std::filesystem::path& path) {
    const std::string key = Key(path);
    if (files_.count(key)) return true;
    // A folder exists when a file lies in it.
    const std::string prefix = key + "/";
    // Keys sort as text, so the first key at or after "dir/" starts with "dir/" whenever any key
    // does; "dir.txt" sorts before it and is never matched.
    const auto it = files_.lower_bound(prefix);
    return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

Failure CWebFiles::CreateDirectories(const std::filesystem::path&) { return Failure::None; }

Failure CWebFiles::CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto it = files_.find(Key(from));
    if (it == files_.end()) return Failure::NotFound;
    // An existing destination is refused with Other rather than overwritten.
    if (files_.count(Key(to))) return Failure::Other;
    files_[Key(to)] = it->second;
    written_.insert(Key(to));
    return Failure::None;
}

void CWebFiles::Put(const std::string& name, std::vector<uint8_t> bytes) { files_[Key(name)] = std::move(bytes); }

const std::vector<uint8_t>* CWebFiles::Get(const std::string& name) const {
    const auto it = files_.find(Key(name));
    // The pointer stays valid only until that entry is replaced or erased.
    return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::string> CWebFiles::TakeWritten() {
    std::vector<std::string> names(written_.begin(), written_.end());
    written_.clear();
    return names;
}

} // namespace n640
