// libFuzzer target: a title pattern and a title made of a few letters, * and ? (the first byte
// tells where the pattern ends). The matcher must agree with the plain table of
// config/TitlePatternReference.h, and must do so in one pass whatever the pattern holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/AppProfiles.h"
#include "config/TitlePatternReference.h"
#include "testing/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace n640;
    if (size == 0) return 0;
    static const char16_t kAlphabet[] = u"aAb\u00E9\u00C9?*";
    const size_t cut = 1 + data[0] % size;
    std::u16string pattern, text;
    for (size_t i = 1; i < size; ++i) {
        const char16_t c = kAlphabet[data[i] % 7];
        if (i < cut) pattern.push_back(c);
        else if (c != u'*' && c != u'?') text.push_back(c);
    }
    testing::FuzzCheck(MatchTitlePattern(pattern, text) == testing::ReferenceMatch(pattern, text));
    return 0;
}
