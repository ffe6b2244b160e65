/*
 * Makes outside text printable. EscapeForTerminal walks UTF-8 one code point at a time through
 * DecodeUtf8, copies printable sequences unchanged, and replaces control characters, the code
 * points ControlsTheTerminal lists and every byte that starts no valid sequence with backslash
 * escapes. The UTF-16 overload converts to UTF-8 first and then takes the same path.
 */
#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

#include "platform/Text.h"

namespace n640::cli {

namespace {

// The length of the valid UTF-8 sequence at the start of s and its code point; 0 when the first
// byte does not start one (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view s, uint32_t& cp) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    // The bound check makes a sequence cut off at the end of s decode as 0 rather than read past
    // it.
    const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const uint8_t lead = b(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only encode code points below 0x80
    // (overlong forms).
    if (lead >= 0xC2 && lead <= 0xDF && cont(1)) {
        cp = ((lead & 0x1Fu) << 6) | (b(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2)) {
        cp = ((lead & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        // E.g. E0 80 80 gives 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800, a
        // surrogate; both return 0.
        return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        cp = ((lead & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
        // E.g. F4 90 80 80 gives 0x110000, past the last code point, so it returns 0.
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

bool ControlsTheTerminal(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

std::string Hex(const char* format, uint32_t value) {
    // The longest text formatted here is a backslash, 'u' and four digits, which fits with its
    // terminator.
    char text[12];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

} // namespace

std::string EscapeForTerminal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        uint32_t cp = 0;
        const size_t length = DecodeUtf8(s, cp);
        if (length == 0) {
            // Only the first byte is escaped, so decoding resumes at the next byte and valid text
            // after a bad byte is still shown as text.
            out += Hex("\\x%02X", static_cast<uint8_t>(s[0]));
            s.remove_prefix(1);
            continue;
        }
        if (cp == '\\') out += "\\\\";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (cp == '\t') out += "\\t";
        else if (cp == 0x1B) out += "\\e";
        else if (cp < 0x20 || cp == 0x7F) out += Hex("\\x%02X", cp);
        else if (ControlsTheTerminal(cp)) out += Hex("\\u%04X", cp);
        else out.append(s.substr(0, length));
        s.remove_prefix(length);
    }
    return out;
}

std::string EscapeForTerminal(std::u16string_view utf16) { return EscapeForTerminal(Utf16ToUtf8(utf16)); }

} // namespace n640::cli
