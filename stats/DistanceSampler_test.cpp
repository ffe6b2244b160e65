#include "stats/DistanceSampler.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/File.h"
#include "platform/Notifier.h"
#include "stats/StatsModel.h"

namespace n640 {
namespace {

// Each reading moves the pointer to (n, -2n): a sample that mixed two readings would show.
class CMovingPointer : public IPointerPosition {
public:
    bool ReadPointer(Point& where) override {
        const int n = ++readings;
        where = {n, -2 * n};
        return true;
    }
    std::atomic<int> readings{0};
};

class CQueuePoster : public IPoster {
public:
    struct Posted {
        WindowRef target;
        uint32_t message;
        Point point;
    };
    bool Post(WindowRef target, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back({target, message, SamplePoint(wParam, lParam)});
        }
        changed.notify_all();
        return true;
    }
    // Waits until at least count messages were posted.
    void WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return posted.size() >= count; });
    }
    std::vector<Posted> Snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return posted;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Posted> posted;
};

WindowRef Page() {
    static int page;
    return &page;
}

TEST(DistanceSampler, PostsWholePointsToThePageUntilStopped) {
    CMovingPointer pointer;
    CQueuePoster poster;
    CDistanceSampler sampler(pointer, poster, std::chrono::milliseconds(1));
    sampler.Start(Page());
    sampler.Start(Page());  // a second start changes nothing
    poster.WaitFor(5);
    sampler.Stop();
    EXPECT_FALSE(sampler.Running());

    const auto posted = poster.Snapshot();
    ASSERT_GE(posted.size(), 5u);
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].target, Page());
        EXPECT_EQ(posted[i].message, msg::StatsSample);
        EXPECT_EQ(posted[i].point, (Point{static_cast<int>(i) + 1, -2 * (static_cast<int>(i) + 1)}));
    }
    // Nothing arrives once Stop has returned.
    EXPECT_EQ(pointer.readings.load(), static_cast<int>(posted.size()));
}

TEST(DistanceSampler, StopEndsTheWaitAtOnce) {
    CMovingPointer pointer;
    CQueuePoster poster;
    {
        // An interval far longer than the test's timeout: only a wait that Stop ends lets it finish.
        CDistanceSampler sampler(pointer, poster, std::chrono::hours(24));
        sampler.Start(Page());
        poster.WaitFor(1);
    }  // the destructor stops and joins
    EXPECT_EQ(poster.Snapshot().size(), 1u);

    // Stop without a start, and a restart after a stop.
    CDistanceSampler idle(pointer, poster, std::chrono::milliseconds(1));
    idle.Stop();
    idle.Start(Page());
    poster.WaitFor(2);
    idle.Stop();
    EXPECT_FALSE(idle.Running());
}

// Goes through a list of positions, then stays at the last one; a failed reading is nullopt.
class CScriptedPointer : public IPointerPosition {
public:
    explicit CScriptedPointer(std::vector<std::optional<Point>> script) : script_(std::move(script)) {}
    bool ReadPointer(Point& where) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::optional<Point> p = script_[std::min(readings_, script_.size() - 1)];
        ++readings_;
        changed_.notify_all();
        if (p) where = *p;
        return p.has_value();
    }
    void WaitForReadings(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return readings_ >= count; });
    }
    size_t Readings() {
        std::lock_guard<std::mutex> lock(mutex_);
        return readings_;
    }

private:
    std::vector<std::optional<Point>> script_;
    size_t readings_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST(DistanceSampler, APointerAtRestWakesThePageOnlyOnce) {
    const Point a{10, 20}, b{11, 20}, offScreen{-5, 20};
    struct Case {
        const char* name;
        std::vector<std::optional<Point>> script;
        std::vector<Point> posted;
    };
    const std::vector<Case> cases = {
        {"still from the start", {a}, {a}},
        {"moves, rests, moves back", {a, a, b, b, b, a}, {a, b, a}},
        {"a failed reading between two equal ones posts nothing", {a, std::nullopt, a, offScreen}, {a, offScreen}},
        {"nothing readable at first", {std::nullopt, std::nullopt, b}, {b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPointer pointer(c.script);
        CQueuePoster poster;
        CDistanceSampler sampler(pointer, poster, std::chrono::milliseconds(1));
        sampler.Start(Page());
        // The whole script and then several readings of the resting pointer.
        pointer.WaitForReadings(c.script.size() + 5);
        sampler.Stop();
        std::vector<Point> points;
        for (const auto& p : poster.Snapshot()) points.push_back(p.point);
        EXPECT_EQ(points, c.posted);
    }
}

// ---- Asleep while the pointer rests -------------------------------------------------------------

// A pointer path in virtual time, which moves on only while the sampler waits: the pointer is at
// the last step's point at the time, and each step is reported to the sampler as a movement when
// reports are on. At endMs the clock stands still and the wait lasts until Stop.
class CScriptedPath final : public ISamplerWaits, public IPointerPosition {
public:
    struct Step {
        uint64_t atMs;
        Point to;
    };
    CScriptedPath(Point start, std::vector<Step> steps, uint64_t endMs)
        : start_(start), steps_(std::move(steps)), end_(endMs) {}

    void Report(IPointerMotionListener* listener) { listener_ = listener; }

    uint64_t NowMs() override { return now_; }
    void WaitUntil(uint64_t deadlineMs) override {
        if (TakeWake()) return;
        while (next_ < steps_.size() && steps_[next_].atMs <= std::min(deadlineMs, end_)) {
            if (MoveOn()) return;
        }
        if (deadlineMs > end_) return Finish();
        now_ = deadlineMs;
    }
    void WaitForWake() override {
        if (TakeWake()) return;
        while (next_ < steps_.size())
            if (MoveOn()) return;
        Finish();
    }
    void Wake() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

    bool ReadPointer(Point& where) override {
        where = Where();
        readAtMs.push_back(now_);
        return true;
    }

    // The statistic of a sampler that reads every intervalMs from time 0 up to endMs.
    uint32_t EveryTickDistance(uint64_t intervalMs, size_t* readings) const {
        CStatsModel model = Model();
        std::optional<Point> posted;
        *readings = 0;
        for (uint64_t t = 0; t <= end_; t += intervalMs) {
            ++*readings;
            const Point p = WhereAt(t);
            if (p == posted) continue;
            model.Sample(p);
            posted = p;
        }
        return model.Record().distance;
    }
    CStatsModel Model() const {
        CStatsModel model("unused", CSystemFiles::Instance(), notifier_, {});
        model.SetLastPoint(start_);
        return model;
    }
    // Readings that came after a reading at rest with no movement since: wakes for nothing.
    size_t IdleReadings() const {
        size_t idle = 0;
        for (size_t i = 2; i < readAtMs.size(); ++i)
            if (!MovedBetween(readAtMs[i - 2], readAtMs[i - 1]) && !MovedBetween(readAtMs[i - 1], readAtMs[i])) ++idle;
        return idle;
    }
    void WaitUntilFinished() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return finished_; });
    }

    std::vector<uint64_t> readAtMs;

private:
    Point Where() const { return WhereAt(now_); }
    Point WhereAt(uint64_t t) const {
        Point p = start_;
        for (const Step& s : steps_)
            if (s.atMs <= t) p = s.to;
        return p;
    }
    bool MovedBetween(uint64_t from, uint64_t to) const {
        return std::any_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.atMs > from && s.atMs <= to; });
    }
    // The next step happens; true when it woke the sampler.
    bool MoveOn() {
        now_ = steps_[next_++].atMs;
        if (listener_ != nullptr) listener_->PointerMoved();
        return TakeWake();
    }
    bool TakeWake() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(woken_, false);
    }
    void Finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        now_ = end_;
        finished_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return woken_; });
        woken_ = false;
    }

    static void Silent(std::u16string_view, std::u16string_view) {}

    Point start_;
    std::vector<Step> steps_;
    uint64_t end_;
    uint64_t now_ = 0;
    size_t next_ = 0;
    IPointerMotionListener* listener_ = nullptr;
    mutable CTextNotifier notifier_{Silent};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    bool finished_ = false;
};

// A stroke of n steps of (dx, dy) every stepMs from atMs.
std::vector<CScriptedPath::Step> Stroke(uint64_t atMs, Point from, int dx, int dy, int n, uint64_t stepMs) {
    std::vector<CScriptedPath::Step> steps;
    for (int i = 1; i <= n; ++i)
        steps.push_back({atMs + static_cast<uint64_t>(i - 1) * stepMs, Point{from.x + i * dx, from.y + i * dy}});
    return steps;
}

std::vector<CScriptedPath::Step> Join(std::vector<std::vector<CScriptedPath::Step>> parts) {
    std::vector<CScriptedPath::Step> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(DistanceSampler, SleepsWhileThePointerRestsAndSumsTheSameDistance) {
    const Point o{100, 100};
    struct Case {
        const char* name;
        std::vector<CScriptedPath::Step> steps;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPath path(o, c.steps, c.endMs);
        size_t everyTick = 0;
        const uint32_t expected = path.EveryTickDistance(500, &everyTick);

        CQueuePoster poster;
        CDistanceSampler sampler(path, poster, std::chrono::milliseconds(500), &path);
        if (c.reported) {
            path.Report(&sampler);
            sampler.MotionReported(true);
        }
        sampler.Start(Page());
        path.WaitUntilFinished();
        sampler.Stop();

        CStatsModel model = path.Model();
        for (const auto& p : poster.Snapshot()) model.Sample(p.point);
        EXPECT_EQ(model.Record().distance, expected);
        if (c.readings != 0) {
            EXPECT_EQ(path.readAtMs.size(), c.readings);
        }
        if (c.reported) {
            EXPECT_EQ(path.IdleReadings(), 0u);
            EXPECT_LT(path.readAtMs.size(), everyTick);
        } else {
            EXPECT_EQ(path.readAtMs.size(), everyTick);
        }
        for (uint64_t t : path.readAtMs) EXPECT_EQ(t % 500, 0u) << t;  // on the grid
    }
}

// The system's waits: asleep at rest until a movement, or until movements are no longer reported.
TEST(DistanceSampler, AMovementOrTheEndOfTheReportsWakesTheSleepingThread) {
    CScriptedPointer pointer({Point{1, 1}});  // stays there
    CQueuePoster poster;
    CDistanceSampler sampler(pointer, poster, std::chrono::milliseconds(1));
    sampler.MotionReported(true);
    sampler.Start(Page());
    pointer.WaitForReadings(2);  // the second reading finds the pointer at rest
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No reading without a movement (the timer's 1 ms would have given ~50).
    EXPECT_EQ(pointer.Readings(), 2u);
    sampler.PointerMoved();
    pointer.WaitForReadings(3);
    sampler.MotionReported(false);  // looks for itself again
    pointer.WaitForReadings(10);
    sampler.Stop();
    EXPECT_EQ(poster.Snapshot().size(), 1u);
}

TEST(DistanceSampler, NegativeCoordinatesSurviveTheMessage) {
    for (Point p : {Point{-1920, -5}, Point{0, 0}, Point{32767, -32768}, Point{-2147483647 - 1, 2147483647}})
        EXPECT_EQ(SamplePoint(SampleWParam(p), SampleLParam(p)), p);
}

} // namespace
} // namespace n640
