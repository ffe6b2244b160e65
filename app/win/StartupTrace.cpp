/*
 * Writes the start-up marks and measures the link's pauses. The first mark opens the trace file
 * once and stores the process's creation time; every mark then writes the milliseconds elapsed
 * since that time. CPauseMeter times its inner clock's Sleep with the performance counter and adds
 * the microseconds to an atomic total.
 */
#include "app/win/StartupTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace n640::win {
namespace {

// 100-ns units of a FILETIME as one number.
uint64_t Units(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

struct Trace {
    FILE* file = nullptr;
    uint64_t created = 0; // the process's creation time, 100-ns units
};

Trace& Open() {
    // A function-local static is initialized once, even with several threads; without the variable
    // or the process times, file stays null and every mark returns at once.
    static Trace trace = [] {
        Trace t;
        const wchar_t* name = _wgetenv(L"N640_STARTUP_TRACE");
        if (!name || !*name) return t;
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return t;
        t.created = Units(created);
        t.file = _wfopen(name, L"ab");  // "\n" line ends, as the scripts that read it expect
        return t;
    }();
    return trace;
}

void Write(const char* step, const uint64_t* value) {
    Trace& t = Open();
    if (!t.file) return;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const uint64_t units = Units(now);
    // 100-ns units divided by 1e4 give milliseconds: 25,000,000 units are 2500.0 ms. A time not
    // after creation prints 0.0.
    const double ms = units > t.created ? static_cast<double>(units - t.created) / 1e4 : 0.0;
    if (value) {
        fprintf(t.file, "%.1f %s %llu\n", ms, step, static_cast<unsigned long long>(*value));
    } else {
        fprintf(t.file, "%.1f %s\n", ms, step);
    }
    fflush(t.file);
}

uint64_t MicrosecondsNow() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Seconds and remainder are scaled apart so the count times 1,000,000 cannot overflow: at
    // frequency 10,000,000 and count 25,000,005, 2 × 1,000,000 + 5,000,005 × 1,000,000 /
    // 10,000,000 = 2,500,000 µs.
    return static_cast<uint64_t>(c.QuadPart) / frequency * 1000000 +
           static_cast<uint64_t>(c.QuadPart) % frequency * 1000000 / frequency;
}

} // namespace

void StartupMark(const char* step) { Write(step, nullptr); }

void StartupMark(const char* step, uint64_t value) { Write(step, &value); }

void CPauseMeter::Sleep(uint32_t ms) {
    const uint64_t before = MicrosecondsNow();
    inner_.Sleep(ms);
    // The time actually waited counts, not the requested ms; the atomic add keeps concurrent
    // sleeps from losing time.
    pausedUs_ += MicrosecondsNow() - before;
}

} // namespace n640::win
