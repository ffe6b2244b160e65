/*
 * Runs the firmware update check on two threads. The user-interface thread queues one request
 * under mutex_ with a fresh pass number and sets the event. The worker takes the request,
 * downloads the description or the image, and posts the pass number with a result code. OnPassDone
 * acts only while that number is still the awaited one. The worker stores failure reasons under
 * the mutex before posting, and the user-interface thread reads them after. A newer description
 * leads to a question, then to the image download or to an image already in place, then to the
 * flashing tool and a close request to the main window.
 */
#include "update/UpdateCheck.h"

#include <utility>

#include "i18n/FileBytes.h"
#include "i18n/UiLanguage.h"
#include "platform/Text.h"

namespace n640 {

namespace {

std::filesystem::path StagingFileFor(const std::filesystem::path& image) {
    std::filesystem::path staging = image;
    // "fw.bin" becomes "fw.bin.download", in the same folder as the image.
    staging += ".download";
    return staging;
}

} // namespace

bool DownloadFirmwareImage(IDownloader& downloader, IFiles& files, std::u16string_view address,
                           std::u16string_view sha256, const std::filesystem::path& image) {
    // A rejected address returns false before any folder or file is touched.
    if (!IsDownloadAddress(address)) return false;
    files.CreateDirectories(image.parent_path());
    const std::filesystem::path staging = StagingFileFor(image);
    if (!downloader.Download(address, staging)) return false;
    std::string bytes;
    PortError error;
    // The staged bytes are kept when they can be read back and CheckImage gives anything but
    // Mismatch.
    bool usable = ReadFileBytes(staging.u16string(), bytes, error) && CheckImage(sha256, bytes) != ImageCheck::Mismatch;
    if (usable) usable = files.Replace(staging, image) == Failure::None;
    // The staging file goes on every failure after the download, a failed Replace included, and
    // image keeps what it held.
    if (!usable) files.Remove(staging);
    return usable;
}

CUpdateCheck::CUpdateCheck(const UpdateFiles& files, std::u16string descriptionAddress, const UpdatePorts& ports,
                           CManualResetEvent& event)
    : files_(files), descriptionAddress_(std::move(descriptionAddress)), ports_(ports), event_(event) {}

// Stopping here joins the worker before the members it uses are destroyed.
CUpdateCheck::~CUpdateCheck() { Stop(); }

void CUpdateCheck::Start() {
    // After Stop has cleared run_, no new worker is started, so a request queued late stays
    // pending.
    if (thread_.joinable() || !run_.load()) return;
    thread_ = std::thread([this] { ThreadMain(); });
}

void CUpdateCheck::Stop() {
    // run_ is cleared first so the woken worker leaves its loop. Abort ends a download in
    // progress, and Set wakes a worker waiting on the event.
    run_.store(false);
    ports_.downloader.Abort();
    event_.Set();
    if (thread_.joinable()) thread_.join();
}

// ---- user-interface thread ------------------------------------------------------------------

void CUpdateCheck::CheckForUpdate() {
    // A second press while a check or download is running is ignored.
    if (!idle_) return;
    idle_ = false;
    const UpdateDescription stored = ReadUpdateDescription(document_, files_.description);
    // The description stored by an earlier check is read from disk. The network is used only when
    // it is not newer than the running firmware.
    if (IsNewerVersion(stored.current, firmwareVersion_)) {
        // Found by an earlier check: ask at once, without going online.
        if (ports_.notifier.ShowInfo(UpdateQuestionText(UiChinese()), InfoButtons::OkCancel, false) == kInfoOk) {
            OfferImage(stored, true);
            return;
        }
        // Cancel ends the check.
        idle_ = true;
        return;
    }
    // The timer starts before the request is queued, so an answer that never arrives ends in
    // ShowNoAnswer after kUpdateTimerMs.
    ports_.page.StartCheckTimer(kUpdateTimerMs);
    Queue(Awaiting::Description, descriptionAddress_, {});
}

void CUpdateCheck::OnTimer() {
    ports_.page.StopCheckTimer();
    // A timer tick while the image is awaited, or after the answer was handled, only stops the
    // timer.
    if (awaiting_ != Awaiting::Description) return;
    // Give up on this pass: a request the worker has not taken yet is withdrawn, an answer that
    // still comes is dropped by its pass number.
    event_.Reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A request the worker has not taken is dropped here. A request already taken still runs,
        // but its post fails the pass check below because awaitedPass_ is 0.
        pending_.reset();
    }
    awaiting_ = Awaiting::Nothing;
    awaitedPass_ = 0;
    idle_ = true;
    ShowNoAnswer();
}

void CUpdateCheck::OnPassDone(uintptr_t wParam, intptr_t lParam) {
    const auto pass = static_cast<uint32_t>(wParam);
    // Pass numbers start at 1 (Queue pre-increments), so when nothing is awaited no post can
    // match.
    if (awaiting_ == Awaiting::Nothing || pass != awaitedPass_) return;  // an abandoned pass
    const Awaiting kind = awaiting_;
    const bool succeeded = lParam == kPassSucceeded;
    awaiting_ = Awaiting::Nothing;
    awaitedPass_ = 0;
    // Write failures are handled the same for both kinds. The timer only runs while a description
    // is awaited.
    if (lParam == kPassWriteFailed) {
        // Not "up to date": the check could not be completed here.
        if (kind == Awaiting::Description) ports_.page.StopCheckTimer();
        idle_ = true;
        ShowWriteFailed();
        return;
    }
    if (kind == Awaiting::Description) {
        ports_.page.StopCheckTimer();
        if (!succeeded) {
            std::u16string reason;
            {
                // The worker wrote fetchFailure_ under the same lock before posting, so this reads
                // the reason of this pass.
                std::lock_guard<std::mutex> lock(mutex_);
                reason = fetchFailure_;
            }
            idle_ = true;
            ShowCheckFailed(reason);
            return;
        }
        // The description is read back from the file the worker just downloaded.
        const UpdateDescription online = ReadUpdateDescription(document_, files_.description);
        if (std::u16string problem = DescriptionProblem(document_, online); !problem.empty()) {
            idle_ = true;
            ShowCheckFailed(std::move(problem));
            return;
        }
        // The address and digest are kept even when the version turns out not to be newer.
        newFirmwareAddress_ = online.newfile;
        newFirmwareSha256_ = online.sha256;
        if (!IsNewerVersion(online.current, firmwareVersion_)) {
            idle_ = true;
            ShowUpToDate();
            return;
        }
        if (ports_.notifier.ShowInfo(UpdateQuestionText(UiChinese()), InfoButtons::OkCancel, false) == kInfoOk) {
            // false: an image already on disk is never reused after an online check; it is fetched
            // again.
            OfferImage(online, false);
            return;
        }
        idle_ = true;
        return;
    }
    // An image pass ends the check either way: success hands over to the flashing tool.
    idle_ = true;
    if (succeeded) {
        StartFlashingTool();
    } else {
        ShowDownloadFailed();
    }
}

void CUpdateCheck::OfferImage(const UpdateDescription& description, bool imageMayBeInPlace) {
    // Reuse is tried only when the stored description led here.
    if (imageMayBeInPlace && ImageInPlaceIsFor(description)) {
        idle_ = true;
        StartFlashingTool();
        return;
    }
    // A rejected address is reported as a failed download without queuing anything.
    if (!IsDownloadAddress(description.newfile)) {
        idle_ = true;
        ShowDownloadFailed();
        return;
    }
    Queue(Awaiting::Image, description.newfile, description.sha256);
}

bool CUpdateCheck::ImageInPlaceIsFor(const UpdateDescription& description) {
    if (!ports_.files.Exists(files_.image)) return false;
    std::string image, record;
    PortError error;
    ImageSource source;
    // Short-circuits: the first failing read, parse or check gives false. An image without a
    // readable record is never reused.
    return ReadFileBytes(files_.image, image, error) && ReadFileBytes(files_.imageSource, record, error) &&
           ParseImageSource(record, source) && ImageIsFor(source, description.newfile, image) &&
           MayFlashImage(descriptionAddress_, description.newfile, description.sha256, image);
}

void CUpdateCheck::Queue(Awaiting kind, std::u16string address, std::u16string sha256) {
    awaiting_ = kind;
    // Each request gets a new, higher pass number. A pending request the worker has not yet taken
    // is replaced.
    awaitedPass_ = ++lastPass_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = Request{awaitedPass_, kind, std::move(address), std::move(sha256)};
    }
    // The worker is created on the first request. The event is set only after the request is
    // stored, so the woken worker finds it.
    Start();
    event_.Set();
}

void CUpdateCheck::StartFlashingTool() {
    ports_.starter.StartProgram(files_.tool, FlashingToolParameter(UiChinese()));
    // The main window is asked to close right after the tool is started.
    ports_.poster.Post(ports_.mainWindow, msg::Close, 0, 0);
}

void CUpdateCheck::ShowUpToDate() { ports_.notifier.ShowInfo(UpToDateText(UiChinese()), InfoButtons::Ok, false); }

std::u16string CUpdateCheck::LanguageText(std::string_view key) const {
    // Without a language lookup the key gives an empty text, which is passed on to the text
    // builders as is.
    return ports_.language ? ports_.language(key) : std::u16string();
}

void CUpdateCheck::ShowNoAnswer() {
    ports_.notifier.ShowInfo(NoAnswerText(LanguageText(kNoAnswerTextKey), UiChinese()), InfoButtons::Ok, false);
}

void CUpdateCheck::ShowCheckFailed(std::u16string reason) {
    ports_.notifier.ShowInfo(CheckFailedText(LanguageText(kCheckFailedTextKey), UiChinese(), reason),
                             InfoButtons::Ok, false);
}

void CUpdateCheck::ShowDownloadFailed() {
    ports_.notifier.ShowInfo(DownloadFailedText(UiChinese()), InfoButtons::Ok, false);
}

void CUpdateCheck::ShowWriteFailed() {
    std::u16string reason;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reason = writeFailure_;
    }
    ports_.notifier.ShowInfo(WriteFailedText(LanguageText(kWriteFailedTextKey), reason), InfoButtons::Ok, false);
}

// ---- worker thread --------------------------------------------------------------------------

void CUpdateCheck::ThreadMain() {
    while (run_.load()) {
        event_.Wait();
        if (!run_.load()) break;
        // Reset comes before the request is taken. A Set made by Queue after the swap leaves the
        // event set, so the next loop finds the newer request instead of sleeping past it.
        event_.Reset();
        std::optional<Request> request;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            request.swap(pending_);
        }
        // Empty when OnTimer withdrew the request after the event woke the worker.
        if (!request) continue;
        const intptr_t result = Perform(*request);
        // After Stop, no result is posted to a page that may be gone.
        if (!run_.load()) break;
        ports_.poster.Post(ports_.pageWindow, msg::UpdatePassDone, request->pass, result);
    }
}

intptr_t CUpdateCheck::Perform(const Request& request) {
    return request.kind == Awaiting::Image ? FetchImage(request) : FetchDescription(request);
}

intptr_t CUpdateCheck::FetchFailed() {
    // LastError is read here on the worker thread, the thread that downloaded, and stored before
    // the post that announces the failure.
    std::u16string reason = Utf8ToUtf16(ports_.downloader.LastError().message);
    std::lock_guard<std::mutex> lock(mutex_);
    fetchFailure_ = std::move(reason);
    return kPassFailed;
}

intptr_t CUpdateCheck::WriteFailed(std::u16string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeFailure_ = std::move(reason);
    return kPassWriteFailed;
}

namespace {

std::u16string Because(std::u16string_view what, const std::filesystem::path& path, const std::u16string& why) {
    std::u16string text(what);
    text += u" ";
    text += PathText(path);
    // An empty reason leaves out the colon: "cannot create <folder>".
    if (!why.empty()) text += u": " + why;
    return text;
}

} // namespace

intptr_t CUpdateCheck::FetchDescription(const Request& request) {
    IFiles& files = ports_.files;
    const std::filesystem::path folder = files_.description.parent_path();
    if (files.CreateDirectories(folder) != Failure::None)
        return WriteFailed(Because(u"cannot create", folder, Utf8ToUtf16(files.LastError().message)));
    // Writing is tried before going online, so that a folder the user may not write to is told
    // as such even when the server is slow.
    std::filesystem::path probe = files_.description;
    // The probe sits beside the description, so it tests the same folder the download will write
    // to.
    probe += ".write-check";
    const Failure written = files.WriteFlushed(probe, "", 0);
    // The write's reason is taken before Remove runs, so the message describes the write and not
    // the removal.
    const std::u16string why = Utf8ToUtf16(files.LastError().message);
    files.Remove(probe);
    if (written != Failure::None) return WriteFailed(Because(u"cannot write in", folder, why));
    // The downloader replaces the description file only on a complete success, so a failed check
    // leaves the stored description as it was.
    if (ports_.downloader.Download(request.address, files_.description)) return kPassSucceeded;
    const PortError failure = ports_.downloader.LastError();
    // Anything but a network failure means the answer arrived but could not be stored, reported as
    // a write failure.
    if (failure.kind != Failure::Network) return WriteFailed(Utf8ToUtf16(failure.message));
    return FetchFailed();
}

intptr_t CUpdateCheck::FetchImage(const Request& request) {
    IFiles& files = ports_.files;
    // Rejected here too, since a request can come from a description read on an earlier pass.
    if (!IsDownloadAddress(request.address)) return kPassFailed;
    const std::filesystem::path folder = files_.image.parent_path();
    if (files.CreateDirectories(folder) != Failure::None)
        return WriteFailed(Because(u"cannot create", folder, Utf8ToUtf16(files.LastError().message)));
    const std::filesystem::path staging = TemporaryFileFor(files_.image);
    if (!ports_.downloader.Download(request.address, staging)) {
        const PortError why = ports_.downloader.LastError();
        if (why.kind != Failure::Network) return WriteFailed(Utf8ToUtf16(why.message));
        // Network failures of the image do not set fetchFailure_; OnPassDone shows a general
        // download failure for images.
        return kPassFailed;
    }
    std::string bytes;
    PortError error;
    if (!ReadFileBytes(staging, bytes, error)) {
        files.Remove(staging);
        return WriteFailed(Because(u"cannot read back", staging, Utf8ToUtf16(error.message)));
    }
    // An image the rules refuse is removed and reported as a failed fetch, not as a write problem.
    if (!MayFlashImage(descriptionAddress_, request.address, request.sha256, bytes)) {
        files.Remove(staging);
        return kPassFailed;
    }
    // The record goes first, so that an image never stands beside the record of another one.
    files.Remove(files_.imageSource);
    if (files.Replace(staging, files_.image) != Failure::None) {
        const std::u16string why = Utf8ToUtf16(files.LastError().message);
        files.Remove(staging);
        return WriteFailed(Because(u"cannot replace", files_.image, why));
    }
    // The record holds the request's address and the digest of the bytes that were actually
    // stored.
    const std::string record = ImageSourceText({request.address, Sha256Hex(Sha256(bytes))});
    // If this write fails, the new image stays without a record. ImageInPlaceIsFor then cannot
    // read the record, so the image is not reused.
    if (WriteFileReplacing(files, files_.imageSource, record.data(), record.size()) != Failure::None)
        return WriteFailed(Because(u"cannot write", files_.imageSource, Utf8ToUtf16(files.LastError().message)));
    return kPassSucceeded;
}

} // namespace n640
