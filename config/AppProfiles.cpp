/*
 * Reads, edits and writes back the per-program slot rules file, and turns foreground-window
 * changes into debounced slot switches. Parse splits the file into Line records that keep each
 * line's own ending. Comments, blank lines and bad lines keep their text, and recognised lines are
 * written back in one fixed form; bad lines are also listed with a reason. Match walks the rules
 * in file order, comparing program rules by case-folded file name and title rules with a
 * bit-parallel glob, and falls back to the default slot. CAppSwitcher records each window through
 * OnForeground, Run hands out a Switch once the target has been stable for kAppSwitchDebounceMs
 * and nothing holds it back, and OnApplyEnded closes that switch.
 */
#include "config/AppProfiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace n640 {

namespace {

// Simple case folding of the letters that file names and titles commonly carry.
char32_t Fold(char32_t c) {
    // Letters outside these ranges, and all other scripts, are left unchanged, so matching ignores
    // case only for these letters.
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0x80) return c;
    // À..Þ map to à..þ, with × (0xD7) skipped because it has no lowercase form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;                 // Latin-1
    // 0x3A2 is skipped because it is unassigned between Ρ and Σ.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;              // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                            // Cyrillic
    // For example, Ѐ U+0400 maps to ѐ U+0450.
    if (c >= 0x400 && c <= 0x40F) return c + 80;                            // Cyrillic Ѐ..Џ
    return c;
}

// Code points of UTF-16 text; an unpaired surrogate stands for itself.
std::u32string CodePoints(std::u16string_view text) {
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u32string Folded(std::u16string_view text) {
    // Both patterns and texts go through this, so every comparison ignores case on the letters
    // Fold knows.
    std::u32string out = CodePoints(text);
    std::transform(out.begin(), out.end(), out.begin(), Fold);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::u16string_view Trim16(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

// An ASCII case-insensitive compare against a word that is already lowercase, so "Follow" equals
// "follow".
bool WordIs(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lower[i]) return false;
    }
    return true;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace

namespace {

// Glob matching as a set of states run over the text in one pass, the set held as bits (state i:
// the first i characters of the pattern are matched). Each character of the text costs one
// pass over the words of the set, so the work is |text| · (|pattern| / 64 + 1) word operations
// whatever the pattern holds: no backtracking. Both sides are folded already.
class CGlob {
public:
    explicit CGlob(const std::u32string& pattern) {
        // A run of * is one *.
        for (const char32_t c : pattern) {
            // Collapsing runs, so "a**b" becomes "a*b", is what lets Close advance a single step.
            if (c == U'*' && !p_.empty() && p_.back() == U'*') continue;
            p_.push_back(c);
            // Counts every character but *, including ?, since each of these consumes one
            // character of the text.
            literals_ += c != U'*';
        }
        // One bit per state from 0 to p_.size(), rounded up to whole 64-bit words. A 64-character
        // pattern needs 65 bits, which is two words.
        words_ = (p_.size() + 1 + 63) / 64;
        star_.assign(words_, 0);
        any_.assign(words_, 0);
        for (size_t i = 0; i < p_.size(); ++i) {
            if (p_[i] == U'*') Set(star_, i);
            else if (p_[i] == U'?') Set(any_, i);
        }
        // Each literal character's positions, sorted for a binary search.
        for (size_t i = 0; i < p_.size(); ++i) {
            if (p_[i] == U'*' || p_[i] == U'?') continue;
            auto it = std::lower_bound(chars_.begin(), chars_.end(), p_[i],
                                       [](const auto& entry, char32_t c) { return entry.first < c; });
            // chars_ stays sorted by character. A new entry starts as a copy of any_, so its mask
            // also accepts the ? positions.
            if (it == chars_.end() || it->first != p_[i]) it = chars_.insert(it, {p_[i], any_});
            Set(it->second, i);
        }
    }

    bool Matches(const std::u32string& text) const {
        // Every character but * takes one of the text's: a longer pattern never matches.
        if (literals_ > text.size()) return false;
        // What comes before the first * and after the last must stand at the title's ends: a
        // quick no for most titles.
        const size_t first = p_.find(U'*');
        // With no *, the whole pattern must fit the whole text, and Fits checks the lengths too.
        if (first == std::u32string::npos) return Fits(0, p_.size(), text, 0);
        const size_t last = p_.rfind(U'*');
        // The prefix and suffix together are at most literals_, which is at most text.size(), so
        // the suffix start cannot underflow and the two never overlap.
        if (!Fits(0, first, text, 0) || !Fits(last + 1, p_.size() - last - 1, text, text.size() - (p_.size() - last - 1)))
            return false;
        std::vector<uint64_t> states(words_, 0), next(words_, 0);
        // Closing the start state at once lets a leading * already match the empty string.
        Set(states, 0);
        Close(states);
        for (const char32_t c : text) {
            const std::vector<uint64_t>& match = MaskOf(c);
            uint64_t carry = 0;
            bool any = false;
            for (size_t w = 0; w < words_; ++w) {
                const uint64_t moved = states[w] & match[w];  // p[i] takes c: on to i + 1
                next[w] = (moved << 1) | carry | (states[w] & star_[w]);  // a * takes c and stays
                // The top bit moved out of a word becomes bit 0 of the next word.
                carry = moved >> 63;
                any = any || next[w] != 0;
            }
            // No live state means no later character can revive one.
            if (!any) return false;
            states.swap(next);
            Close(states);
        }
        // State p_.size() means the whole pattern is consumed. For "a*c" over "abc": a gives
        // {1,2}, b keeps the * at {1,2}, c moves state 2 to 3, so bit 3 is set and the text
        // matches.
        return (states[p_.size() / 64] >> (p_.size() % 64)) & 1u;
    }

private:
    // Whether the count characters of the pattern from at match the text's from textAt (the
    // caller makes sure they are there).
    bool Fits(size_t at, size_t count, const std::u32string& text, size_t textAt) const {
        // Only a whole pattern without * must also be exactly as long as the text.
        if (at == 0 && count == p_.size() && count != text.size()) return false;
        for (size_t i = 0; i < count; ++i) {
            if (p_[at + i] != U'?' && p_[at + i] != text[textAt + i]) return false;
        }
        return true;
    }
    static void Set(std::vector<uint64_t>& bits, size_t i) { bits[i / 64] |= uint64_t{1} << (i % 64); }
    // A * also matches no character: from its state on to the next (one step, as no two * follow
    // each other).
    void Close(std::vector<uint64_t>& states) const {
        // One pass is enough because the state after a * is never another *. The carry covers a *
        // at bit 63 of a word.
        uint64_t carry = 0;
        for (size_t w = 0; w < words_; ++w) {
            const uint64_t skip = states[w] & star_[w];
            states[w] |= (skip << 1) | carry;
            carry = skip >> 63;
        }
    }
    const std::vector<uint64_t>& MaskOf(char32_t c) const {
        const auto it = std::lower_bound(chars_.begin(), chars_.end(), c,
                                         [](const auto& entry, char32_t x) { return entry.first < x; });
        // A character that is not in the pattern still passes the ? positions.
        return it != chars_.end() && it->first == c ? it->second : any_;
    }

    std::u32string p_;
    size_t literals_ = 0;
    size_t words_ = 0;
    std::vector<uint64_t> star_;  // the * positions
    std::vector<uint64_t> any_;   // the ? positions: they take every character
    // Sorted by character; each entry holds the positions that accept that character.
    std::vector<std::pair<char32_t, std::vector<uint64_t>>> chars_;
};

} // namespace

bool MatchTitlePattern(std::u16string_view pattern16, std::u16string_view text16) {
    // The glob is built anew on each call.
    return CGlob(Folded(pattern16)).Matches(Folded(text16));
}

bool SameProgramName(std::u16string_view a, std::u16string_view b) { return Folded(a) == Folded(b); }

std::u16string ProgramFileName(std::u16string_view path) {
    // Both separators count, so "C:\\Games\\app.exe" and "/usr/bin/app" both reduce to their last
    // component. A name without any separator is kept whole.
    const size_t cut = path.find_last_of(u"/\\");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

bool IsDesktopWindowClass(std::u16string_view windowClass) {
    static constexpr std::array<std::u16string_view, 4> kClasses = {u"Progman", u"WorkerW", u"Shell_TrayWnd",
                                                                     u"Shell_SecondaryTrayWnd"};
    // The comparison is exact and case-sensitive.
    return std::find(kClasses.begin(), kClasses.end(), windowClass) != kClasses.end();
}

// ---- the file -------------------------------------------------------------------------------

CAppProfiles CAppProfiles::Parse(std::string_view bytes) {
    // A UTF-16 file in either byte order is decoded and parsed again as UTF-8 behind a UTF-8 BOM,
    // which sets bom_. utf16_ records the original encoding.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        const bool little = bytes[0] == '\xFF';
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Starts after the two-byte BOM, taking the pairs in the byte order the BOM gave.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
            text.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        // An odd last byte is half a character: it stands for the replacement character.
        if (bytes.size() % 2 != 0) text.push_back(u'\xFFFD');
        CAppProfiles result = Parse(std::string(kBom) + Utf16ToUtf8(text));
        result.utf16_ = true;
        return result;
    }
    CAppProfiles result;
    if (bytes.substr(0, kBom.size()) == kBom) {
        result.bom_ = true;
        bytes.remove_prefix(kBom.size());
    }
    int number = 0;
    bool first = true;
    while (!bytes.empty()) {
        // A final line without '\n' takes the rest of the input. A file that ends in '\n' gets no
        // empty last line, because the loop stops once the input is empty.
        const size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const bool crlf = !raw.empty() && raw.back() == '\r';
        if (crlf) raw.remove_suffix(1);
        // The first line's ending becomes the file's ending, which later appended lines reuse.
        if (first) result.crlf_ = crlf;
        first = false;
        ++number;

        Line line;
        // A last line without an ending gets the file's.
        line.crlf = end == std::string_view::npos && !crlf ? result.crlf_ : crlf;
        line.text = std::string(raw);
        // Keeps the line with its original text and records its number and the reason. Each path
        // calls this at most once, since line is moved.
        auto bad = [&](std::string reason) {
            result.bad_.push_back(AppProfilesBadLine{number, line.text, std::move(reason)});
            result.lines_.push_back(std::move(line));
        };
        const std::string_view text = Trim(raw);
        // Blank lines and ; or # comments are kept verbatim.
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            result.lines_.push_back(std::move(line));
            continue;
        }
        // A line counts as UTF-8 only if converting it to UTF-16 and back gives the same bytes.
        if (Utf16ToUtf8(Utf8ToUtf16(text)) != text) {
            bad("not UTF-8 text");
            continue;
        }
        // The last '=' splits the line, so "title a = b = 3" has the pattern "a = b" and slot 3.
        const size_t eq = text.rfind('=');
        if (eq == std::string_view::npos) {
            bad("no \"= SLOT\"");
            continue;
        }
        if (WordIs(Trim(text.substr(0, eq)), "follow")) {
            const std::string_view value = Trim(text.substr(eq + 1));
            if (!WordIs(value, "on") && !WordIs(value, "off")) {
                bad("follow is on or off");
                continue;
            }
            // Only the first follow line counts; any later one is kept as a bad line.
            if (std::any_of(result.lines_.begin(), result.lines_.end(),
                            [](const Line& l) { return l.kind == Line::Kind::Follow; })) {
                bad("a second follow");
                continue;
            }
            line.kind = Line::Kind::Follow;
            line.slot = WordIs(value, "on") ? 1 : 0;
            result.lines_.push_back(std::move(line));
            continue;
        }
        const std::string_view slotText = Trim(text.substr(eq + 1));
        // Exactly one digit from 1 to 5, so "0", "6" and "10" are rejected.
        if (slotText.size() != 1 || slotText[0] < '1' || slotText[0] > '5') {
            bad("the slot is 1..5");
            continue;
        }
        const int slot = slotText[0] - '0';
        const std::string_view left = Trim(text.substr(0, eq));
        if (WordIs(left, "default")) {
            // A second default is marked as well, so that SetDefault(nullopt) also removes it.
            if (result.DefaultSlot()) {
                line.secondDefault = true;
                bad("a second default");
                continue;
            }
            line.kind = Line::Kind::Default;
            line.slot = slot;
            result.lines_.push_back(std::move(line));
            continue;
        }
        // The first space or tab splits the keyword from the pattern, so "program" alone leaves
        // the pattern empty.
        const size_t space = left.find_first_of(" \t");
        const std::string_view word = left.substr(0, space);
        const std::string_view pattern = space == std::string_view::npos ? std::string_view() : Trim(left.substr(space));
        AppRule rule;
        if (WordIs(word, "program")) {
            rule.kind = AppRuleKind::Program;
        } else if (WordIs(word, "title")) {
            rule.kind = AppRuleKind::Title;
        } else {
            bad("not a rule (program NAME = SLOT, title PATTERN = SLOT or default = SLOT)");
            continue;
        }
        if (pattern.empty()) {
            bad(rule.kind == AppRuleKind::Program ? "no program name" : "no title pattern");
            continue;
        }
        // The pattern is stored as written, even a full path; matching reduces it to its file
        // name.
        rule.pattern = Utf8ToUtf16(pattern);
        rule.slot = slot;
        line.kind = Line::Kind::Rule;
        line.rule = std::move(rule);
        result.lines_.push_back(std::move(line));
    }
    return result;
}

std::string CAppProfiles::Text() const {
    // Recognised lines are written in a fixed form ("Default=3" becomes "default = 3"), and every
    // line gets its ending, including a last line that had none.
    std::string out;
    if (bom_) out += kBom;
    for (const Line& line : lines_) {
        const std::string_view ending = line.crlf ? "\r\n" : "\n";
        switch (line.kind) {
        case Line::Kind::Verbatim: out += line.text; break;
        case Line::Kind::Default: out += "default = " + std::to_string(line.slot); break;
        case Line::Kind::Follow: out += line.slot != 0 ? "follow = on" : "follow = off"; break;
        case Line::Kind::Rule:
            out += line.rule.kind == AppRuleKind::Program ? "program " : "title ";
            out += Utf16ToUtf8(line.rule.pattern);
            out += " = " + std::to_string(line.rule.slot);
            break;
        }
        out += ending;
    }
    return out;
}

std::filesystem::path CAppProfiles::PathIn(const std::filesystem::path& dataDir) {
    return dataDir / std::string(kAppProfilesFileName);
}

CAppProfiles::Loaded CAppProfiles::Load(IFiles& files, const std::filesystem::path& file, CAppProfiles& out,
                                        size_t maxBytes) {
    // Reset first, so a failed read leaves empty profiles.
    out = CAppProfiles();
    Loaded loaded;
    std::string bytes;
    const Failure status = files.ReadWhole(file, maxBytes, bytes, &loaded.size);
    if (status != Failure::None) {
        loaded.error = files.LastError();
        // A port that cannot tell its words still tells the kind.
        loaded.error.kind = status;
        return loaded;
    }
    out = Parse(bytes);
    return loaded;
}

Failure CAppProfiles::Save(IFiles& files, const std::filesystem::path& file) const {
    const std::string text = Text();
    return WriteFileReplacing(files, file, text.data(), text.size());
}

std::vector<AppRule> CAppProfiles::Rules() const {
    // Rules are returned in file order, which is their priority order.
    std::vector<AppRule> rules;
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::Rule) rules.push_back(line.rule);
    }
    return rules;
}

std::optional<int> CAppProfiles::DefaultSlot() const {
    // Parse never keeps two Default lines, so the first one found is the only one.
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::Default) return line.slot;
    }
    return std::nullopt;
}

bool CAppProfiles::Following() const {
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::Follow) return line.slot != 0;
    }
    // With no follow line, following is on.
    return true;
}

void CAppProfiles::SetFollowing(bool on) {
    for (Line& line : lines_) {
        if (line.kind != Line::Kind::Follow) continue;
        line.slot = on ? 1 : 0;
        return;
    }
    // Absence already means on, so no line is added; turning it off appends a line with the file's
    // ending.
    if (on) return;  // on without the line
    Line line;
    line.crlf = crlf_;
    line.kind = Line::Kind::Follow;
    line.slot = 0;
    lines_.push_back(std::move(line));
}

std::optional<int> CAppProfiles::Match(const ForegroundWindow& window) const {
    if (const AppRule* rule = MatchingRule(window)) return rule->slot;
    return DefaultSlot();
}

// The first matching rule in file order wins, whether it is a program rule or a title rule.
const AppRule* CAppProfiles::MatchingRule(const ForegroundWindow& window) const {
    // The title is folded once for all the rules; a title longer than kTitleMatchMaxChars is
    // matched by its first kTitleMatchMaxChars characters, which bounds the work of a change.
    std::optional<std::u32string> title;
    for (const Line& line : lines_) {
        if (line.kind != Line::Kind::Rule) continue;
        const AppRule& rule = line.rule;
        if (rule.kind == AppRuleKind::Title) {
            // The title is folded only once a title rule is reached. kTitleMatchMaxChars counts
            // UTF-16 units.
            if (!title) title = Folded(window.title.substr(0, kTitleMatchMaxChars));
            if (CGlob(Folded(rule.pattern)).Matches(*title)) return &rule;
            continue;
        }
        const std::u16string name = ProgramFileName(rule.pattern);
        for (const std::u16string& program : window.programs) {
            // Every name the window reports is tried, each reduced to its file name.
            if (SameProgramName(name, ProgramFileName(program))) return &rule;
        }
    }
    return nullptr;
}

bool CAppProfiles::SameRule(const AppRule& rule, AppRuleKind kind, std::u16string_view pattern) {
    if (rule.kind != kind) return false;
    if (kind == AppRuleKind::Program) return SameProgramName(ProgramFileName(rule.pattern), ProgramFileName(pattern));
    // So "title Foo*" and "title foo*" are the same rule.
    return Folded(rule.pattern) == Folded(pattern);
}

bool CAppProfiles::Link(AppRuleKind kind, std::u16string_view pattern, int slot) {
    if (slot < 1 || slot > 5) return false;
    std::u16string stored(Trim16(pattern));
    // A path is reduced to its file name, so "/usr/bin/gimp" is stored as "gimp".
    if (kind == AppRuleKind::Program) stored = Trim16(ProgramFileName(stored));
    // The rule must read back as written: one line of valid text without control characters.
    if (stored.empty() || Utf8ToUtf16(Utf16ToUtf8(stored)) != stored ||
        std::any_of(stored.begin(), stored.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
        return false;
    for (Line& line : lines_) {
        // An existing rule keeps its position, and so its priority. A new rule goes last, where it
        // has the lowest priority.
        if (line.kind == Line::Kind::Rule && SameRule(line.rule, kind, stored)) {
            line.rule.slot = slot;
            return true;
        }
    }
    Line line;
    line.crlf = crlf_;
    line.kind = Line::Kind::Rule;
    line.rule = AppRule{kind, std::move(stored), slot};
    lines_.push_back(std::move(line));
    return true;
}

int CAppProfiles::Unlink(AppRuleKind kind, std::u16string_view pattern) {
    std::u16string wanted(Trim16(pattern));
    if (kind == AppRuleKind::Program) wanted = Trim16(ProgramFileName(wanted));
    // This may remove more than one line, since Parse keeps duplicates such as "program Gimp" and
    // "program gimp". Returns 0 when none match.
    const auto removed = std::erase_if(lines_, [&](const Line& line) {
        return line.kind == Line::Kind::Rule && SameRule(line.rule, kind, wanted);
    });
    return static_cast<int>(removed);
}

bool CAppProfiles::SetDefault(std::optional<int> slot) {
    if (slot && (*slot < 1 || *slot > 5)) return false;
    const auto it = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return l.kind == Line::Kind::Default; });
    if (!slot) {
        // Also drops the lines that Parse marked as a second default.
        std::erase_if(lines_, [](const Line& l) { return l.kind == Line::Kind::Default || l.secondDefault; });
        return true;
    }
    if (it != lines_.end()) {
        it->slot = *slot;
        return true;
    }
    Line line;
    line.crlf = crlf_;
    line.kind = Line::Kind::Default;
    line.slot = *slot;
    lines_.push_back(std::move(line));
    return true;
}

ForegroundWindow ReadForeground(const ForegroundFacts& facts, const std::function<std::u16string()>& programPath,
                                const std::function<std::u16string()>& title) {
    ForegroundWindow window;
    // No foreground window, or one of the Windows shell classes, counts as the desktop.
    if (!facts.any || IsDesktopWindowClass(facts.windowClass)) {
        window.desktop = true;
        return window;
    }
    // The program's own window is reported under kDriverExeName, which OnForeground then ignores.
    if (facts.process == facts.ownProcess) {
        window.programs.emplace_back(kDriverExeName);
        return window;
    }
    // The callbacks run only here, after the desktop and own-window cases. An empty path adds no
    // name, but the title is still read.
    if (std::u16string path = programPath(); !path.empty()) window.programs.push_back(ProgramFileName(path));
    window.title = title();
    return window;
}

// ---- the switcher ---------------------------------------------------------------------------

void CAppSwitcher::OnForeground(const ForegroundWindow& window, uint64_t nowMs) {
    // Desktop windows leave the waiting target of the last real window untouched.
    if (!Follows() || window.desktop) return;
    for (const std::u16string& program : window.programs) {
        if (SameProgramName(ProgramFileName(program), kDriverExeName)) return;
    }
    const std::optional<int> target = rules_.Match(window);
    // The debounce restarts unless the target equals the one already waiting. With window A going
    // to slot 2 at 0 ms and window B going to slot 2 at 100 ms, since_ stays at 0. A window with
    // no rule and no default clears waiting_.
    if (!(target && waiting_ && *target == *waiting_)) since_ = nowMs;
    waiting_ = target;
    waitingWindow_ = window;
}

std::optional<int> CAppSwitcher::Due(uint64_t nowMs, int activeSlot) {
    // Nothing is due while a switch is still applying, or before the debounce has elapsed.
    if (applying_ || !waiting_ || nowMs < since_ + kAppSwitchDebounceMs) return std::nullopt;
    const int target = *waiting_;
    // The target is consumed even when it is already the active slot.
    waiting_.reset();
    if (target == activeSlot) return std::nullopt;
    // applying_ holds the slot until OnApplyEnded, which blocks any further switch until then.
    applying_ = target;
    return target;
}

AppSwitchAction CAppSwitcher::Run(uint64_t nowMs, const AppSwitchHold& hold, int activeSlot) {
    AppSwitchAction action;
    const std::optional<uint64_t> due = NextDueMs();
    if (!due) return action;
    if (*due > nowMs) {
        action.kind = AppSwitchAction::WaitUntil;
        action.atMs = *due;
        return action;
    }
    // Held back by an apply, progress display or open box, the target is retried later without
    // being consumed.
    if (hold.applyRunning || hold.progressShown || hold.openBoxes > 0) {
        action.kind = AppSwitchAction::WaitUntil;
        action.atMs = nowMs + kAppSwitchRetryMs;
        return action;
    }
    const ForegroundWindow& window = waitingWindow_;
    // The label shown for the switch is the first program name, or the title when the window
    // reports no name.
    std::u16string program = window.programs.empty() ? window.title : window.programs.front();
    const std::optional<int> slot = Due(nowMs, activeSlot);
    // Due returns nothing when the target is already active, and then no action is taken.
    if (!slot) return action;
    applyingProgram_ = program;
    action.kind = AppSwitchAction::Switch;
    action.slot = *slot;
    action.program = std::move(program);
    return action;
}

AppApplyEnd CAppSwitcher::OnApplyEnded(bool ok, int activeSlot) {
    AppApplyEnd end;
    // An apply that this switcher did not start: save it on success and show a failure otherwise.
    if (!applying_) {
        end.save = ok;
        end.showFailure = !ok;
        return end;
    }
    end.tip = ok ? AppApplyEnd::Switched : AppApplyEnd::SwitchFailed;
    // Saved only when the switch really left its target slot active.
    end.save = ok && activeSlot == *applying_;
    end.slot = *applying_;
    end.program = std::move(applyingProgram_);
    applying_.reset();
    applyingProgram_.clear();
    return end;
}

std::optional<uint64_t> CAppSwitcher::NextDueMs() const {
    // Mirrors the first and last conditions of Due, so Run waits exactly until Due can give a
    // slot.
    if (applying_ || !waiting_) return std::nullopt;
    return since_ + kAppSwitchDebounceMs;
}

} // namespace n640
