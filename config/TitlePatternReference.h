#pragma once
// The plain way to match a title pattern, for the tests and the fuzzer to check the real matcher
// against: the table of which pattern prefixes match which text prefixes, row by row, in
// |text| · |pattern| steps. Letters fold as the matcher folds them for ASCII and Latin-1 only, so
// the inputs it is given keep to those.

#include <string_view>
#include <vector>

namespace n640::testing {

inline char16_t ReferenceFold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

inline bool ReferenceMatch(std::u16string_view pattern, std::u16string_view text) {
    // row[j]: the first j characters of the pattern match the text read so far.
    std::vector<bool> row(pattern.size() + 1, false);
    row[0] = true;
    for (size_t j = 1; j <= pattern.size() && pattern[j - 1] == u'*'; ++j) row[j] = true;
    for (const char16_t t : text) {
        std::vector<bool> next(pattern.size() + 1, false);
        for (size_t j = 1; j <= pattern.size(); ++j) {
            const char16_t p = pattern[j - 1];
            if (p == u'*') next[j] = next[j - 1] || row[j];
            else next[j] = row[j - 1] && (p == u'?' || ReferenceFold(p) == ReferenceFold(t));
        }
        row.swap(next);
    }
    return row[pattern.size()];
}

} // namespace n640::testing
