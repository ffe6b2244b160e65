#include "stats/DistanceSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace n640 {
namespace {

constexpr uint64_t kAsleep = IPointerReader::kAsleep;

// ---- Readings and the travel summed from them ---------------------------------------------------

// Goes through a list of positions, then stays at the last one; a failed reading is nullopt.
class CScriptedPointer final : public IPointerPosition {
public:
    explicit CScriptedPointer(std::vector<std::optional<Point>> script) : script_(std::move(script)) {}
    bool ReadPointer(Point& where) override {
        const std::optional<Point> p = script_[std::min(readings_, script_.size() - 1)];
        ++readings_;
        if (p) where = *p;
        return p.has_value();
    }
    size_t Readings() const { return readings_; }

private:
    std::vector<std::optional<Point>> script_;
    size_t readings_ = 0;
};

TEST(DistanceSampler, SumsBothMovesBetweenReadingsAndSleepsOnlyWhenMovementsAreReported) {
    const Point a{10, 20}, b{11, 20}, left{-1910, 5};
    const uint32_t aToLeft = 1920 + 15;
    struct Case {
        const char* name;
        std::vector<std::optional<Point>> script;
        bool reported;
        uint32_t travel;
        size_t readingsBeforeSleep;  // 0: never asleep within the script and the rest after it
    };
    const std::vector<Case> cases = {
        {"still from the start", {a}, true, 0, 2},
        {"moves, rests, moves back", {a, a, b, b, b, a}, false, 2, 0},
        {"moves, then rests", {a, b, b}, true, 1, 3},
        {"a monitor left of the first", {a, left, a}, false, 2 * aToLeft, 0},
        {"a failed reading neither counts nor ends the rest", {a, std::nullopt, a, left}, false, aToLeft, 0},
        {"a failed reading is not a rest", {a, std::nullopt, std::nullopt, b}, true, 1, 5},
        {"nothing readable at first", {std::nullopt, std::nullopt, b, b}, true, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPointer pointer(c.script);
        CDistanceSampler sampler(pointer, std::chrono::milliseconds(500));
        uint64_t due = sampler.OnTimer(1000, c.reported);
        uint32_t travel = 0;
        size_t asleepAfter = 0;
        // The script and then a few readings of the resting pointer, each when it was asked for.
        for (size_t i = 1; i < c.script.size() + 3; ++i) {
            if (due == kAsleep) {
                asleepAfter = pointer.Readings();
                break;
            }
            EXPECT_EQ(due, 1000 + 500 * i);
            due = sampler.OnTimer(due, c.reported);
            if (i == 2) travel += sampler.TakeDistance();  // takes in between lose nothing
        }
        travel += sampler.TakeDistance();
        EXPECT_EQ(travel, c.travel);
        EXPECT_EQ(asleepAfter, c.readingsBeforeSleep);
        EXPECT_EQ(sampler.TakeDistance(), 0u);  // taken once only
    }
}

// The sampler keeps to its grid of half seconds from its first reading, whenever its timer comes
// and whenever the hook's first movement wakes it.
TEST(DistanceSampler, KeepsToItsGrid) {
    CScriptedPointer pointer({Point{1, 1}});  // at rest
    CDistanceSampler sampler(pointer, std::chrono::milliseconds(500));
    EXPECT_EQ(sampler.OnTimer(1000, false), 1500u);
    EXPECT_EQ(sampler.OnTimer(1730, false), 2000u);  // a late timer
    EXPECT_EQ(sampler.OnTimer(4100, false), 4500u);  // a thread away for a while
    EXPECT_EQ(sampler.OnTimer(4500, true), kAsleep);
    const struct {
        uint64_t movedAt;
        uint64_t next;
    } movements[] = {{4500, 5000}, {4501, 5000}, {5000, 5000}, {5001, 5500}, {77777, 78000}};
    for (const auto& m : movements) {
        SCOPED_TRACE(m.movedAt);
        EXPECT_EQ(sampler.OnMovement(m.movedAt), m.next);
    }
    EXPECT_EQ(sampler.OnTimer(78000, true), kAsleep);
    EXPECT_EQ(sampler.OnMovement(78000), 78500u);  // moved right after the reading: the next time
}

TEST(DistanceSampler, TravelBetweenTakesBothAxesIn64Bits) {
    const struct {
        Point a, b;
        uint32_t travel;
    } cases[] = {
        {{100, 100}, {400, 500}, 700},
        {{400, 500}, {-200, 450}, 650},
        {{0, 0}, {0, 0}, 0},
        {{-2147483647 - 1, 0}, {2147483647, 0}, 4294967295u},
        {{-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}, 4294967294u},  // wraps at 2^32
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TravelBetween(c.a, c.b), c.travel);
        EXPECT_EQ(TravelBetween(c.b, c.a), c.travel);
    }
}

// ---- A pointer path on the hook thread, in virtual time ------------------------------------------

struct Step {
    uint64_t atMs;
    Point to;
};

// The pointer of a path: at the last step's point at the time the host has set.
class CPathPointer final : public IPointerPosition {
public:
    CPathPointer(Point start, const std::vector<Step>& steps) : start_(start), steps_(steps) {}
    bool ReadPointer(Point& where) override {
        where = At(now);
        readAtMs.push_back(now);
        return true;
    }
    Point At(uint64_t t) const {
        Point p = start_;
        for (const Step& s : steps_)
            if (s.atMs <= t) p = s.to;
        return p;
    }
    bool MovedBetween(uint64_t from, uint64_t to) const {
        return std::any_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.atMs > from && s.atMs <= to; });
    }
    uint64_t now = 0;
    std::vector<uint64_t> readAtMs;

private:
    Point start_;
    const std::vector<Step>& steps_;
};

// What the hook thread does for its reader, up to endMs: the timer and the mouse hook's movements in
// the order of their times; a movement at the timer's time comes first, so the reading sees it. The
// hook wakes the reader only while it sleeps, and only when it reports movements at all.
uint32_t RunOnTheHookThread(CDistanceSampler& sampler, CPathPointer& pointer, const std::vector<Step>& steps,
                            uint64_t endMs, bool reported) {
    uint64_t due = sampler.OnTimer(0, reported);
    size_t next = 0;
    for (;;) {
        const uint64_t stepAt = next < steps.size() ? steps[next].atMs : std::numeric_limits<uint64_t>::max();
        if (stepAt <= endMs && stepAt <= due) {
            pointer.now = stepAt;
            ++next;
            if (due == kAsleep && reported) due = sampler.OnMovement(stepAt);
            continue;
        }
        if (due == kAsleep || due > endMs) break;
        pointer.now = due;
        due = sampler.OnTimer(due, reported);
    }
    return sampler.TakeDistance();
}

// The statistic of a sampler that reads every intervalMs from time 0 up to endMs.
uint32_t EveryTickTravel(const CPathPointer& pointer, uint64_t endMs, uint64_t intervalMs, size_t* readings) {
    uint32_t travel = 0;
    *readings = 0;
    Point last = pointer.At(0);
    for (uint64_t t = 0; t <= endMs; t += intervalMs) {
        ++*readings;
        travel += TravelBetween(last, pointer.At(t));
        last = pointer.At(t);
    }
    return travel;
}

// A stroke of n steps of (dx, dy) every stepMs from atMs.
std::vector<Step> Stroke(uint64_t atMs, Point from, int dx, int dy, int n, uint64_t stepMs) {
    std::vector<Step> steps;
    for (int i = 1; i <= n; ++i)
        steps.push_back({atMs + static_cast<uint64_t>(i - 1) * stepMs, Point{from.x + i * dx, from.y + i * dy}});
    return steps;
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(DistanceSampler, SleepsWhileThePointerRestsAndSumsTheSameDistance) {
    const Point o{100, 100};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint64_t endMs;
        bool reported;
        size_t readings;  // 0: not checked
    };
    const std::vector<Case> cases = {
        {"at rest for a minute", {}, 60000, true, 2},
        {"at rest for a minute, movements not reported", {}, 60000, false, 121},
        {"a curve across ticks, then a minute at rest",
         Join({Stroke(120, o, 7, 0, 20, 40), Stroke(920, {240, 100}, 0, -9, 30, 35)}), 62000, true, 0},
        {"moves, rests, moves back where it was, rests",
         Join({Stroke(300, o, 5, 5, 10, 100), Stroke(20000, {150, 150}, -5, -5, 10, 100), Stroke(45000, o, 1, 0, 1, 0)}),
         60000, true, 0},
        {"a movement exactly on a tick and one just before the next",
         {{1000, {101, 100}}, {1499, {90, 80}}, {30000, {0, 0}}, {30500, {3, 4}}}, 40000, true, 0},
        {"a jiggle that ends where it began between two ticks",
         {{600, {101, 100}}, {700, {100, 100}}, {9000, {-40, 7}}}, 20000, true, 0},
        {"the same path, movements not reported",
         {{600, {101, 100}}, {700, {100, 100}}, {9000, {-40, 7}}}, 20000, false, 41},
        {"a movement in the very first half second", {{1, {0, 0}}}, 5000, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPathPointer pointer(o, c.steps);
        size_t everyTick = 0;
        const uint32_t expected = EveryTickTravel(pointer, c.endMs, 500, &everyTick);
        CDistanceSampler sampler(pointer, std::chrono::milliseconds(500));
        EXPECT_EQ(RunOnTheHookThread(sampler, pointer, c.steps, c.endMs, c.reported), expected);
        const std::vector<uint64_t>& read = pointer.readAtMs;
        if (c.readings != 0) {
            EXPECT_EQ(read.size(), c.readings);
        }
        if (c.reported) {
            // No reading after a reading at rest without a movement since.
            for (size_t i = 2; i < read.size(); ++i)
                EXPECT_TRUE(pointer.MovedBetween(read[i - 2], read[i - 1]) || pointer.MovedBetween(read[i - 1], read[i]))
                    << "a reading for nothing at " << read[i];
            EXPECT_LT(read.size(), everyTick);
        } else {
            EXPECT_EQ(read.size(), everyTick);
        }
        for (uint64_t t : read) EXPECT_EQ(t % 500, 0u) << t;  // on the grid
    }
}

// The statistics page takes the travel on the window's thread while the hook thread reads: nothing
// is lost or counted twice.
TEST(DistanceSampler, TakesFromAnotherThreadLoseNothing) {
    class CWalkingPointer final : public IPointerPosition {
    public:
        bool ReadPointer(Point& where) override {
            where = {x_++, 0};
            return true;
        }

    private:
        int x_ = 0;
    } pointer;
    CDistanceSampler sampler(pointer, std::chrono::milliseconds(1));
    constexpr int kReadings = 20000;
    std::atomic<bool> done{false};
    std::thread hookThread([&] {
        for (int i = 0; i < kReadings; ++i) sampler.OnTimer(static_cast<uint64_t>(i), true);
        done = true;
    });
    uint64_t taken = 0;
    while (!done) taken += sampler.TakeDistance();
    hookThread.join();
    taken += sampler.TakeDistance();
    EXPECT_EQ(taken, static_cast<uint64_t>(kReadings - 1));
}

} // namespace
} // namespace n640
