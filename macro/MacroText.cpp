/*
 * Converts between a macro's one-line text form and its items. ParseMacroText splits the text at
 * commas and reads each item as a press, release, tap or pause. It returns either all items in
 * order, or an error naming the first bad item with no items at all. Key names are looked up by
 * MacroKeyByName: first kMacroKeyTable, then a few aliases, then a "code N" form. MacroEventsText
 * goes the other way over a record's stored events, writing what ParseMacroText reads back.
 * EmptyMacro builds a zeroed record with its header set.
 */
#include "macro/MacroText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "functions/KeyNames.h"

namespace n640 {

namespace {

// Goes through unsigned char so bytes above 127 never reach std::tolower as negative values; only
// ASCII letters change.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The table's names are ASCII.
std::string Ascii(std::u16string_view text) {
    std::string out;
    // Each UTF-16 unit keeps only its low byte.
    for (char16_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// Inner runs of blanks count as one ("NUM  1" is "NUM 1").
std::string Squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Any whitespace becomes one ' ', runs collapse, and leading blanks are dropped
            // because out is still empty; a trailing blank stays, so callers trim first. "NUM \t
            // 1" becomes "NUM 1".
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A whole decimal number up to max; nothing for other text.
std::optional<uint32_t> Number(std::string_view text, uint64_t max) {
    // At most ten digits, so n stays below 10^10 and cannot overflow uint64_t. Signs, spaces and
    // empty text are refused, so "-5" gives nothing.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // Compared with max before narrowing, so a value above UINT32_MAX never wraps.
    if (n > max) return std::nullopt;
    return static_cast<uint32_t>(n);
}

struct Alias {
    std::string_view name;
    uint32_t vk;
};
// Lowercase names, because they are compared with lowered text; they are checked only after the
// table, so a table name wins.
constexpr Alias kAliases[] = {
    {"ctrl", 0xA2}, {"shift", 0xA0}, {"alt", 0xA4}, {"win", 0x5B}, {"esc", 0x1B}, {"escape", 0x1B},
};

// A key as ParseMacroText reads it back.
std::string KeyText(uint32_t code) {
    const std::string name = Ascii(MacroKeyName(code));
    // Only the low byte is written; MacroKeyByName takes "code N" back only for 1 to 255.
    return name.empty() ? "code " + std::to_string(code & 0xFF) : name;
}

} // namespace

std::optional<uint32_t> MacroKeyByName(std::string_view name) {
    // Trim, squeeze and lower, so "  Page   UP " compares as "page up" against each lowered table
    // name; the first matching row wins.
    const std::string wanted = Lower(Squeezed(Trim(name)));
    if (wanted.empty()) return std::nullopt;
    for (const MacroKeyRow& row : kMacroKeyTable) {
        if (Lower(Ascii(row.name)) == wanted) return row.vk;
    }
    for (const Alias& a : kAliases) {
        if (a.name == wanted) return a.vk;
    }
    // A key the table does not name, as `show` writes it: "code 146".
    if (wanted.rfind("code ", 0) == 0) {
        if (const auto code = Number(wanted.substr(5), 255); code && *code != 0) return *code;
    }
    return std::nullopt;
}

MacroTextParse ParseMacroText(std::string_view text) {
    MacroTextParse result;
    // Clears the items, so a refused parse never carries a partial list, and returns a copy of
    // result for the caller to return.
    const auto refuse = [&](std::string why) {
        result.items.clear();
        result.error = std::move(why);
        return result;
    };
    size_t number = 0;
    while (true) {
        // With no comma left, comma is npos and substr takes the rest as the last item.
        const size_t comma = text.find(',');
        const std::string_view raw = text.substr(0, comma);
        ++number;
        const std::string item = Squeezed(Trim(raw));
        const std::string where = "item " + std::to_string(number) + " \"" + item + "\"";
        if (item.empty()) {
            // An empty last item after a comma means "press A,". An empty single item means blank
            // text, i.e. no events. Any other empty item, as in "press A,, release A" or ",press
            // A", is reported by number.
            if (comma == std::string_view::npos && number > 1) return refuse("the text ends with a comma");
            return refuse(number == 1 && comma == std::string_view::npos ? "no events: give keys and pauses, like \"press A, 50 ms, release A\""
                                                                          : where + " is empty");
        }
        const std::string lower = Lower(item);
        // The item is squeezed, so one space separates the keyword from the key. The keyword is
        // lowered, but rest keeps the typed case for the error text; MacroKeyByName lowers it
        // itself.
        const size_t space = lower.find(' ');
        const std::string word = lower.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : item.substr(space + 1);
        if (word == "press" || word == "release" || word == "tap") {
            if (rest.empty()) return refuse(where + ": " + word + " needs a key");
            const auto key = MacroKeyByName(rest);
            if (!key) return refuse(where + ": unknown key \"" + rest + "\" (see the key names in: n640ctl macros --help)");
            // tap pushes a press then a release of the same key; press and release push one each.
            if (word != "release") result.items.push_back({MacroItemKind::Press, *key});
            if (word != "press") result.items.push_back({MacroItemKind::Release, *key});
        } else {
            // "N ms", "delay N", "delay N ms"
            std::string digits = word == "delay" ? Lower(rest) : lower;
            if (digits.size() >= 2 && digits.compare(digits.size() - 2, 2, "ms") == 0) digits.resize(digits.size() - 2);
            while (!digits.empty() && digits.back() == ' ') digits.pop_back();
            // Only a "delay" keyword or an item ending in "ms" is a pause, so "5" is "not an
            // event". A bare "delay" gets as far as Number and fails there as a bad pause.
            const bool looksLikePause = word == "delay" || (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, "ms") == 0);
            if (!looksLikePause) {
                return refuse(where + ": not an event (press KEY, release KEY, tap KEY or N ms)");
            }
            const auto ms = Number(digits, kMaxTypedDelay);
            if (!ms) {
                return refuse(where + ": a pause is a whole number of milliseconds from 0 to " +
                              std::to_string(kMaxTypedDelay));
            }
            // Checked after the number, so "abc ms" as the first item reports the number, not the
            // position.
            if (result.items.empty()) return refuse(where + ": a macro begins with a key, not a pause");
            MacroItem& last = result.items.back();
            if (last.kind == MacroItemKind::Delay) {
                // Widened to 64 bits so the sum cannot wrap. 100 + 200 merges into 300, while
                // 300000 + 30000 = 330000 exceeds kMaxMergedDelay and is refused.
                if (uint64_t{last.value} + *ms > kMaxMergedDelay) {
                    return refuse(where + ": pauses next to each other add up to at most " +
                                  std::to_string(kMaxMergedDelay) + " ms");
                }
                last.value += *ms;
            } else {
                result.items.push_back({MacroItemKind::Delay, *ms});
            }
        }
        // Checked after each item. A tap adds two events, so 500 taps make exactly
        // kMacroMaxEvents, and one more item is refused.
        if (result.items.size() > kMacroMaxEvents) {
            return refuse("more than " + std::to_string(kMacroMaxEvents) + " events: a macro holds at most " +
                          std::to_string(kMacroMaxEvents));
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return result;
}

std::string MacroEventsText(const MacroRecord& record) {
    std::string text;
    // Writes at most kMacroMaxEvents events, however large eventCount is.
    const uint32_t n = std::min(record.eventCount, kMacroMaxEvents);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t word = record.events[i];
        const uint32_t value = EventValue(word);
        if (!text.empty()) text += ", ";
        switch (EventKind(word)) {
        case kEventPress: text += "press " + KeyText(value); break;
        case kEventRelease: text += "release " + KeyText(value); break;
        case kEventDelay: text += std::to_string(value) + " ms"; break;
        // An unknown kind is written as "?", which ParseMacroText refuses as not an event.
        default: text += "?"; break;
        }
    }
    return text;
}

MacroRecord EmptyMacro(uint32_t id, std::u16string_view name) {
    MacroRecord r;
    // Zeroes every byte, padding and the whole name array included, before the header fields are
    // set.
    std::memset(&r, 0, sizeof r);
    r.size = kMacroMinStoredSize;
    r.magic = kMacroMagic;
    r.id = id;
    r.repeatCount = 1;
    // The name is cut to kMacroNameChars - 1 units, so at least the last unit stays zero as a
    // terminator.
    const size_t n = std::min(name.size(), kMacroNameChars - 1);
    std::copy_n(name.data(), n, r.name);
    return r;
}

} // namespace n640
