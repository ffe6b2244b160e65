#include "cli/CompoundText.h"

#include <cstdint>

#include "platform/Text.h"

namespace n640::cli {

namespace {

constexpr char kEsc = '\x1B';
constexpr unsigned char kCsi = 0x9B;

} // namespace

std::string CompoundTextToUtf8(std::string_view s) {
    std::u16string out;
    std::string utf8;  // the UTF-8 segment being read
    bool glAscii = true;    // the left half (0x21..0x7E) is ASCII
    bool grLatin1 = true;   // the right half (0xA0..0xFF) is Latin-1's
    bool inUtf8 = false;
    const auto endUtf8 = [&] {
        out += Utf8ToUtf16(utf8);
        utf8.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == static_cast<unsigned char>(kEsc)) {
            // ESC, intermediate bytes 0x20..0x2F, one final byte 0x30..0x7E.
            size_t j = i + 1;
            while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) ++j;
            const std::string_view seq = s.substr(i + 1, j - i - 1);
            const char final = j < s.size() ? s[j] : '\0';
            i = j < s.size() ? j + 1 : j;
            if (seq == "%") {
                if (final == 'G' && !inUtf8) inUtf8 = true;
                else if (final == '@' && inUtf8) {
                    endUtf8();
                    inUtf8 = false;
                }
                continue;
            }
            if (seq == "%/" && i + 2 <= s.size()) {
                // An extended segment: two length bytes (0x80 + 7 bits each), then that many bytes,
                // the name of its encoding first: not read here.
                const size_t length = (static_cast<size_t>(s[i] & 0x7F) << 7) | static_cast<size_t>(s[i + 1] & 0x7F);
                i = i + 2 + length > s.size() ? s.size() : i + 2 + length;
                out += u'\xFFFD';
                continue;
            }
            if (seq == "(") glAscii = final == 'B' || final == 'J';
            else if (seq == "-") grLatin1 = final == 'A';
            else if (!seq.empty() && (seq[0] == ')' || seq[0] == '$' || seq[0] == '-')) grLatin1 = false;
            continue;
        }
        if (inUtf8) {
            utf8.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        if (b == kCsi) {
            // A direction mark: CSI, parameter bytes, one final byte 0x40..0x7E.
            ++i;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            if (i < s.size()) ++i;
            continue;
        }
        ++i;
        if (b == '\t' || b == '\n') out.push_back(b);
        else if (b >= 0x20 && b < 0x7F) out.push_back(glAscii || b == 0x20 ? b : u'\xFFFD');
        else if (b >= 0xA0) out.push_back(grLatin1 ? b : u'\xFFFD');
        // other controls: dropped
    }
    if (inUtf8) endUtf8();
    return Utf16ToUtf8(out);
}

} // namespace n640::cli
