/*
 * Downloads into a temporary file beside the target and replaces the target only after a complete,
 * unaborted fetch. Any failure removes the temporary file. A failed replace is reported as Other;
 * every other failure counts as Network.
 */
#include "update/HttpDownloader.h"

#include "platform/File.h"
#include "platform/Text.h"

namespace n640 {

// The part both platforms share: the temporary file and the replacement of the target.
bool CHttpDownloader::Download(std::u16string_view address, const std::filesystem::path& file) {
    error_.clear();
    failure_ = Failure::None;
    // An abort before starting fetches nothing.
    if (aborted_.load()) {
        error_ = "download aborted";
        return false;
    }
    IFiles& files = CSystemFiles::Instance();
    const std::filesystem::path temp = TemporaryFileFor(file);
    bool fetched = Fetch(Utf16ToUtf8(address), temp);
    // An abort during the fetch discards even a complete download.
    if (fetched && aborted_.load()) {
        error_ = "download aborted";
        fetched = false;
    }
    if (fetched) {
        const Failure status = files.Replace(temp, file);
        if (status != Failure::None) {
            error_ = "cannot put the download in place of " + Utf16ToUtf8(PathText(file));
            failure_ = Failure::Other;
            fetched = false;
        }
    }
    if (!fetched) {
        files.Remove(temp);
        if (failure_ == Failure::None) failure_ = Failure::Network;
    }
    return fetched;
}

} // namespace n640
