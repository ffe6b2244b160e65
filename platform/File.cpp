/*
 * Builds the replacing writes on the IFiles port: data go to a per-process temporary file beside
 * the target and reach the target's name only through Replace, so the target holds its old bytes
 * or all the new ones. WriteFileReplacing does this in one call, and CReplacingWriter does it in
 * steps that must come as Open, any number of Writes, Finish, then PutInPlace.
 */
#include "platform/File.h"

#include <cstdint>
#include <string>
#include <utility>

namespace n640 {

std::filesystem::path TemporaryFileFor(const std::filesystem::path& file) {
    const std::filesystem::path::string_type name = file.filename().native();
    // A long name would overflow the file system's limit on a name (255) with the suffix: such a
    // name is cut, and a hash of the whole name keeps two long names that start alike apart.
    constexpr size_t kLongName = 64, kKept = 32;
    std::filesystem::path temp = file;
    if (name.size() > kLongName) {
        uint32_t hash = 2166136261u;
        // Each character is mixed in by xor and multiply; the 32-bit result becomes eight hex
        // digits after a tilde.
        for (const auto c : name) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
        static const char* const kHex = "0123456789abcdef";
        std::string tag = "~";
        for (int shift = 28; shift >= 0; shift -= 4) tag += kHex[(hash >> shift) & 0xFu];
        // Example: a 70-character name keeps its first 32 characters, then a tilde and eight
        // digits, 41 in all before the suffix.
        temp.replace_filename(std::filesystem::path(name.substr(0, kKept)));
        temp += tag;
    }
    // path += appends to the file name itself, so Macro.cfg in process 1234 becomes
    // Macro.cfg.n640-new-1234.
    temp += ".n640-new-" + std::to_string(CurrentProcessId());
    return temp;
}

Failure WriteFileReplacing(IFiles& files, const std::filesystem::path& path, const void* data, size_t size) {
    const std::filesystem::path file = files.WriteTarget(path);
    // A file that exists but may not be opened for writing stops here, before any temporary file
    // is made.
    if (files.Exists(file)) {
        const Failure open = files.OpenExisting(file);
        if (open != Failure::None) return open;
    }
    const std::filesystem::path temp = TemporaryFileFor(file);
    Failure status = files.WriteFlushed(temp, data, size);
    if (status == Failure::None) status = files.Replace(temp, file);
    // Covers both a failed write, which may leave part of the bytes, and a failed Replace.
    if (status != Failure::None) files.Remove(temp);
    return status;
}

std::string TooLargeWords(uint64_t size, uint64_t limit) {
    return "file too large (" + std::to_string(size) + " bytes, at most " + std::to_string(limit) + ")";
}

Failure IFiles::ReadWhole(const std::filesystem::path& file, size_t limit, std::string& bytes, uint64_t* size) {
    // One byte past the limit tells a file over it from one exactly at it: with limit 4, a 10-byte
    // file gives got 5, empty bytes and Other.
    bytes.assign(limit + 1, '\0');
    size_t got = 0;
    const Failure status = Read(file, bytes.data(), bytes.size(), &got);
    if (size != nullptr) *size = got;
    bytes.resize(status == Failure::None && got <= limit ? got : 0);
    if (status != Failure::None) return status;
    return got <= limit ? Failure::None : Failure::Other;
}

namespace {

// The pieces kept in memory and written in one go by the port's WriteFlushed.
class CBufferedWriter final : public IFileWriter {
public:
    CBufferedWriter(IFiles& files, std::filesystem::path file) : files_(files), file_(std::move(file)) {}
    Failure Write(const void* data, size_t size) override {
        // Nothing reaches the disk until Finish, so every piece stays in memory.
        bytes_.append(static_cast<const char*>(data), size);
        return Failure::None;
    }
    Failure Finish() override { return files_.WriteFlushed(file_, bytes_.data(), bytes_.size()); }

private:
    IFiles& files_;
    std::filesystem::path file_;
    std::string bytes_;
};

} // namespace

FreshFile IFiles::CreateFresh(const std::filesystem::path& file) {
    Remove(file);
    // Writing zero bytes creates the file empty at once, and Finish later writes the kept pieces
    // over it.
    const Failure status = WriteFlushed(file, nullptr, 0);
    if (status != Failure::None) return {status, nullptr};
    return {Failure::None, std::make_unique<CBufferedWriter>(*this, file)};
}

// temp_ is built from target_, which works because target_ is declared first; reordering the
// fields would read it before it is set.
CReplacingWriter::CReplacingWriter(IFiles& files, const std::filesystem::path& file)
    : files_(files), target_(files.WriteTarget(file)), temp_(TemporaryFileFor(target_)) {}

CReplacingWriter::~CReplacingWriter() {
    // The temporary file is closed before it is removed.
    writer_.reset();
    if (pending_) files_.Remove(temp_);
}

Failure CReplacingWriter::Failed(Failure status) {
    writer_.reset();
    if (pending_) files_.Remove(temp_);
    // Cleared so the destructor does not remove it a second time.
    pending_ = false;
    return status;
}

Failure CReplacingWriter::Open() {
    if (files_.Exists(target_)) {
        const Failure open = files_.OpenExisting(target_);
        if (open != Failure::None) return open;
    }
    FreshFile fresh = files_.CreateFresh(temp_);
    if (fresh.status != Failure::None) return fresh.status;
    writer_ = std::move(fresh.writer);
    pending_ = true;
    return Failure::None;
}

Failure CReplacingWriter::Write(const void* data, size_t size) {
    if (!writer_) return Failure::Other;
    const Failure status = writer_->Write(data, size);
    return status == Failure::None ? status : Failed(status);
}

Failure CReplacingWriter::Finish() {
    if (!writer_) return Failure::Other;
    const Failure status = writer_->Finish();
    if (status != Failure::None) return Failed(status);
    // pending_ stays set: the flushed temporary file waits for PutInPlace, and the end of the
    // object would remove it.
    writer_.reset();
    return Failure::None;
}

Failure CReplacingWriter::PutInPlace() {
    // Only a finished temporary file that is not yet in place may be put in place.
    if (writer_ || !pending_) return Failure::Other;
    const Failure status = files_.Replace(temp_, target_);
    if (status != Failure::None) return Failed(status);
    pending_ = false;
    return Failure::None;
}

CSystemFiles& CSystemFiles::Instance() {
    static CSystemFiles files;
    return files;
}

} // namespace n640
