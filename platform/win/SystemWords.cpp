/*
 * Turns a Win32 error code into the first line of the system's message, in UTF-8, optionally
 * followed by the number.
 */
#include "platform/win/SystemWords.h"

#include <windows.h>

#include "platform/Text.h"

namespace n640 {

std::string SystemWords(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the text, which LocalFree releases. n counts characters without the
    // terminator.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string words;
    if (n > 0 && text) words.assign(reinterpret_cast<const char16_t*>(text), n);
    if (text) LocalFree(text);
    // Cuts at the first line break, so a message of several lines keeps only its first.
    const size_t end = words.find_first_of(u"\r\n");
    if (end != std::u16string::npos) words.resize(end);
    while (!words.empty() && words.back() == u' ') words.pop_back();
    return Utf16ToUtf8(words);
}

std::string SystemWordsWithCode(unsigned long code) {
    std::string words = SystemWords(code);
    if (!words.empty()) words += ' ';
    return words + "(error " + std::to_string(code) + ")";
}

} // namespace n640
