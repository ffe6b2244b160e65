#pragma once
// Whole-file input and output for the data files, with the three failure classes the messages
// depend on, and replacement writes that never leave a half-written file behind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Failure.h"

namespace n640 {

// A file being written piece by piece (IFiles::CreateFresh). Destroying it without Finish closes
// the file and keeps what was written; removing it is the creator's business.
class IFileWriter {
public:
    virtual ~IFileWriter() = default;
    virtual Failure Write(const void* data, size_t size) = 0;
    // Flushes the bytes to the disk and closes the file.
    virtual Failure Finish() = 0;
};

// What IFiles::CreateFresh gives: the writer, or the failure (and no writer).
struct FreshFile {
    Failure status = Failure::None;
    std::unique_ptr<IFileWriter> writer;
};

// The file-system port. CSystemFiles is the real one; tests derive from it to make one step fail.
class IFiles {
public:
    virtual ~IFiles() = default;
    // Reads at most capacity bytes from the start of an existing regular file (anything else, such
    // as a device or a pipe, is refused without waiting on it); *got receives the count.
    virtual Failure Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) = 0;
    // Reads a whole regular file of at most limit bytes into bytes, never more than the size it had
    // when it was opened (a device or a pipe is refused without waiting on it). *size, when given,
    // receives the file's size, also when it is over the limit: then nothing is read and the
    // answer is Other ("file too large (N bytes, at most M)" from LastError() of the system's port).
    // This default reads through Read and knows the size only up to limit + 1.
    virtual Failure ReadWhole(const std::filesystem::path& file, size_t limit, std::string& bytes,
                              uint64_t* size = nullptr);
    // Opens an existing file for reading and writing without creating or truncating it, then closes it.
    virtual Failure OpenExisting(const std::filesystem::path& file) = 0;
    // Creates or truncates the file, writes the bytes and flushes them to the disk.
    virtual Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) = 0;
    // Puts from in the place of to, replacing an existing to in one step.
    virtual Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void Remove(const std::filesystem::path& file) = 0;
    virtual bool Exists(const std::filesystem::path& path) = 0;
    // Creates the folder and every missing parent; an existing folder is fine.
    virtual Failure CreateDirectories(const std::filesystem::path& dir) = 0;
    // Copies a regular file, refusing to overwrite an existing target. A copy that fails removes
    // what it had written, so the target is either complete or absent.
    virtual Failure CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Creates file anew for writing in pieces: an old file or link of that name is removed first and
    // the new one is created exclusively, so a link planted under the name is never written
    // through. This default keeps the pieces and writes them with WriteFlushed when the writer
    // finishes.
    virtual FreshFile CreateFresh(const std::filesystem::path& file);
    // The file a write of path really changes: a symbolic link is followed to its target.
    virtual std::filesystem::path WriteTarget(const std::filesystem::path& path) { return path; }
    // The last failed operation of this thread: its kind and the system's own words (nothing when
    // the port cannot tell).
    virtual PortError LastError() const { return {}; }
};

// The platform's file system.
class CSystemFiles : public IFiles {
public:
    Failure Read(const std::filesystem::path& file, void* buffer, size_t capacity, size_t* got) override;
    Failure ReadWhole(const std::filesystem::path& file, size_t limit, std::string& bytes,
                      uint64_t* size = nullptr) override;
    Failure OpenExisting(const std::filesystem::path& file) override;
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override;
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void Remove(const std::filesystem::path& file) override;
    bool Exists(const std::filesystem::path& path) override;
    Failure CreateDirectories(const std::filesystem::path& dir) override;
    Failure CopyNew(const std::filesystem::path& from, const std::filesystem::path& to) override;
    FreshFile CreateFresh(const std::filesystem::path& file) override;
    std::filesystem::path WriteTarget(const std::filesystem::path& path) override;
    PortError LastError() const override;
    static CSystemFiles& Instance();
};

// The name of the temporary file a replacement write uses: beside the target, in the same folder,
// and different for every process, so that two programs writing the same file never share it. It
// stays short enough for the file system whatever the length of the file's own name.
std::filesystem::path TemporaryFileFor(const std::filesystem::path& file);

// What LastError() says of a file over ReadWhole's limit: "file too large (N bytes, at most M)".
std::string TooLargeWords(uint64_t size, uint64_t limit);

// The number of this process (platform part).
unsigned long CurrentProcessId();

// "Create or truncate and write" done safely: an existing file that may not be written is left
// alone (its status is returned), the data go to a temporary file in the same folder which is
// flushed and then put in the place of the old file. On any failure the old file keeps its bytes
// and the temporary file is removed. A symbolic link is written through (its target is replaced,
// the link stays), and the replaced file keeps its permissions.
Failure WriteFileReplacing(IFiles& files, const std::filesystem::path& file, const void* data, size_t size);

// WriteFileReplacing for bytes that arrive in pieces (a download), by the same rules: Open checks
// that an existing file may be written and creates the temporary file beside it, Write adds a
// piece, Finish flushes and closes it, PutInPlace puts it in the place of the file. A failed step,
// or the end of the object before PutInPlace, removes the temporary file: the file under its name
// keeps its old bytes or has all the new ones, never a part. The reason of a failure is the port's
// LastError().
class CReplacingWriter {
public:
    CReplacingWriter(IFiles& files, const std::filesystem::path& file);
    ~CReplacingWriter();
    CReplacingWriter(const CReplacingWriter&) = delete;
    CReplacingWriter& operator=(const CReplacingWriter&) = delete;

    // The file written (a symbolic link followed) and the temporary file, known before Open.
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& Temporary() const { return temp_; }

    Failure Open();
    Failure Write(const void* data, size_t size);
    Failure Finish();
    Failure PutInPlace();

private:
    Failure Failed(Failure status);

    IFiles& files_;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::unique_ptr<IFileWriter> writer_;
    bool pending_ = false;  // the temporary file exists and is not in place yet
};

} // namespace n640
