#pragma once
// Text from outside the program (an update server's answer, a file name) made safe to print: it
// can neither move the cursor, recolour the terminal nor start a line of its own.

#include <string>
#include <string_view>

namespace n640::cli {

// UTF-8 text with every control character escaped: C0 controls and DEL as \n, \r, \t, \e or
// \xHH, C1 controls, line and paragraph separators and the bidirectional overrides as \uHHHH, a
// byte that is not part of valid UTF-8 as \xHH, and '\' itself as "\\".
std::string EscapeForTerminal(std::string_view utf8);
// The same for UTF-16 text (a file's, the mouse's or another program's), e.g. a label or a title.
std::string EscapeForTerminal(std::u16string_view utf16);

} // namespace n640::cli
