#include "cli/CompoundText.h"

#include <gtest/gtest.h>

namespace {

TEST(CompoundText, LatinOneAndUtf8SegmentsOtherSetsReplaced) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain title", "plain title"},
        {"caf\xE9 \xFC", "caf\xC3\xA9 \xC3\xBC"},                              // Latin-1, the start state
        {"a\x1B%G\xE2\x82\xAC b\x1B%@\xE9", "a\xE2\x82\xAC b\xC3\xA9"},          // a UTF-8 segment
        {"x\x1B%G\xF0\x9F\x8E\xAE", "x\xF0\x9F\x8E\xAE"},                        // one left open at the end
        {"\x1B$)B\xB0\xA1!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},                       // a CJK set: not known here
        {"\x1B-A\xE9\x1B-B\xE9", "\xC3\xA9\xEF\xBF\xBD"},                        // Latin-2's right half
        {"\x9B" "2]rtl\x9B]", "rtl"},                                            // direction marks dropped
        {"\x01tab\there\x7F", "tab\there"},                                      // other controls dropped
        {"\x1B%/1\x80\x05" "abcde", "\xEF\xBF\xBD"},                             // an extended segment skipped
        {"cut\x1B", "cut"},
        {"cut\x1B%/", "cut"},
    };
    for (const Case& c : cases) EXPECT_EQ(n640::cli::CompoundTextToUtf8(c.in), c.out) << c.in;
}

} // namespace
