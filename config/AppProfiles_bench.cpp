// The work of one window change against rules written to be slow: 120 title rules of * and 2000
// letters against a 4 kB title, and rules of many * before a letter the title lacks.
#include <benchmark/benchmark.h>

#include <string>

#include "config/AppProfiles.h"

namespace n640 {
namespace {

void MatchAgainst(benchmark::State& state, const std::string& rule) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "title " + rule + std::to_string(i) + " = 2\n";
    const CAppProfiles rules = CAppProfiles::Parse(text);
    ForegroundWindow window;
    window.programs.push_back(u"game.exe");
    window.title = std::u16string(4096, u'a');
    for (auto _ : state) benchmark::DoNotOptimize(rules.Match(window));
}

void BM_StarAndLongRun(benchmark::State& state) { MatchAgainst(state, "*" + std::string(2000, 'a')); }
void BM_ManyStars(benchmark::State& state) {
    std::string rule;
    for (int i = 0; i < 500; ++i) rule += "*a";
    MatchAgainst(state, rule + "*b");
}

BENCHMARK(BM_StarAndLongRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyStars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace n640

BENCHMARK_MAIN();
