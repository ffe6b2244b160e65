// The work of one window change against rules written to be slow: 120 title rules against a 4 kB
// title of one letter, each rule open at both ends (so no quick look at the title's ends decides)
// and never matching: a * and 2000 letters with the rule's number among them, and 500 * each
// before a letter.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "config/AppProfiles.h"

namespace n640 {
namespace {

void MatchAgainst(benchmark::State& state, const std::function<std::string(int)>& rule) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "title " + rule(i) + " = 2\n";
    const CAppProfiles rules = CAppProfiles::Parse(text);
    ForegroundWindow window;
    window.programs.push_back(u"game.exe");
    window.title = std::u16string(4096, u'a');
    for (auto _ : state) benchmark::DoNotOptimize(rules.Match(window));
}

void BM_StarAndLongRun(benchmark::State& state) {
    MatchAgainst(state, [](int i) { return "*" + std::string(1000, 'a') + std::to_string(i) + std::string(1000, 'a') + "*"; });
}
void BM_ManyStars(benchmark::State& state) {
    MatchAgainst(state, [](int i) {
        std::string rule;
        for (int k = 0; k < 500; ++k) rule += "*a";
        return rule + std::to_string(i) + "*";
    });
}

BENCHMARK(BM_StarAndLongRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyStars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace n640

BENCHMARK_MAIN();
