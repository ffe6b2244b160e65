#pragma once
// The system's own words for a Win32 error code, for every port's LastError on Windows.

#include <string>

namespace n640 {

// The first line of the system's message for code, in UTF-8, without the line break or trailing
// blanks; empty when the system has no message for it.
std::string SystemWords(unsigned long code);

// The words followed by the code: "The device is not connected. (error 1167)"; "(error 1167)"
// when the system has no words for it.
std::string SystemWordsWithCode(unsigned long code);

} // namespace n640
