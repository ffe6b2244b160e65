/*
 * Parses UTF-16 XML text into a flat index of element records, then gives cursor-style lookups of
 * elements and of their text over it. Parse makes one pass with a scanner, linking each element to
 * its parent and siblings. The first child's prevSibling points back to the last child, so
 * appending a child and finding the last child both take constant time. Ill-formed input is still
 * indexed: the first error message is kept in parseError_, and elements left open are flattened
 * into their parent. The cursor fields parent_, current_ and child_ are reset by every load, and
 * FindElement, FindChildElement and EnterElement move them in order.
 */
#include "i18n/XmlDocument.h"

#include <algorithm>
#include <unordered_map>

#include "i18n/FileBytes.h"
#include "i18n/XmlEncoding.h"
#include "i18n/XmlScanner.h"
#include "platform/Text.h"

namespace n640 {

using namespace xml;
using namespace xml::scan;

// Parsing the empty text creates record 0, the document, so Rec(0) is valid before any load.
CXmlDocument::CXmlDocument() { SetDoc(std::u16string()); }

// Records live in pages of kPageRecords that are allocated only when needed. Adding a page never
// moves the existing records, and pages from an earlier parse are reused, which is why each new
// record is reset to its defaults.
inline uint32_t CXmlDocument::NewRecord() {
    if (used_ == capacity_) capacity_ = std::max<uint32_t>(used_ + used_ / 2, used_ + 1);
    const uint32_t index = used_++;
    while (pages_.size() * kPageRecords <= index) {
        pages_.emplace_back(new ElementRecord[kPageRecords]);
    }
    Rec(index) = ElementRecord{};
    return index;
}

const ElementRecord& CXmlDocument::Element(uint32_t index) const {
    // Indexes past used_ get a shared all-default record instead of a stale one from an earlier
    // parse.
    static const ElementRecord none{};
    return index < used_ ? Rec(index) : none;
}

std::u16string_view CXmlDocument::ElementName(uint32_t index) const {
    if (index == 0 || index >= used_) return {};
    // Record 0 has no tag, so it gets an empty name. start + 1 skips the '<' of the start tag.
    return TagName(text_, Rec(index).start + 1);
}

void CXmlDocument::Note(std::u16string message) {
    // Only the first message is kept, so later errors never hide the one that started them.
    if (parseError_.empty()) parseError_ = std::move(message);
}

bool CXmlDocument::WellFormed() const {
    const uint32_t root = Rec(0).firstChild;
    // Exactly one top-level element and no error flag on the document: a second root or any error
    // fails the check.
    return root != 0 && Rec(root).nextSibling == 0 && !(Rec(0).levelFlags & kIllFormed);
}

// Closes stack[from..] as not ended, outermost first: each keeps only its start tag, its children
// follow it as siblings under its own parent, and the parent learns of the error.
void CXmlDocument::CloseNotEnded(const std::vector<uint32_t>& stack, size_t from) {
    Rec(0).levelFlags |= kIllFormed;
    for (size_t k = from; k < stack.size(); ++k) {
        const uint32_t x = stack[k];
        ElementRecord& rx = Rec(x);
        const uint32_t startLength = rx.tagLengths & kStartTagMask;
        rx.levelFlags |= kNotEnded;
        rx.length = startLength;
        rx.tagLengths = startLength;
        const uint32_t p = rx.parent;
        Rec(p).levelFlags |= kErrorInside;
        const uint32_t first = rx.firstChild;
        if (first == 0) continue;
        const uint32_t last = Rec(first).prevSibling;
        // The moved children take the parent's child level, the level just below the parent's own,
        // masked to kLevelMask. Directly under the document that level is 0.
        const uint32_t level = p == 0 ? 0 : ((Rec(p).levelFlags & kLevelMask) + 1) & kLevelMask;
        for (uint32_t c = first; c != 0; c = Rec(c).nextSibling) {
            ElementRecord& rc = Rec(c);
            rc.parent = p;
            rc.levelFlags = (rc.levelFlags & ~kLevelMask & ~kFirstChild) | level;
        }
        // Splices the children in right after x. Example: P has children [A, X] and X has [B, C];
        // afterwards P has [A, X, B, C], and B and C name P as their parent.
        const uint32_t after = rx.nextSibling;
        rx.nextSibling = first;
        Rec(first).prevSibling = x;
        Rec(last).nextSibling = after;
        if (after) {
            Rec(after).prevSibling = last;
        } else {
            // When x was the last child, the children's last one becomes the new last child. The
            // first child's back-link is moved to it to keep the ring.
            Rec(Rec(p).firstChild).prevSibling = last;
        }
        rx.firstChild = 0;
    }
}

void CXmlDocument::Parse() {
    used_ = 0;
    // A starting estimate of one record per 64 units of text, plus 8, capped below the 32-bit
    // limit.
    capacity_ = static_cast<uint32_t>(std::min<size_t>(text_.size() / 64 + 8, 0xFFFFFFF0u));
    parseError_.clear();
    NewRecord();  // the document
    ResetPosition();

    const bool ignoreCase = flags_ & kIgnoreCase;
    auto nameAt = [&](uint32_t index) { return TagName(text_, Rec(index).start + 1); };
    auto markError = [&](const std::vector<uint32_t>& stack) {
        Rec(0).levelFlags |= kIllFormed;
        // The error mark goes on the innermost open element, or on the document when none is open.
        if (!stack.empty()) Rec(stack.back()).levelFlags |= kErrorInside;
    };

    // The open elements, innermost last. Beside them, one level for the document and one for each
    // open element: its name and its first and last child so far, so that appending a child
    // needs no walk through the records.
    struct Level {
        std::u16string_view name;
        uint32_t first = 0;
        uint32_t last = 0;
    };
    std::vector<uint32_t> stack;
    std::vector<Level> levels(1);
    // levels[k + 1] describes stack[k], because levels[0] stands for the document. popTo keeps the
    // two lengths in step.
    stack.reserve(6);
    // How many open elements carry each name, kept once an end tag without a start tag has had to
    // walk a deep stack: further stray end tags are then known at once, so a file of them inside
    // deep nesting does not take quadratic time. Ordinary files never pay for it; names compared
    // without case always take the walk.
    constexpr size_t kShallow = 64;
    std::unordered_map<std::u16string_view, uint32_t> openNames;
    bool counting = false;
    // Pops the stack down to size entries; while names are being counted, the popped names are
    // removed from openNames first.
    auto popTo = [&](size_t size) {
        if (counting) {
            for (size_t k = size; k < stack.size(); ++k) --openNames[levels[k + 1].name];
        }
        if (size + 1 == stack.size()) {
            stack.pop_back();
            levels.pop_back();
        } else {
            stack.resize(size);
            levels.resize(size + 1);
        }
    };
    const std::u16string_view text(text_);
    size_t pos = 0;
    Token n;
    for (;;) {
        // Text and white space between tags leave no trace in the index: straight to the next tag.
        if (pos < text.size() && text[pos] != u'<') {
            pos = FindUnit(text, pos, u'<');
            if (pos == npos) break;
        }
        // Most end tags close the innermost element: that one is checked by name directly.
        const bool closesInner = !stack.empty() && pos + 1 < text.size() && text[pos] == u'<' &&
                                 text[pos + 1] == u'/' && ScanExpectedEndTag(text, pos, levels.back().name, n);
        // Start tags without anything unusual go through the quicker scanner; everything else goes
        // through the general Scan.
        if (!closesInner && !ScanPlainStartTag(text, pos, n)) Scan(text, pos, n);
        if (n.kind == kEndOfText) break;
        pos = n.start + n.length;
        if (n.kind == kElement) {
            // Record indexes are 32-bit, so parsing stops once 0xFFFFFFFF records exist.
            if (used_ == 0xFFFFFFFFu) break;  // the index is full
            const uint32_t index = NewRecord();
            const uint32_t parent = stack.empty() ? 0 : stack.back();
            ElementRecord& r = Rec(index);
            r.start = static_cast<uint32_t>(n.start);
            // A start tag longer than kStartTagMask is stored at the mask value. TextOf recognises
            // that value and scans the tag again.
            r.tagLengths = static_cast<uint32_t>(std::min<size_t>(n.length, kStartTagMask));
            r.levelFlags = static_cast<uint32_t>(stack.size()) & kLevelMask;
            r.parent = parent;
            Level& siblings = levels.back();
            // A first child points prevSibling at itself. Each later child becomes the new target
            // of the first child's prevSibling, which always names the last child.
            if (siblings.first == 0) {
                Rec(parent).firstChild = index;
                r.prevSibling = index;
                r.levelFlags |= kFirstChild;
                siblings.first = index;
            } else {
                Rec(siblings.last).nextSibling = index;
                r.prevSibling = siblings.last;
                Rec(siblings.first).prevSibling = index;
            }
            siblings.last = index;
            // An empty-element tag is complete at once: its length is the tag's, and it never goes
            // on the stack.
            if (n.empty) {
                r.length = static_cast<uint32_t>(n.length);
                r.levelFlags |= kEmptyElement;
            } else {
                // Grows by doubling plus 6, so deep nesting costs only logarithmically many
                // reallocations.
                if (stack.size() == stack.capacity()) stack.reserve(stack.capacity() * 2 + 6);
                stack.push_back(index);
                levels.push_back(Level{text.substr(n.nameStart, n.nameLength)});
                if (counting) ++openNames[levels.back().name];
            }
        } else if (n.kind == kEndTag) {
            const std::u16string_view name = text.substr(n.nameStart, n.nameLength);
            size_t k = stack.size();
            if (!closesInner) {
                if (counting) {
                    const auto open = openNames.find(name);
                    // A zero or missing count proves no open element has this name, so the walk
                    // below is skipped.
                    if (open == openNames.end() || open->second == 0) k = 0;
                }
                if (ignoreCase) {
                    while (k > 0 && !AsciiEqualNoCase(levels[k].name, name)) --k;
                } else {
                    while (k > 0 && levels[k].name != name) --k;
                }
            }
            // The first stray end tag on a stack deeper than 64 starts the counts, from every name
            // that is open at that point.
            if (k == 0 && !counting && !ignoreCase && stack.size() > kShallow) {
                counting = true;
                for (size_t open = 1; open < levels.size(); ++open) ++openNames[levels[open].name];
            }
            // A stray end tag changes no record. The document is marked ill-formed, and scanning
            // goes on after the tag.
            if (k == 0) {
                markError(stack);
                std::u16string m = u"No start tag for end tag '";
                m += name;
                AppendAscii(m, "' at offset ");
                AppendNumber(m, n.start);
                Note(std::move(m));
                continue;
            }
            const uint32_t match = stack[k - 1];
            // The element matched lies below the innermost one: every element opened after it is
            // closed as not ended and moves up as a sibling.
            if (k < stack.size()) {
                const uint32_t inner = stack.back();
                std::u16string m = u"End tag '";
                m += name;
                AppendAscii(m, "' at offset ");
                AppendNumber(m, n.start + 1);
                AppendAscii(m, " does not match start tag '");
                m += nameAt(inner);
                AppendAscii(m, "' at offset ");
                AppendNumber(m, Rec(inner).start);
                Note(std::move(m));
                CloseNotEnded(stack, k);
            }
            ElementRecord& r = Rec(match);
            // The length runs from the '<' of the start tag to the end of the end tag. The end
            // tag's length sits above bit 22, capped at kEndTagMax.
            r.length = static_cast<uint32_t>(n.start + n.length - r.start);
            const uint32_t endLength = static_cast<uint32_t>(std::min<size_t>(n.length, kEndTagMax));
            r.tagLengths = (r.tagLengths & kStartTagMask) | (endLength << 22);
            popTo(k - 1);
        } else if (n.kind == kError) {
            markError(stack);
            if (parseError_.empty()) Note(ErrorText(n));
        }
    }
    // Elements still open at the end of the text are reported once, by the innermost name, and
    // then all of them are flattened.
    if (!stack.empty()) {
        const uint32_t inner = stack.back();
        std::u16string m = u"Element '";
        m += nameAt(inner);
        AppendAscii(m, "' at offset ");
        AppendNumber(m, Rec(inner).start);
        AppendAscii(m, " not ended");
        Note(std::move(m));
        CloseNotEnded(stack, 0);
    }
    const uint32_t root = Rec(0).firstChild;
    // Only the first applicable note is kept, and only if no earlier error was noted.
    if (text_.empty()) {
        Note(u"Empty document");
    } else if (root == 0) {
        Note(u"No root element");
    } else if (Rec(root).nextSibling != 0) {
        Note(u"Root element has sibling");
    }
}

bool CXmlDocument::SetDoc(std::u16string text) {
    text_ = std::move(text);
    Parse();
    // The result of an in-memory load is only the parse message, empty when the text was well
    // formed.
    result_ = parseError_;
    return WellFormed();
}

bool CXmlDocument::LoadFile(const std::u16string& path) {
    // Clearing first means a failed read parses empty text, which drops the previous document's
    // records.
    text_.clear();
    std::string bytes;
    PortError error;
    flags_ |= kReadMode;
    const bool read = ReadFileBytes(path, bytes, error);
    flags_ &= ~kReadMode;
    if (!read) {
        Parse();
        // On a failed read, the result is the read error alone, with no parse note added.
        result_ = Utf8ToUtf16(error.message);
        return false;
    }
    return LoadBytes(bytes);
}

bool CXmlDocument::LoadBytes(std::string_view data) {
    // text_ keeps the previous text until the decoding overwrites it: resizing it then fills only
    // what it grows by.
    flags_ = (flags_ & kIgnoreCase) | kReadMode;
    result_ = DecodeDocumentBytes(data, text_, flags_);
    flags_ &= ~kReadMode;
    Parse();
    // The decoder's result comes first, and the parse message follows it after a space.
    if (!parseError_.empty()) {
        result_ += u' ';
        result_ += parseError_;
    }
    return WellFormed();
}

void CXmlDocument::ResetPosition() {
    parent_ = current_ = child_ = 0;
    nodeKind_ = 0;
    nodeOffset_ = nodeLength_ = 0;
}

namespace {
// A requested name counts up to its first space, '=', '/', '[' or ']'.
std::u16string_view RequestedName(std::u16string_view name) {
    // Example: "item[2]" and "item attr=1" both look for "item".
    const size_t cut = name.find_first_of(u" =/[]");
    return cut == std::u16string_view::npos ? name : name.substr(0, cut);
}
}  // namespace

bool CXmlDocument::NameMatches(uint32_t index, std::u16string_view name) const {
    // An empty name matches any element.
    if (name.empty()) return true;
    const std::u16string_view own = ElementName(index);
    return (flags_ & kIgnoreCase) ? AsciiEqualNoCase(own, name) : own == name;
}

bool CXmlDocument::FindElement(std::u16string_view name) {
    name = RequestedName(name);
    // Continues after the current element, or starts at the first child of parent_, so repeated
    // calls step through the matches one by one.
    uint32_t i = current_ ? Rec(current_).nextSibling : Rec(parent_).firstChild;
    for (; i != 0; i = Rec(i).nextSibling) {
        if (NameMatches(i, name)) {
            current_ = i;
            child_ = 0;
            nodeKind_ = kElement;
            nodeOffset_ = nodeLength_ = 0;
            return true;
        }
    }
    return false;
}

bool CXmlDocument::FindChildElement(std::u16string_view name) {
    // With nothing selected, the first top-level element under parent_ becomes the current
    // element. After a reset that is the root.
    if (current_ == 0 && !FindElement()) return false;
    name = RequestedName(name);
    // Continues after the last child found, so repeated calls step through the matching children
    // in order.
    uint32_t i = child_ ? Rec(child_).nextSibling : Rec(current_).firstChild;
    for (; i != 0; i = Rec(i).nextSibling) {
        if (NameMatches(i, name)) {
            child_ = i;
            parent_ = Rec(current_).parent;
            nodeKind_ = kElement;
            nodeOffset_ = nodeLength_ = 0;
            return true;
        }
    }
    return false;
}

bool CXmlDocument::EnterElement() {
    // Moves down one level: the child found becomes the current element. With no child found,
    // nothing is selected and the next search starts at the first child.
    if (current_ == 0 || nodeKind_ != kElement) return false;
    parent_ = current_;
    current_ = child_;
    child_ = 0;
    nodeKind_ = current_ ? kElement : 0;
    nodeOffset_ = nodeLength_ = 0;
    return true;
}

// Empty until FindChildElement has selected a child.
std::u16string CXmlDocument::ChildText() const { return child_ ? TextOf(child_) : std::u16string(); }

std::u16string CXmlDocument::TextOf(uint32_t index) const {
    const ElementRecord& r = Rec(index);
    // Only a leaf with content has text. An element with child elements, or an empty-element tag,
    // gives the empty string.
    if (r.firstChild != 0 || (r.levelFlags & kEmptyElement)) return {};
    const std::u16string_view text(text_);
    size_t startLength = r.tagLengths & kStartTagMask;
    if (startLength == kStartTagMask) startLength = NextNode(text, r.start).length;  // saturated
    const size_t begin = r.start + startLength;
    const size_t elementEnd = static_cast<size_t>(r.start) + r.length;
    if (elementEnd <= begin) return {};
    // The end tag's length is taken off the element's end. A cut-off length gives way to a search
    // for the last '<'.
    size_t end = elementEnd - (r.tagLengths >> 22);
    if ((r.tagLengths >> 22) == kEndTagMax) {
        // A longer end tag than the record holds: it begins at the last '<'.
        end = text.substr(0, elementEnd).rfind(u'<');
    }
    if (end == std::u16string_view::npos || end <= begin) return {};
    const std::u16string_view run = text.substr(begin, end - begin);
    // Plain text needs only its references decoded. Otherwise comments and other nodes are
    // dropped, and text and CDATA runs are joined in order.
    if (run.find(u'<') == std::u16string_view::npos) return DecodeReferences(run);
    std::u16string out;
    size_t pos = 0;
    for (;;) {
        const Node n = NextNode(run, pos);
        if (n.kind == kEndOfText) break;
        pos = n.start + n.length;
        if (n.kind == kText || n.kind == kWhitespace) {
            out += DecodeReferences(run.substr(n.start, n.length));
        } else if (n.kind == kCData) {
            // A CDATA section is copied raw. The offset 9 skips "<![CDATA[" and the length minus
            // 12 also drops the closing "]]>".
            out += run.substr(n.start + 9, n.length - 12);
        }
    }
    return out;
}

std::u16string LookupText(CXmlDocument& doc, std::u16string_view outer, std::u16string_view inner) {
    // Starts from the document. Each round looks for outer among the current element's children,
    // enters it, and then looks for inner there. When inner is missing, the next round looks for a
    // nested outer inside the one just entered. The result is empty when no outer is left.
    doc.ResetPosition();
    for (;;) {
        if (!doc.FindChildElement(outer)) return {};
        doc.EnterElement();
        if (doc.FindChildElement(inner)) return doc.ChildText();
    }
}

}  // namespace n640
