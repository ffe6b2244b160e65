#include "ui/controls/DecodeAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace n640 {
namespace {

CDecodeAhead::Picture Fake(int id) { return reinterpret_cast<CDecodeAhead::Picture>(static_cast<uintptr_t>(id) * 16); }

// Counts decodes and frees per picture.
struct Counts {
    std::mutex mutex;
    std::map<int, int> decoded;
    std::multiset<CDecodeAhead::Picture> freed;
};

CDecodeAhead Ahead(Counts& c, int missing = -1) {
    return CDecodeAhead(
        [&c, missing](int id) {
            std::lock_guard<std::mutex> lock(c.mutex);
            ++c.decoded[id];
            return id == missing ? nullptr : Fake(id);
        },
        [&c](CDecodeAhead::Picture p) {
            std::lock_guard<std::mutex> lock(c.mutex);
            c.freed.insert(p);
        });
}

TEST(DecodeAheadTest, EachPictureIsDecodedOnceAndTakenOnce) {
    Counts c;
    {
        CDecodeAhead ahead = Ahead(c, 3);
        ahead.Start({1, 2, 3});
        ahead.Start({2, 4});  // 2 is on its way already
        EXPECT_EQ(ahead.Take(2), Fake(2));
        EXPECT_EQ(ahead.Take(2), std::nullopt);  // taken: the caller decodes it itself
        EXPECT_EQ(ahead.Take(3), std::optional<CDecodeAhead::Picture>(nullptr));  // decoded, no picture
        EXPECT_EQ(ahead.Take(9), std::nullopt);  // never asked for
        EXPECT_EQ(ahead.Take(4), Fake(4));
        // 1 is never taken: the destructor drops it.
    }
    EXPECT_EQ(c.decoded, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    // Only the picture nobody took is freed, once; taken ones belong to their takers.
    EXPECT_EQ(c.freed, (std::multiset<CDecodeAhead::Picture>{Fake(1)}));
}

TEST(DecodeAheadTest, TakeWaitsForAPictureStillBeingDecoded) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    CDecodeAhead ahead(
        [&](int id) {
            released.wait();
            finished = true;
            return Fake(id);
        },
        [](CDecodeAhead::Picture) {});
    ahead.Start({7});
    auto taken = std::async(std::launch::async, [&] {
        const std::optional<CDecodeAhead::Picture> p = ahead.Take(7);
        // Whatever it returns, it returns after the decode.
        return std::make_pair(p, finished.load());
    });
    release.set_value();
    const auto [picture, afterDecode] = taken.get();
    EXPECT_EQ(picture, Fake(7));
    EXPECT_TRUE(afterDecode);
}

// While the worker is still on the first picture, a taker of a later one decodes it on its own
// thread instead of waiting behind the first, and the worker then leaves it out.
TEST(DecodeAheadTest, APictureNotBegunIsDecodedByItsTakerAndOnlyOnce) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> begun;
    std::mutex mutex;
    std::map<int, std::thread::id> decodedOn;
    std::map<int, int> decodes;
    CDecodeAhead ahead(
        [&](int id) {
            if (id == 1) {
                begun.set_value();
                released.wait();
            }
            std::lock_guard<std::mutex> lock(mutex);
            decodedOn[id] = std::this_thread::get_id();
            ++decodes[id];
            return Fake(id);
        },
        [](CDecodeAhead::Picture) {});
    ahead.Start({1, 2, 3});
    begun.get_future().wait();  // the worker holds 1 until released
    EXPECT_EQ(ahead.Take(2), Fake(2));
    release.set_value();
    EXPECT_EQ(ahead.Take(1), Fake(1));
    EXPECT_EQ(ahead.Take(3), Fake(3));
    ahead.Drop();
    EXPECT_EQ(decodes, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(decodedOn[2], std::this_thread::get_id());
    EXPECT_NE(decodedOn[1], std::this_thread::get_id());
}

TEST(DecodeAheadTest, DropFreesWhatWasNotTakenAndAsksCanComeAgain) {
    Counts c;
    CDecodeAhead ahead = Ahead(c);
    ahead.Start({5, 6});
    EXPECT_EQ(ahead.Take(5), Fake(5));
    ahead.Drop();
    EXPECT_EQ(c.freed, (std::multiset<CDecodeAhead::Picture>{Fake(6)}));
    EXPECT_EQ(ahead.Take(6), std::nullopt);
    // After a drop the same id may be asked for again, and is decoded again.
    ahead.Start({6});
    EXPECT_EQ(ahead.Take(6), Fake(6));
    EXPECT_EQ(c.decoded[6], 2);
}

} // namespace
} // namespace n640
