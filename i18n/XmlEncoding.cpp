/*
 * Turns a document's raw bytes into UTF-16 text and reports how the encoding was chosen.
 * DecodeDocumentBytes checks kBomTable for a byte-order mark. Without one, it decodes the start of
 * the file as UTF-8 and asks DeclaredEncoding, which walks the nodes with NextNode and reads
 * attributes through AttributeValue. UTF-16 flagged by a mark is converted here. Other data loses
 * its zero bytes, may be judged UTF-8 by LooksLikeUtf8, and is then decoded by code page.
 */
#include "i18n/XmlEncoding.h"

#include <algorithm>

#include "i18n/CodePage.h"
#include "i18n/XmlScanner.h"
#include "platform/Text.h"

namespace n640::xml {

using namespace scan;

namespace {

struct Bom {
    std::string_view bytes;
    std::u16string_view name;
    uint32_t flag;
};
// The first prefix match wins. No mark here is a prefix of another, so the order of the entries
// does not change the result.
constexpr Bom kBomTable[] = {
    {"\xEF\xBB\xBF", u"UTF-8", kUtf8Mark},
    {"\xFF\xFE", u"UTF-16LE", kUtf16LeMark},
    {"\xFE\xFF", u"UTF-16BE", kUtf16BeMark},
};

// The value of attribute name inside the tag (from its '<' to its '>'), or "" without it.
std::u16string AttributeValue(std::u16string_view tag, size_t nameEnd, std::u16string_view name) {
    // nameEnd is an offset within tag just past the node's name. Each round skips spaces, '/' and
    // '?', reads an attribute name, and reads its value only if '=' follows. The first
    // case-insensitive match wins, so an absent attribute and an empty value both give "".
    // Example: for <?xml version="1.0" encoding='UTF-8'?>, version is read and skipped, and UTF-8
    // is returned.
    size_t i = nameEnd;
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == u'/' || tag[i] == u'?')) ++i;
        if (i >= tag.size() || tag[i] == u'>') break;
        const size_t a = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>') ++i;
        const std::u16string_view attr = tag.substr(a, i - a);
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != u'=') continue;
        ++i;
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        size_t v = i, e = i;
        if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
            const char16_t q = tag[i];
            v = i + 1;
            e = tag.find(q, v);
            if (e == std::u16string_view::npos) e = tag.size();
            i = e + 1;
        } else {
            while (e < tag.size() && !IsSpace(tag[e]) && tag[e] != u'>') ++e;
            i = e;
        }
        if (AsciiEqualNoCase(attr, name)) return std::u16string(tag.substr(v, e - v));
    }
    return {};
}

}  // namespace

// An xml declaration counts only before any end tag and only when its encoding is non-empty.
// Otherwise the first element must be html, or "" results. After that, a meta whose http-equiv is
// Content-Type in any case is searched for charset. An end tag named head, the end of the text or
// a scan error gives "".
std::u16string DeclaredEncoding(std::u16string_view head) {
    bool seenEndTag = false;
    bool html = false;
    size_t pos = 0;
    for (;;) {
        const Node n = NextNode(head, pos);
        if (n.kind == kEndOfText || n.kind == kError) return {};
        pos = n.start + n.length;
        const std::u16string_view tag = head.substr(n.start, n.length);
        const std::u16string_view name = head.substr(n.nameStart, n.nameLength);
        const size_t nameEnd = n.nameStart + n.nameLength - n.start;
        if (n.kind == kProcessingInstruction) {
            if (!seenEndTag && name == u"xml") {
                std::u16string value = AttributeValue(tag, nameEnd, u"encoding");
                if (!value.empty()) return value;
            }
        } else if (n.kind == kEndTag) {
            seenEndTag = true;
            if (AsciiEqualNoCase(name, u"head")) return {};
        } else if (n.kind == kElement) {
            if (!html) {
                if (!AsciiEqualNoCase(name, u"html")) return {};
                html = true;
            } else if (AsciiEqualNoCase(name, u"meta") &&
                       AsciiEqualNoCase(AttributeValue(tag, nameEnd, u"http-equiv"), u"Content-Type")) {
                const std::u16string content = AttributeValue(tag, nameEnd, u"content");
                size_t c = 0;
                // The match on charset is case-sensitive, and each miss resumes just past the
                // word. Example: in "text/html; charset=windows-1252" the word is found at 11 and
                // '=' at 18, so the 12 units from 19 are returned. A value also stops at a space,
                // ';' or a quote.
                while ((c = content.find(u"charset", c)) != std::u16string::npos) {
                    size_t k = c + 7;
                    c = k;
                    while (k < content.size() && IsSpace(content[k])) ++k;
                    if (k >= content.size() || content[k] != u'=') continue;
                    ++k;
                    while (k < content.size() && IsSpace(content[k])) ++k;
                    size_t e = k;
                    while (e < content.size() && !IsSpace(content[e]) && content[e] != u';' &&
                           content[e] != u'"' && content[e] != u'\'')
                        ++e;
                    if (e > k) return content.substr(k, e - k);
                }
            }
        }
    }
}

// Blocks of 32 pure-ASCII bytes, then blocks of 8, are skipped at once; otherwise one byte is
// examined. In a block, (w - kOnes) & ~w sets a byte's top bit when that byte is zero, so a block
// passes only if it has no high bytes and no zero bytes. A zero byte, or input ending inside a
// sequence, gives true.
bool LooksLikeUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        if (i + 32 <= bytes.size()) {
            // Thirty-two ASCII bytes, none of them zero, pass at once.
            uint64_t w[4];
            std::memcpy(w, bytes.data() + i, sizeof w);
            const uint64_t high = (w[0] | w[1] | w[2] | w[3]) & kHigh;
            const uint64_t zero = ((w[0] - kOnes) & ~w[0]) | ((w[1] - kOnes) & ~w[1]) |
                                  ((w[2] - kOnes) & ~w[2]) | ((w[3] - kOnes) & ~w[3]);
            if (high == 0 && (zero & kHigh) == 0) {
                i += 32;
                continue;
            }
        }
        if (i + 8 <= bytes.size()) {
            // Eight ASCII bytes, none of them zero, pass at once.
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & kHigh) == 0 && ((word - kOnes) & ~word & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 0) break;
        ++i;
        if (b < 0x80) continue;
        // The lead byte's bits set the count: 0xC3 wants 1, 0xE2 wants 2, 0xF0 wants 3, and 0xF8
        // fails at once.
        int follow = 0;
        if (!(b & 0x20)) follow = 1;
        else if (!(b & 0x10)) follow = 2;
        else if (!(b & 0x08)) follow = 3;
        else return false;
        for (int k = 0; k < follow; ++k, ++i) {
            if (i >= bytes.size()) return true;  // the test stops at the end
            const auto c = static_cast<uint8_t>(bytes[i]);
            if (c == 0) return true;
            if (!(c & 0x80)) return false;
        }
    }
    return true;
}

// The mark is removed from data, so the noted length and the decode cover only what follows it.
// flags is only ORed into, so bits already set on entry also steer the UTF-16 branch.
std::u16string DecodeDocumentBytes(std::string_view data, std::u16string& text, uint32_t& flags) {
    std::u16string encoding;
    bool marked = false;
    for (const auto& bom : kBomTable) {
        if (data.substr(0, bom.bytes.size()) == bom.bytes) {
            encoding = bom.name;
            flags |= bom.flag;
            data.remove_prefix(bom.bytes.size());
            marked = true;
            break;
        }
    }
    if (!marked) {
        // The declaration usually ends the first node: the head up to its "?>" tells the same as
        // the whole first kilobyte then, and the rest need not be decoded.
        const std::string_view first = data.substr(0, 1024);
        std::u16string head;
        const size_t close = first.find("?>");
        if (close != std::string_view::npos) {
            DecodeUtf8Into(first.substr(0, close + 2), head);
            encoding = DeclaredEncoding(head);
        }
        // If the head up to "?>" gave no answer, or there was no "?>", the whole first kilobyte is
        // scanned, where an HTML meta charset may appear.
        if (encoding.empty()) {
            DecodeUtf8Into(first, head);
            encoding = DeclaredEncoding(head);
        }
        // Markup that starts at the first byte with nothing declared is taken as UTF-8.
        if (encoding.empty() && !data.empty() && data[0] == '<') encoding = u"UTF-8";
    }

    // Notes of what was done; the encoding name (known only after detection) goes in front.
    std::u16string notes;
    // Example with flags at zero: FF FE followed by six bytes with no null unit yields the result
    // "UTF-16LE  BOM +length 6 ".
    if (marked) AppendAscii(notes, " BOM +");
    AppendAscii(notes, "length ");
    AppendNumber(notes, data.size());
    notes += u' ';

    // The text is decoded into text itself, so a document loaded again reuses its storage.
    size_t nulls = 0;
        // Only a mark bit selects this branch. An odd final byte is dropped by the halving.
        if (flags & (kUtf16LeMark | kUtf16BeMark)) {
        const bool swap = flags & kUtf16BeMark;
        text.resize(data.size() / 2);
        char16_t* out = text.data();
        const auto* in = reinterpret_cast<const uint8_t*>(data.data());
        const size_t lo = swap ? 1 : 0;
        const size_t units = data.size() / 2;
        // The usual case has no null unit: plain loops the compiler can vectorise convert the
        // units and then look for a null among them; with one, the units are compacted one by one.
        if (swap) {
            for (size_t k = 0; k < units; ++k) out[k] = static_cast<char16_t>(in[2 * k] << 8 | in[2 * k + 1]);
        } else {
            for (size_t k = 0; k < units; ++k) out[k] = static_cast<char16_t>(in[2 * k + 1] << 8 | in[2 * k]);
        }
        unsigned nullSeen = 0;
        for (size_t k = 0; k < units; ++k) nullSeen |= out[k] == 0;
        if (!nullSeen) {
            out += units;
        } else {
            // Each unit is stored, but out advances only past a non-zero one, so the next unit
            // overwrites a null. Example: LE bytes 41 00 00 00 42 00 give text "AB" and nulls 1.
            for (size_t i = 0; i + 1 < data.size(); i += 2) {
                const auto unit = static_cast<char16_t>(in[i + 1 - lo] << 8 | in[i + lo]);
                *out = unit;
                out += unit != 0;
            }
        }
        nulls = data.size() / 2 - static_cast<size_t>(out - text.data());
        text.resize(static_cast<size_t>(out - text.data()));
        if (nulls) {
            AppendAscii(notes, "(");
            AppendNumber(notes, nulls);
            AppendAscii(notes, " nulls removed) ");
        }
        if (swap) AppendAscii(notes, "endian swap ");
    } else {
        std::string stripped;
        std::string_view bytes = data;
        // A stripped copy is made only when a zero byte is present.
        if (data.find('\0') != std::string_view::npos) {
            stripped.resize(data.size());
            stripped.resize(static_cast<size_t>(std::remove_copy(data.begin(), data.end(), stripped.begin(), '\0') -
                                                stripped.begin()));
            nulls = data.size() - stripped.size();
            bytes = stripped;
        }
        if (nulls) {
            AppendAscii(notes, "(");
            AppendNumber(notes, nulls);
            AppendAscii(notes, " nulls removed) ");
        }
        // The test is tried only when nothing was marked or declared. If it fails, encoding stays
        // empty and the result says ANSI.
        if (encoding.empty() && LooksLikeUtf8(bytes)) {
            encoding = u"UTF-8";
            AppendAscii(notes, "(used UTF-8 detection) ");
        }
        uint32_t codePage = CodePageOfName(encoding);
        if (codePage == cp::kUtf16Le || codePage == cp::kUtf16Be || codePage == cp::kUtf32Le ||
            codePage == cp::kUtf32Be || codePage == cp::kUtf32) {
            // A 16- or 32-bit encoding declared without a mark: the head was readable as 8-bit
            // text and the zero bytes are gone, so the rest is 8-bit text too.
            AppendAscii(notes, "(declared ");
            notes += encoding;
            AppendAscii(notes, " without mark: read as UTF-8) ");
            codePage = cp::kUtf8;
        }
        if (codePage == cp::kUtf8) {
            DecodeUtf8Into(bytes, text);
        } else {
            text = BytesToUtf16(codePage, bytes, &notes);
        }
        AppendAscii(notes, "to ");
        AppendNumber(notes, text.size());
        AppendAscii(notes, " wide chars ");
    }
    std::u16string result = encoding.empty() ? std::u16string(u"ANSI") : encoding;
    result += u' ';
    result += notes;
    return result;
}

}  // namespace n640::xml
