/*
 * Tests the update check as the window would drive it, with fakes standing in for its
 * surroundings: a downloader that answers from a table, a message queue, message boxes, a page
 * timer, a program starter and a file system that can refuse steps. CheckForUpdate starts the
 * page's guard timer and wakes the worker. The worker downloads and posts msg::UpdatePassDone to
 * the page, and the test hands that message to OnPassDone through Deliver. OnTimer stands in for
 * the guard timer running out. Files live in a temporary install folder, so stored descriptions
 * and images carry over between passes unless a case removes them.
 */
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "update/HttpDownloader.h"
#include "testing/TempDir.h"
#include "testing/ThreadSafePoster.h"

namespace n640 {
namespace {

// Two distinct handle values; the tests only compare posted targets against them to tell the page
// from the main window.
const WindowRef kPage = reinterpret_cast<WindowRef>(0x5A9);
const WindowRef kMain = reinterpret_cast<WindowRef>(0x3A1);
// Nothing here reaches a network: CFakeServer looks each request up by this exact address string.
const std::u16string kServer = u"https://127.0.0.1:1/software/n640/update.xml";
const std::u16string kImageAddress = u"https://127.0.0.1:1/fw/ZentuGameDevice.bin";
const std::string kImage = "firmware image bytes";

// The server: answers from a table, counts requests, and can hold an answer until released.
class CFakeServer final : public IDownloader {
public:
    // The hold starts released, so downloads pass straight through until a test calls Hold.
    CFakeServer() { held_.Set(); }
    // Forgets every answer, request and abort.
    void Clear() {
        // Clearing the abort flag lets a case that follows a Stop or an abandoned pass download
        // again; it is atomic, so it needs no lock.
        aborted_.store(false);
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_.clear();
        requests_.clear();
    }
    // A later Serve for the same address replaces the earlier body.
    void Serve(const std::u16string& address, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_[address] = std::move(body);
    }
    // After Hold, the next Download records its request and signals started_, then blocks until
    // Release or Abort.
    void Hold() { held_.Reset(); }
    void Release() { held_.Set(); }
    // Waits until a held download has begun.
    bool WaitStarted() { return started_.WaitFor(std::chrono::seconds(30)); }

    // The request is recorded and the body copied under the lock, because the worker thread calls
    // this while the test reads Requests. started_ is set before the wait so that WaitStarted
    // returns while the download is held. A body that was never served, an abort or diskFull makes
    // it return false. Otherwise the body is written through the real file system.
    bool Download(std::u16string_view address, const std::filesystem::path& file) override {
        std::string body;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.emplace_back(address);
            if (auto it = bodies_.find(std::u16string(address)); it != bodies_.end()) {
                body = it->second;
                found = true;
            }
        }
        // started_ is never reset here, so after the first download WaitStarted returns at once.
        started_.Set();
        held_.Wait();
        // diskFull is tested first so that the failure matches the "WriteFile" text that LastError
        // gives while the flag is set.
        if (diskFull.load()) return false;
        if (aborted_.load() || !found) return false;
        return WriteFileReplacing(CSystemFiles::Instance(), file, body.data(), body.size()) == Failure::None;
    }
    // Setting held_ frees a download blocked in Hold so it can see the abort and return false; the
    // hold stays released afterwards.
    void Abort() override {
        aborted_.store(true);
        held_.Set();
    }
    // The text depends on diskFull, so a test can find the reason it expects in the message shown
    // to the user.
    PortError LastError() const override {
        return diskFull.load() ? PortError{Failure::Other, "WriteFile: error 112"}
                               : PortError{Failure::Network, "WinHttpSendRequest: error 12007"};
    }
    // Every answer arrives but cannot be written (a full disk).
    std::atomic<bool> diskFull{false};
    // Returns a copy taken under the lock, since the worker may append while the test reads.
    std::vector<std::u16string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::map<std::u16string, std::string> bodies_;
    std::vector<std::u16string> requests_;
    CManualResetEvent held_;
    CManualResetEvent started_;
    std::atomic<bool> aborted_{false};
};

// The page's message queue: the worker posts into it, the test delivers like the window would.
using CPageQueue = testing::CThreadSafePoster;

// Records every text shown, in order. Boxes with choices take their answers from the front of
// answers. For example, with answers {kInfoCancel}, the update question returns kInfoCancel and
// empties the queue.
class CBoxes final : public INotifier {
public:
    int ShowInfo(std::u16string_view text, InfoButtons buttons, bool) override {
        shown.emplace_back(text);
        // An Ok-only box, or a question once answers has run out, answers kInfoOk without
        // consuming anything.
        if (buttons == InfoButtons::Ok || answers.empty()) return kInfoOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // System messages go into the same list, so a test sees everything the user would see in one
    // sequence.
    void ShowSystemInfo(std::u16string_view text, WindowRef) override { shown.emplace_back(text); }
    using INotifier::ShowInfo;
    std::vector<std::u16string> shown;
    std::deque<int> answers;
};

// Records whether the guard timer runs and with which period, so tests can check it starts with a
// check and stops when the pass ends.
class CTimerPage final : public IUpdatePage {
public:
    void StartCheckTimer(uint32_t periodMs) override {
        running = true;
        period = periodMs;
    }
    void StopCheckTimer() override { running = false; }
    bool running = false;
    uint32_t period = 0;
};

// The real file system, refusing the steps a folder without write access refuses.
class CDeniedFiles final : public CSystemFiles {
public:
    // Each deny flag refuses only its own step with AccessDenied; every other call goes to the
    // real file system.
    Failure CreateDirectories(const std::filesystem::path& dir) override {
        return denyCreate ? Failure::AccessDenied : CSystemFiles::CreateDirectories(dir);
    }
    Failure WriteFlushed(const std::filesystem::path& file, const void* data, size_t size) override {
        return denyWrite ? Failure::AccessDenied : CSystemFiles::WriteFlushed(file, data, size);
    }
    Failure Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return denyReplace ? Failure::AccessDenied : CSystemFiles::Replace(from, to);
    }
    // Gives the access-denied text whichever step was refused.
    PortError LastError() const override { return {Failure::AccessDenied, "Access is denied."}; }
    // Set by the test, read by the worker.
    std::atomic<bool> denyCreate{false}, denyWrite{false}, denyReplace{false};
};

class CStarter final : public IProgramStarter {
public:
    void StartProgram(const std::filesystem::path& program, std::u16string_view parameter) override {
        started.push_back({program, std::u16string(parameter)});
    }
    std::vector<std::pair<std::filesystem::path, std::u16string>> started;
};

// Builds the XML an update server would serve. Each char16_t of newfile is narrowed to one char,
// so the addresses used here are ASCII. Without sha no sha256 element is written, which CheckImage
// treats as a digest that was not announced.
std::string Description(const std::string& current, const std::u16string& newfile, const std::string& sha = "") {
    std::string xml = "<root><firmware><current>" + current + "</current><newfile>" +
                      std::string(newfile.begin(), newfile.end()) + "</newfile>";
    if (!sha.empty()) xml += "<sha256>" + sha + "</sha256>";
    return xml + "</firmware></root>";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // The text lookup returns "WRITE FAILED" only for the write-failed key and empty text for all
    // others, so the other messages fall back to their built-in English. The firmware version is
    // 17: a description naming 18 is newer, while 17 or 12 is not.
    UpdateCheckTest()
        : files(UpdateFilesIn(dir.path())),
          check(files, kServer,
                UpdatePorts{server, queue, boxes, page, starter, kPage, kMain, diskFiles,
                            [](std::string_view key) {
                                return key == kWriteFailedTextKey ? std::u16string(u"WRITE FAILED") : std::u16string();
                            }},
                event) {
        check.SetFirmwareVersion(u"17");
        // The language is reset here and in the destructor, so a test that switches to Chinese
        // leaves English for the next test.
        SetUiChinese(false);
    }
    ~UpdateCheckTest() override { SetUiChinese(false); }

    // Delivers the worker's next answer to the page, as the window's message loop does.
    void Deliver() {
        // A fatal assertion in this helper returns only from the helper, so callers go on after a
        // failed delivery and report any later mismatch too.
        CPageQueue::Posted p{};
        ASSERT_TRUE(queue.Next(p));
        ASSERT_EQ(p.target, kPage);
        ASSERT_EQ(p.message, msg::UpdatePassDone);
        check.OnPassDone(p.wParam, p.lParam);
    }
    // Drains the whole queue, discarding other messages, and reports whether a Close to the main
    // window was among them.
    bool ClosePosted() {
        CPageQueue::Posted p{};
        while (!queue.Empty()) {
            queue.Next(p);
            if (p.target == kMain && p.message == msg::Close) return true;
        }
        return false;
    }

    testing::CTempDir dir;
    UpdateFiles files;
    CFakeServer server;
    CPageQueue queue;
    CBoxes boxes;
    CTimerPage page;
    CStarter starter;
    CDeniedFiles diskFiles;
    CManualResetEvent event;
    CUpdateCheck check;
};

// Expected texts in English, matching the UI language the fixture sets; NoAnswerText with empty
// language text gives its built-in wording.
const std::u16string kQuestion(UpdateQuestionText(false));
const std::u16string kUpToDate(UpToDateText(false));
const std::u16string kFailed(DownloadFailedText(false));
const std::u16string kNoAnswer(NoAnswerText({}, false));

// Writes a file directly, bypassing CDeniedFiles, to set up stored state before a check.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    testing::WriteBytes(file, text.data(), text.size());
}

// Only a description that was read and names a version that is not newer says "up to date"; an
// answer that cannot be read or a download that failed says that the check could not be made, and
// why.
TEST_F(UpdateCheckTest, UpToDateOnlyFromADescriptionThatWasRead) {
    // Served is false for the case where the server has no answer, which makes the fake download
    // fail with its network error text.
    struct Case {
        const char* name;
        bool served;
        std::string body;
        std::u16string shown;
    };
    const std::u16string cannotCheck = u"Could not check for a firmware update.\n";
    const Case cases[] = {
        {"same version", true, Description("17", kImageAddress), kUpToDate},
        {"older version", true, Description("12", kImageAddress), kUpToDate},
        {"letter before the number", true, Description("V18", kImageAddress), kUpToDate},
        {"malformed description", true, "<root><firmware><current>",
         cannotCheck + u"the update description is not well-formed XML"},
        {"no firmware element", true, "<root><current>99</current></root>",
         cannotCheck + u"the update description names no firmware version"},
        {"blank version", true, Description(" ", kImageAddress),
         cannotCheck + u"the update description names no firmware version"},
        {"server error", false, "", cannotCheck + u"WinHttpSendRequest: error 12007"},
    };
    // The worker is started once; each case removes the stored description so that the check goes
    // online rather than answering from disk.
    check.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(files.description);
        server.Clear();
        if (c.served) server.Serve(kServer, c.body);
        boxes.shown.clear();
        check.CheckForUpdate();
        // While the worker runs, the guard timer ticks with kUpdateTimerMs and the check is busy;
        // delivering the pass stops the timer and makes it idle again.
        EXPECT_TRUE(page.running);
        EXPECT_EQ(page.period, kUpdateTimerMs);
        EXPECT_FALSE(check.Idle());
        Deliver();
        EXPECT_FALSE(page.running);
        EXPECT_EQ(boxes.shown, std::vector<std::u16string>{c.shown});
        EXPECT_TRUE(check.Idle());
    }
    // No case reaches the flashing tool, including those that name an older or equal version.
    EXPECT_TRUE(starter.started.empty());
}

// The guard leaves room for a first request on a real network: proxy detection, the name look-up,
// the connection and the TLS handshake.
TEST(UpdateCheckGuard, OutlastsTheDownloadersConnectLimit) {
    // If the guard were shorter, a slow first connection would be reported as "no answer" while
    // the download could still succeed.
    EXPECT_GT(kUpdateTimerMs, HttpDownloadLimits{}.connectTimeoutMs);
}

// Nothing waits for a check that was never asked for; the first check starts the worker.
TEST_F(UpdateCheckTest, TheWorkerStartsWithTheFirstCheck) {
    server.Serve(kServer, Description("17", kImageAddress));
    // Before any CheckForUpdate the worker has not started; this test never calls Start.
    EXPECT_FALSE(check.Started());
    check.CheckForUpdate();
    EXPECT_TRUE(check.Started());
    Deliver();
    EXPECT_EQ(boxes.shown, std::vector<std::u16string>{kUpToDate});
}

TEST_F(UpdateCheckTest, NewerVersionAsksAndAfterCancelAsksAgainWithoutGoingOnline) {
    server.Serve(kServer, Description("18", kImageAddress));
    check.Start();
    // One Cancel for each time the question is asked.
    boxes.answers = {kInfoCancel, kInfoCancel};
    check.CheckForUpdate();
    Deliver();
    EXPECT_EQ(boxes.shown, std::vector<std::u16string>{kQuestion});
    EXPECT_EQ(check.NewFirmwareAddress(), kImageAddress);
    EXPECT_TRUE(check.Idle());
    EXPECT_FALSE(page.running);

    // The description stored by the first pass answers at once: no timer, no posted message, no
    // second request.
    check.CheckForUpdate();  // from the stored description, at once
    EXPECT_EQ(boxes.shown, (std::vector<std::u16string>{kQuestion, kQuestion}));
    EXPECT_FALSE(page.running);
    EXPECT_TRUE(check.Idle());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(starter.started.empty());
    EXPECT_TRUE(queue.Empty());
}

TEST_F(UpdateCheckTest, OkFetchesTheImageAndHandsOverToTheFlashingTool) {
    check.Start();
    // The flashing tool gets "1" for a Chinese UI and "0" otherwise.
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        SetUiChinese(chinese);
        // Removing the update folder makes each language start without a stored description or
        // image, so both passes go online.
        std::filesystem::remove_all(dir / "FWUpdate");
        // The announced digest is that of the served image, so the download is accepted.
        server.Serve(kServer, Description("18", kImageAddress, Sha256Hex(Sha256(kImage))));
        server.Serve(kImageAddress, kImage);
        starter.started.clear();
        boxes.answers = {kInfoOk};
        check.CheckForUpdate();
        Deliver();  // the description
        // After Ok, the check stays busy for a second pass that downloads the image.
        EXPECT_FALSE(check.Idle());
        Deliver();  // the image
        ASSERT_EQ(starter.started.size(), 1u);
        EXPECT_EQ(starter.started[0].first, files.tool);
        EXPECT_EQ(starter.started[0].second, chinese ? u"1" : u"0");
        // Handing over to the tool also posts a Close to the main window.
        EXPECT_TRUE(ClosePosted());
        EXPECT_EQ(testing::ReadBytes(files.image), std::vector<uint8_t>(kImage.begin(), kImage.end()));
        // The image is written to a ".download" file first and moved into place; that file must be
        // gone afterwards.
        EXPECT_FALSE(std::filesystem::exists(files.image.string() + ".download"));
        EXPECT_TRUE(check.Idle());
    }
}

TEST_F(UpdateCheckTest, RefusedImagesShowTheFailureAndKeepTheProgramOpen) {
    struct Case {
        const char* name;
        std::u16string address;
        bool served;
        std::string sha;
        bool requested;
    };
    // Addresses that are not http or https are refused before any download, so those cases get one
    // request and one delivered pass instead of two.
    const Case cases[] = {
        {"unreachable image", kImageAddress, false, "", true},
        {"local file address", u"file:///C:/x.bin", false, "", false},
        {"UNC path", u"\\\\host\\share\\x.bin", false, "", false},
        {"wrong digest", kImageAddress, true, std::string(64, '0'), true},
        {"digest that is not hex", kImageAddress, true, "zz", true},
    };
    check.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "FWUpdate");
        server.Clear();
        server.Serve(kServer, Description("18", c.address, c.sha));
        if (c.served) server.Serve(c.address, kImage);
        boxes.shown.clear();
        boxes.answers = {kInfoOk};
        check.CheckForUpdate();
        Deliver();
        // A second pass exists only when the image was actually requested.
        if (c.requested) Deliver();
        EXPECT_EQ(boxes.shown, (std::vector<std::u16string>{kQuestion, kFailed}));
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), c.requested ? 2u : 1u);
        EXPECT_FALSE(std::filesystem::exists(files.image));
        EXPECT_FALSE(std::filesystem::exists(files.image.string() + ".download"));
        EXPECT_TRUE(starter.started.empty());
        // After a refused image no Close is posted, so the program stays open.
        EXPECT_FALSE(ClosePosted());
        EXPECT_TRUE(check.Idle());
    }
}

TEST_F(UpdateCheckTest, SlowServerTimesOutAndItsLateAnswerIsDropped) {
    server.Serve(kServer, Description("18", kImageAddress));
    // Holding the server keeps the description pass running while the guard timer runs out.
    server.Hold();
    check.Start();
    check.CheckForUpdate();
    ASSERT_TRUE(server.WaitStarted());
    check.CheckForUpdate();  // a second click while waiting does nothing
    // The guard running out shows the no-answer text, stops the timer and makes the check idle,
    // even though the worker is still held.
    check.OnTimer();
    EXPECT_FALSE(page.running);
    EXPECT_EQ(boxes.shown, std::vector<std::u16string>{kNoAnswer});
    EXPECT_TRUE(check.Idle());
    server.Release();
    // The pass finishes after its check was abandoned, so OnPassDone must neither ask nor show
    // anything.
    Deliver();  // arrives late: no question, no message
    EXPECT_EQ(boxes.shown, std::vector<std::u16string>{kNoAnswer});
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(check.Idle());
    // The late answer was stored: the next click asks from it without going online.
    boxes.answers = {kInfoCancel};
    check.CheckForUpdate();
    EXPECT_EQ(boxes.shown, (std::vector<std::u16string>{kNoAnswer, kQuestion}));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, TimerBeforeTheWorkerWokeWithdrawsTheRequest) {
    // The worker is held in an earlier, abandoned pass, so the next request waits for it; the
    // first check starts the worker, so without that hold it could take the request at once.
    server.Serve(kServer, Description("18", kImageAddress));
    // The held first pass keeps the worker busy, so the request made after the first timeout stays
    // pending, which the test reads from event.
    server.Hold();
    check.CheckForUpdate();
    ASSERT_TRUE(server.WaitStarted());
    check.OnTimer();
    check.CheckForUpdate();  // the worker is still in the first pass (nothing stored yet): this request waits
    // The event being set means a request is waiting for the worker.
    EXPECT_TRUE(event.IsSet());
    check.OnTimer();
    // A timeout while the request still waits resets the event, so the worker never takes it.
    EXPECT_FALSE(event.IsSet());
    server.Release();
    // Stop frees the held download through Abort and joins the worker.
    check.Stop();
    // Only the first pass went online: the withdrawn request never reached the server.
    EXPECT_EQ(server.Requests(), std::vector<std::u16string>{kServer});
    // One no-answer message for each timeout.
    EXPECT_EQ(boxes.shown, (std::vector<std::u16string>{kNoAnswer, kNoAnswer}));
}

TEST_F(UpdateCheckTest, StoredNewerVersionWithoutItsImageFetchesItBeforeTheHandOver) {
    // A stored description naming a newer version is asked about at once, without a description
    // pass; after Ok only the image is fetched, in one pass.
    WriteText(files.description, Description("18", kImageAddress));
    server.Serve(kImageAddress, kImage);
    check.Start();
    boxes.answers = {kInfoOk};
    check.CheckForUpdate();
    EXPECT_FALSE(page.running);
    Deliver();
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(server.Requests(), std::vector<std::u16string>{kImageAddress});

    // With the image of this description in place the tool starts at once.
    starter.started.clear();
    boxes.answers = {kInfoOk};
    check.CheckForUpdate();
    EXPECT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, AnImageNotDownloadedForTheStoredDescriptionIsFetchedAgain) {
    const std::u16string newAddress = u"https://127.0.0.1:1/fw/ZentuGameDevice-19.bin";
    const std::string newImage = "firmware 19";
    struct Case {
        const char* name;
        // An image is kept only when its record beside it names the address of the stored
        // description and the digest of the bytes in place; each case breaks one of these.
        std::string record;  // beside the old image; "" for none
        std::string imageInPlace;
    };
    const std::string oldRecord = ImageSourceText({kImageAddress, Sha256Hex(Sha256(kImage))});
    const Case cases[] = {
        {"image of an older check", oldRecord, kImage},
        {"no record beside the image", "", newImage},
        {"record of this address, other bytes", ImageSourceText({newAddress, Sha256Hex(Sha256(kImage))}), newImage},
        {"malformed record", "https://x\nnot a digest\n", newImage},
    };
    check.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "FWUpdate");
        server.Clear();
        server.Serve(newAddress, newImage);
        WriteText(files.description, Description("19", newAddress));
        // In three of the cases the bytes in place already equal the new image, yet they are
        // fetched again because the record does not vouch for them.
        WriteText(files.image, c.imageInPlace);
        if (!c.record.empty()) WriteText(files.imageSource, c.record);
        starter.started.clear();
        boxes.answers = {kInfoOk};
        check.CheckForUpdate();
        EXPECT_TRUE(starter.started.empty());  // not flashed before the download
        Deliver();
        EXPECT_EQ(server.Requests(), std::vector<std::u16string>{newAddress});
        ASSERT_EQ(starter.started.size(), 1u);
        EXPECT_EQ(testing::ReadBytes(files.image), std::vector<uint8_t>(newImage.begin(), newImage.end()));
        const auto bytes = testing::ReadBytes(files.imageSource);
        const std::string record(bytes.begin(), bytes.end());
        // After the download the record is rewritten to the new address and the digest of the new
        // bytes.
        EXPECT_EQ(record, ImageSourceText({newAddress, Sha256Hex(Sha256(newImage))}));
        EXPECT_TRUE(ClosePosted());
    }
}

TEST_F(UpdateCheckTest, OverPlainHttpOnlyAnImageWithAMatchingDigestIsFlashed) {
    // Plain http is accepted only with an announced digest that matches; over https an image
    // without a digest is flashed.
    const std::u16string httpServer = u"http://127.0.0.1:1/software/n640/update.xml";
    const std::u16string httpImage = u"http://127.0.0.1:1/fw/ZentuGameDevice.bin";
    const std::string digest = Sha256Hex(Sha256(kImage));
    struct Case {
        const char* name;
        std::u16string description, image;
        std::string sha;
        bool flashed;
    };
    const Case cases[] = {
        {"http description without digest", httpServer, kImageAddress, "", false},
        {"http image without digest", kServer, httpImage, "", false},
        {"http with matching digest", httpServer, httpImage, digest, true},
        {"http with another digest", httpServer, httpImage, std::string(64, 'a'), false},
        {"https without digest", kServer, kImageAddress, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "FWUpdate");
        server.Clear();
        server.Serve(c.description, Description("18", c.image, c.sha));
        server.Serve(c.image, kImage);
        CManualResetEvent ownEvent;
        // A separate check is built for each case so that it reads the case's own description
        // address; its ports give neither the file system nor the text lookup.
        CUpdateCheck own(files, c.description, UpdatePorts{server, queue, boxes, page, starter, kPage, kMain},
                         ownEvent);
        own.SetFirmwareVersion(u"17");
        own.Start();
        boxes.shown.clear();
        starter.started.clear();
        boxes.answers = {kInfoOk};
        own.CheckForUpdate();
        // Each case posts two passes, the description and then the image, which are delivered to
        // this check rather than to the fixture's check.
        for (int pass = 0; pass < 2; ++pass) {
            CPageQueue::Posted p{};
            ASSERT_TRUE(queue.Next(p));
            own.OnPassDone(p.wParam, p.lParam);
        }
        EXPECT_EQ(starter.started.size(), c.flashed ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(files.image), c.flashed);
        if (!c.flashed) {
            EXPECT_EQ(boxes.shown, (std::vector<std::u16string>{kQuestion, kFailed}));
        }
        // Draining the queue and stopping the worker keeps this case's messages and thread from
        // reaching the next case.
        ClosePosted();
        own.Stop();

        // An image left in place over http without a digest is not handed over either.
        if (!c.flashed && c.sha.empty()) {
            WriteText(files.image, kImage);
            WriteText(files.imageSource, ImageSourceText({c.image, digest}));
            CManualResetEvent idleEvent;
            // Its own queue: a check it still starts must not answer the next case's check.
            CPageQueue againQueue;
            // This check is never started; the click answers from the stored description.
            CUpdateCheck again(files, c.description,
                               UpdatePorts{server, againQueue, boxes, page, starter, kPage, kMain}, idleEvent);
            again.SetFirmwareVersion(u"17");
            boxes.answers = {kInfoOk};
            again.CheckForUpdate();
            EXPECT_TRUE(starter.started.empty());
            // The timeout closes whatever pass the click left pending.
            again.OnTimer();
        }
    }
}

TEST_F(UpdateCheckTest, AFailedLocalWriteIsToldAsSuchAndNotAsUpToDate) {
    struct Case {
        const char* name;
        bool denyCreate, denyWrite, diskFull;
        bool online;  // whether the server was asked
        std::u16string reason;
    };
    // Refusals to create or write the folder stop the check before it goes online; a full disk
    // fails only after the server has answered.
    const Case cases[] = {
        {"folder cannot be created", true, false, false, false, u"cannot create"},
        {"folder cannot be written", false, true, false, false, u"cannot write in"},
        {"disk full while downloading", false, false, true, true, u"WriteFile: error 112"},
    };
    check.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "FWUpdate");
        server.Clear();
        server.Serve(kServer, Description("18", kImageAddress));
        diskFiles.denyCreate = c.denyCreate;
        diskFiles.denyWrite = c.denyWrite;
        server.diskFull = c.diskFull;
        boxes.shown.clear();
        check.CheckForUpdate();
        Deliver();
        ASSERT_EQ(boxes.shown.size(), 1u);
        // rfind at position 0 tests that the message begins with the language text and a line
        // break; the failing text is printed on a mismatch.
        EXPECT_EQ(boxes.shown[0].rfind(u"WRITE FAILED\n", 0), 0u) << std::string(boxes.shown[0].begin(), boxes.shown[0].end());
        EXPECT_NE(boxes.shown[0].find(c.reason), std::u16string::npos);
        EXPECT_FALSE(page.running);
        EXPECT_TRUE(check.Idle());
        EXPECT_EQ(server.Requests().size(), c.online ? 1u : 0u);
        // A description that could not be written is not left behind as stored state for the next
        // click.
        EXPECT_FALSE(std::filesystem::exists(files.description));
    }
    diskFiles.denyCreate = false;
    diskFiles.denyWrite = false;
    server.diskFull = false;

    // The image: it arrives, but cannot take its place.
    std::filesystem::remove_all(dir / "FWUpdate");
    server.Serve(kImageAddress, kImage);
    boxes.shown.clear();
    boxes.answers = {kInfoOk};
    // The description is written without Replace, so the pass that fetches it succeeds and only
    // putting the image in place is refused.
    diskFiles.denyReplace = true;  // only the image is put in place through these files
    check.CheckForUpdate();
    Deliver();
    Deliver();
    diskFiles.denyReplace = false;
    ASSERT_EQ(boxes.shown.size(), 2u);
    // The second box gives the language text with the step that failed as its reason.
    EXPECT_EQ(boxes.shown[1].rfind(u"WRITE FAILED\ncannot replace", 0), 0u);
    EXPECT_TRUE(starter.started.empty());
    EXPECT_FALSE(std::filesystem::exists(files.image));
    // Neither the image nor its ".download" file may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(files.image.parent_path()))
        EXPECT_EQ(entry.path().filename(), "update.xml");  // no staging file left
}

TEST_F(UpdateCheckTest, StopJoinsTheWorkerInTheMiddleOfADownload) {
    server.Serve(kServer, Description("18", kImageAddress));
    server.Hold();
    check.Start();
    check.CheckForUpdate();
    ASSERT_TRUE(server.WaitStarted());
    // Stop must end the held download before it writes anything or posts a pass, so the queue and
    // the folder stay empty.
    check.Stop();  // aborts the held download and joins
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(std::filesystem::exists(files.description));
    // With the worker joined, a new request is never answered and the check stays busy.
    check.CheckForUpdate();  // nothing runs any more: the request stays unanswered
    EXPECT_FALSE(check.Idle());
}

// The driver looks the failure texts up in the language table, which answers an unknown key
// with an empty text.
TEST(UpdateTexts, FailureKeysAreInTheLanguageTable) {
    // A missing key would make the failure texts fall back to their built-in English silently.
    for (const std::string_view key : {kWriteFailedTextKey, kNoAnswerTextKey, kCheckFailedTextKey}) {
        SCOPED_TRACE(key);
        EXPECT_GE(LanguageKeyIndex(key), 0);
    }
}

} // namespace
} // namespace n640
