#pragma once
// X11's COMPOUND_TEXT (the encoding an older client may give WM_NAME in) as UTF-8, for the
// character sets a title is written in here: ASCII and Latin-1 (the encoding's start state),
// and UTF-8 segments (ESC % G … ESC % @). A character of any other set (the CJK sets, other ISO
// 8859 parts) becomes U+FFFD; escape sequences and direction marks are dropped. Never fails.

#include <string>
#include <string_view>

namespace n640::cli {

std::string CompoundTextToUtf8(std::string_view bytes);

} // namespace n640::cli
