#pragma once
// "did you mean": the known word nearest to a mistyped one.

#include <string>
#include <string_view>
#include <vector>

namespace n640::cli {

// The candidate a typing slip away from word (at most two letters added, dropped, changed or
// swapped, and fewer than half the word's letters), the nearest first; "" when none is that near.
std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates);

// " (did you mean \"set\"?)" for NearestWord's answer, "" when there is none.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

} // namespace n640::cli
