#pragma once
// The XML reader's tokenizer: character classes, the searches it is built on and the scan of one
// node. Internal to the reader (XmlDocument.cpp, XmlEncoding.cpp): everything is inline so that
// the parser's loop keeps the scan in line.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "i18n/XmlDocument.h"

namespace n640::xml::scan {

inline constexpr size_t npos = std::u16string_view::npos;

// Character classes of the units below 128; every unit from 128 up is a name character.
inline constexpr uint8_t kSpace = 1;
inline constexpr uint8_t kNameEnd = 2;
inline constexpr uint8_t kNameStart = 4;
inline constexpr uint8_t kTagStop = 8;  // what a start tag's scan stops at: a quote or '>'

inline constexpr std::array<uint8_t, 128> kClass = [] {
    std::array<uint8_t, 128> t{};
    for (char c : std::string_view(" \t\r\n")) t[static_cast<uint8_t>(c)] |= kSpace;
    for (char c : std::string_view(" \t\n\r<>=\\/?!\"';")) t[static_cast<uint8_t>(c)] |= kNameEnd;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart;
    for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart;
    for (int c = '{'; c < 128; ++c) t[c] |= kNameStart;
    t['_'] |= kNameStart;
    t[':'] |= kNameStart;
    t['"'] |= kTagStop;
    t['\''] |= kTagStop;
    t['>'] |= kTagStop;
    return t;
}();

inline bool Is(char16_t c, uint8_t cls) { return c < 128 && (kClass[c] & cls); }

inline bool IsSpace(char16_t c) { return Is(c, kSpace); }

inline bool IsNameEnd(char16_t c) { return Is(c, kNameEnd); }

inline bool IsNameStart(char16_t c) { return c >= 128 || (kClass[c] & kNameStart); }

// The end of the name that runs from j: the first unit at or after j that ends a name, or size.
// Four units a step while all of them belong to the name.
inline size_t NameEnd(std::u16string_view text, size_t j) {
    const size_t size = text.size();
    const char16_t* p = text.data();
    while (j + 4 <= size && !IsNameEnd(p[j]) && !IsNameEnd(p[j + 1]) && !IsNameEnd(p[j + 2]) &&
           !IsNameEnd(p[j + 3]))
        j += 4;
    while (j < size && !IsNameEnd(p[j])) ++j;
    return j;
}

// Offset of the first unit c at or after from, npos without one. Tests eight units a step: a
// lane of the word XOR the pattern is zero where the unit matches.
inline size_t FindUnit(std::u16string_view text, size_t from, char16_t c) {
    constexpr uint64_t kLanes = 0x0001000100010001ull;
    constexpr uint64_t kHigh = 0x8000800080008000ull;
    const char16_t* p = text.data();
    const size_t size = text.size();
    size_t i = from;
    const uint64_t pattern = kLanes * c;
    for (; i + 8 <= size; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, p + i + 4, sizeof b);
        a ^= pattern;
        b ^= pattern;
        const uint64_t ma = (a - kLanes) & ~a & kHigh;
        const uint64_t mb = (b - kLanes) & ~b & kHigh;
        if (ma | mb) {
            if constexpr (std::endian::native == std::endian::little) {
                // The lowest marked lane is the first match (a borrow only marks lanes above one).
                return ma ? i + std::countr_zero(ma) / 16 : i + 4 + std::countr_zero(mb) / 16;
            }
            break;
        }
    }
    for (; i < size; ++i) {
        if (p[i] == c) return i;
    }
    return npos;
}

// Offset of the first marker at or after from, npos without one: finds its last unit, then
// checks the units before it.
inline size_t FindMarker(std::u16string_view text, size_t from, std::u16string_view marker) {
    const size_t m = marker.size();
    if (m == 1) return FindUnit(text, from, marker[0]);
    size_t at = from + m - 1;
    while ((at = FindUnit(text, at, marker[m - 1])) != npos) {
        if (text.compare(at + 1 - m, m - 1, marker.substr(0, m - 1)) == 0) return at + 1 - m;
        ++at;
    }
    return npos;
}

inline void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

inline void AppendNumber(std::u16string& out, uint64_t n) { AppendAscii(out, std::to_string(n)); }

inline void AppendCodePoint(std::u16string& out, uint32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

// The name of a tag starting at its '<' (or "</"): skip white space, then up to a delimiter.
inline std::u16string_view TagName(std::u16string_view text, size_t from) {
    size_t i = from;
    while (i < text.size() && IsSpace(text[i])) ++i;
    const size_t j = NameEnd(text, i);
    return text.substr(i, j - i);
}

// One node as the parser sees it: positions only; an error keeps what its message names.
struct Token {
    int kind = xml::kEndOfText;
    size_t start = 0;
    size_t length = 0;
    size_t nameStart = 0;
    size_t nameLength = 0;
    bool empty = false;
    bool incorrect = false;  // kError: "Incorrect <what>" rather than "<what> ... unterminated"
    const char* what = "";
};

// The message of an error token.
std::u16string ErrorText(const Token& n);

// The tokenizer: the node of text at offset pos.
inline void Scan(std::u16string_view text, size_t pos, Token& n) {
    using namespace xml;
    n = Token{};
    n.start = pos;
    const size_t size = text.size();
    if (pos >= size) {
        n.kind = kEndOfText;
        n.start = size;
        return;
    }
    if (text[pos] != u'<') {
        // White space up to the next tag, or text: the run ends at the next '<'.
        size_t i = pos;
        while (i < size && IsSpace(text[i])) ++i;
        size_t end = i;
        if (i < size && text[i] != u'<') {
            n.kind = kText;
            end = FindUnit(text, i + 1, u'<');
            if (end == npos) end = size;
        } else {
            n.kind = kWhitespace;
        }
        n.length = end - pos;
        return;
    }
    auto unterminated = [&](const char* what) {
        n.kind = kError;
        n.length = size - pos;
        n.what = what;
    };
    auto incorrect = [&](const char* what) {
        n.kind = kError;
        n.length = 1;
        n.incorrect = true;
        n.what = what;
    };
    auto endAt = [&](std::u16string_view marker, size_t from, int kind, const char* what) {
        const size_t at = FindMarker(text, from, marker);
        if (at == npos) {
            unterminated(what);
        } else {
            n.kind = kind;
            n.length = at + marker.size() - pos;
        }
    };

    const size_t i = pos + 1;
    if (i >= size) {
        unterminated("tag");
        return;
    }
    const char16_t c = text[i];
    if (c == u'/') {
        size_t j = i + 1;
        while (j < size && IsSpace(text[j])) ++j;
        n.nameStart = j;
        j = NameEnd(text, j);
        n.nameLength = j - n.nameStart;
        endAt(u">", j, kEndTag, "Element end tag");
        return;
    }
    if (c == u'?') {
        n.nameStart = i + 1;
        n.nameLength = NameEnd(text, n.nameStart) - n.nameStart;
        endAt(u"?>", i + 1, kProcessingInstruction, "Processing instruction");
        return;
    }
    if (c == u'!') {
        if (i + 1 >= size) {
            unterminated("tag");
            return;
        }
        const char16_t c2 = text[i + 1];
        if (c2 == u'-') {
            if (i + 2 >= size) {
                unterminated("Comment");
            } else if (text[i + 2] != u'-') {
                incorrect("comment tag");
            } else {
                endAt(u"-->", i + 3, kComment, "Comment");
            }
            return;
        }
        if (c2 == u'[') {
            if (i + 2 >= size) {
                unterminated("tag");
            } else if (text[i + 2] != u'C') {
                incorrect("tag");
            } else {
                // The section's content begins after "<![CDATA[".
                endAt(u"]]>", pos + 9, kCData, "CDATA Section");
            }
            return;
        }
        if (c2 == u'D') {
            char16_t quote = 0;
            size_t depth = 0;
            for (size_t j = i + 2; j < size; ++j) {
                const char16_t d = text[j];
                if (quote) {
                    if (d == quote) quote = 0;
                } else if (d == u'"' || d == u'\'') {
                    quote = d;
                } else if (d == u'[') {
                    ++depth;
                } else if (d == u']') {
                    if (depth) --depth;
                } else if (d == u'>' && depth == 0) {
                    n.kind = kDocType;
                    n.length = j + 1 - pos;
                    return;
                }
            }
            unterminated("Doctype");
            return;
        }
        if (c2 == u'E' || c2 == u'A' || c2 == u'N') {
            endAt(u">", i + 2, kDocType, "Doctype");
        } else {
            incorrect("! tag");
        }
        return;
    }
    if (!IsNameStart(c)) {
        incorrect("tag name character");
        return;
    }

    n.nameStart = i;
    size_t j = NameEnd(text, i);
    n.nameLength = j - i;
    const size_t nameEnd = j;
    // Up to the '>' outside quotes; a quoted value is skipped in one search.
    size_t closingQuote = npos;
    for (; j < size; ++j) {
        const char16_t d = text[j];
        if (!Is(d, kTagStop)) continue;
        if (d == u'>') break;
        const size_t q = FindUnit(text, j + 1, d);
        if (q == npos) {
            j = size;
            break;
        }
        closingQuote = j = q;
    }
    if (j >= size) {
        unterminated("Element tag");
        return;
    }
    n.kind = kElement;
    n.length = j + 1 - pos;
    const size_t slash = j - 1;
    if (slash >= nameEnd && text[slash] == u'/') {
        n.empty = slash == nameEnd || IsSpace(text[slash - 1]) || slash - 1 == closingQuote;
    }
    return;
}

// Whether n units at a and at b are the same, four a step (names are short: no library call).
inline bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        uint64_t x, y;
        std::memcpy(&x, a + k, sizeof x);
        std::memcpy(&y, b + k, sizeof y);
        if (x != y) return false;
    }
    for (; k < n; ++k) {
        if (a[k] != b[k]) return false;
    }
    return true;
}

// The end tag at pos when it closes an element named expected: the token Scan gives for it,
// found without scanning the name. False when the tag is anything else.
inline bool ScanExpectedEndTag(std::u16string_view text, size_t pos, std::u16string_view expected, Token& n) {
    const size_t nameStart = pos + 2;
    const size_t nameEnd = nameStart + expected.size();
    if (nameEnd >= text.size() || !IsNameEnd(text[nameEnd]) ||
        !SameUnits(text.data() + nameStart, expected.data(), expected.size()))
        return false;
    const size_t close = text[nameEnd] == u'>' ? nameEnd : FindUnit(text, nameEnd, u'>');
    if (close == npos) return false;
    n = Token{};
    n.kind = xml::kEndTag;
    n.start = pos;
    n.length = close + 1 - pos;
    n.nameStart = nameStart;
    n.nameLength = expected.size();
    return true;
}

// The start tag at pos when it is a letter-led name and its '>' (no attributes, not empty): the
// token Scan gives for it, without Scan's other cases. False when the tag is anything else.
inline bool ScanPlainStartTag(std::u16string_view text, size_t pos, Token& n) {
    const size_t size = text.size();
    const size_t i = pos + 1;
    if (i >= size || text[pos] != u'<') return false;
    const char16_t c = text[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
    const size_t j = NameEnd(text, i + 1);
    if (j >= size || text[j] != u'>') return false;
    n = Token{};
    n.kind = xml::kElement;
    n.start = pos;
    n.length = j + 1 - pos;
    n.nameStart = i;
    n.nameLength = j - i;
    return true;
}

}  // namespace n640::xml::scan
