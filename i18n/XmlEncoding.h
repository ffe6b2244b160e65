#pragma once
// How the XML reader turns a file's bytes into UTF-16: a byte-order mark, else the encoding the
// head declares (xml declaration or HTML meta charset), else the UTF-8 test, else the code page.

#include <cstdint>
#include <string>
#include <string_view>

namespace n640::xml {

// Decodes data into text (its storage reused) and sets the mark bits of flags. Returns what was
// done: the encoding's name ("ANSI" when none was found), a space, then notes of the steps taken.
std::u16string DecodeDocumentBytes(std::string_view data, std::u16string& text, uint32_t& flags);

// The encoding a document's head declares: the xml declaration, or an HTML meta charset.
std::u16string DeclaredEncoding(std::u16string_view head);

// The loose UTF-8 test: lead bytes announce 1 to 3 continuation bytes, each of which only needs
// its top bit; a lead with bits 5, 4 and 3 set fails.
bool LooksLikeUtf8(std::string_view bytes);

}  // namespace n640::xml
