#include "device/FirmwareQuery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "testing/ThreadSafePoster.h"

namespace n640 {
namespace {

const WindowRef kMain = reinterpret_cast<WindowRef>(0x3A1);

// A link whose answer waits until the test opens the gate; it counts the questions.
class CGatedLink {
public:
    std::optional<int> Ask() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++asked_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return answer_;
    }
    void Open(std::optional<int> answer) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
            answer_ = answer;
        }
        changed_.notify_all();
    }
    bool WaitAsked(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return asked_ >= count; });
    }
    int Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int asked_ = 0;
    std::optional<int> answer_;
};

using Posted = testing::CThreadSafePoster::Posted;

bool WaitPosts(testing::CThreadSafePoster& poster, size_t count) {
    return poster.WaitUntil(std::chrono::seconds(20), [&](const std::vector<Posted>& p) { return p.size() >= count; });
}

// The caller gets its answer by message: the request returns while the link still holds the
// question, and the answer carries its purpose and the version (or no answer).
TEST(FirmwareQuery, AnswersArePostedWithTheirPurpose) {
    struct Case {
        const char* name;
        std::optional<int> version;
        intptr_t posted;
    };
    const Case cases[] = {{"answered", 112, 112}, {"version 0", 0, 0}, {"no answer", std::nullopt, CFirmwareQuery::kNoAnswer}};
    for (const Case& c : cases) {
        CGatedLink link;
        testing::CThreadSafePoster poster;
        CFirmwareQuery query([&] { return link.Ask(); }, poster, kMain);
        ASSERT_TRUE(query.Request(CFirmwareQuery::kResumeCheck)) << c.name;
        ASSERT_TRUE(link.WaitAsked(1)) << c.name;
        EXPECT_TRUE(poster.All().empty()) << c.name;
        link.Open(c.version);
        ASSERT_TRUE(WaitPosts(poster, 1)) << c.name;
        const Posted p = poster.All()[0];
        EXPECT_EQ(p.target, kMain) << c.name;
        EXPECT_EQ(p.message, msg::FirmwareVersion) << c.name;
        EXPECT_EQ(p.wParam, CFirmwareQuery::kResumeCheck) << c.name;
        EXPECT_EQ(p.lParam, c.posted) << c.name;
    }
}

// Requests made while the link is asked are asked again afterwards, once, and each purpose is
// answered once.
TEST(FirmwareQuery, RequestsDuringAQuestionAreAskedOnceMoreAfterIt) {
    CGatedLink link;
    testing::CThreadSafePoster poster;
    CFirmwareQuery query([&] { return link.Ask(); }, poster, kMain);
    query.Request(CFirmwareQuery::kShow);
    ASSERT_TRUE(link.WaitAsked(1));
    query.Request(CFirmwareQuery::kShow);
    query.Request(CFirmwareQuery::kResumeCheck);
    query.Request(CFirmwareQuery::kResumeCheck);
    link.Open(7);
    ASSERT_TRUE(WaitPosts(poster, 3));
    query.Stop();
    EXPECT_EQ(link.Asked(), 2);
    const std::vector<Posted> all = poster.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].wParam, CFirmwareQuery::kShow);
    EXPECT_EQ(all[1].wParam, CFirmwareQuery::kShow);
    EXPECT_EQ(all[2].wParam, CFirmwareQuery::kResumeCheck);
}

// Shut-down waits for the question in progress and posts nothing after it: the window may be gone.
TEST(FirmwareQuery, StopWaitsForTheQuestionAndPostsNothing) {
    CGatedLink link;
    testing::CThreadSafePoster poster;
    CFirmwareQuery query([&] { return link.Ask(); }, poster, kMain);
    query.Request(CFirmwareQuery::kShow);
    ASSERT_TRUE(link.WaitAsked(1));
    std::thread stopper([&] { query.Stop(); });
    // Refused requests tell that the stop has begun; only then does the link answer.
    while (query.Request(CFirmwareQuery::kShow)) std::this_thread::yield();
    link.Open(3);
    stopper.join();
    EXPECT_TRUE(poster.All().empty());
    EXPECT_EQ(link.Asked(), 1);
}

} // namespace
} // namespace n640
