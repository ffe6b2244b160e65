/*
 * Builds the menu of one profile button from the current rules and turns a chosen item into an
 * edit of those rules; it also fills in the tray tooltip and fits menu texts to their record size.
 * The constructor lists the link item, this slot's program rules and the default item, and stores
 * each item's id. Choose later finds the item by that id. Cuts count UTF-16 units and never end
 * between the two units of a surrogate pair.
 */
#include "app/ProfileMenuModel.h"

namespace n640 {

namespace {

constexpr std::u16string_view kTick = u"\u2713 ";
constexpr std::u16string_view kNoTick = u"    ";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The first units of text, one less when that would split a surrogate pair.
std::u16string_view Head(std::u16string_view text, size_t units) {
    if (text.size() <= units) return text;
    // Head(u"ab" + emoji + u"cd", 3) finds the high surrogate at index 2 and returns "ab".
    if (units > 0 && IsHighSurrogate(text[units - 1])) --units;
    return text.substr(0, units);
}

} // namespace

std::string_view ProfileNameKey(int slot) {
    static constexpr std::string_view keys[] = {"str_profile1", "str_profile2", "str_profile3", "str_profile4",
                                                "str_profile5"};
    // Any slot outside 1..5 falls back to the first key.
    return slot >= 1 && slot <= 5 ? keys[slot - 1] : keys[0];
}

std::u16string FormatSwitchTip(std::u16string_view format, std::u16string_view profile, std::u16string_view program) {
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' that is not followed by 1 or 2 is copied as it is, so "100%" keeps its sign.
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'1' || format[i + 1] == u'2')) {
            out += format[i + 1] == u'1' ? profile : program;
            ++i;
            continue;
        }
        out += format[i];
    }
    // The cut comes after substitution. With 14 units of "Profile 2 for " and 112 'x', the emoji's
    // high surrogate sits at index 126, so the tip ends at 126 units.
    return std::u16string(Head(out, kTrayTipUnits));
}

std::u16string FitMenuText(std::u16string_view text, size_t units) {
    if (text.size() <= units) return std::u16string(text);
    // One unit is kept back for the ellipsis. For "abc" + emoji + "d" with 5 units, Head(…, 4)
    // steps back to "abc" and the result is "abc…".
    std::u16string out(Head(text, units - 1));
    out += u'\u2026';
    return out;
}

CProfileMenuModel::CProfileMenuModel(const CAppProfiles& rules, int slot, const TextLookup& text) : slot_(slot) {
    // The tick or its blank prefix is part of the fitted text. Program items keep their whole name
    // in program, so unlinking works even when the shown text is cut.
    auto add = [&](uint32_t id, std::u16string_view label, bool ticked, std::u16string program = {}) {
        std::u16string shown(ticked ? kTick : kNoTick);
        shown += label;
        items_.push_back(Item{id, FitMenuText(shown), ticked, std::move(program)});
    };
    add(kLinkId, text(kUseForProgramKey), false);
    uint32_t id = kFirstProgramId;
    // Only Program rules of this slot are listed, in rule order, with ids 100, 101 and on.
    for (const AppRule& rule : rules.Rules()) {
        if (rule.kind != AppRuleKind::Program || rule.slot != slot) continue;
        add(id++, rule.pattern, true, rule.pattern);
    }
    add(kDefaultId, text(kUseAsDefaultKey), rules.DefaultSlot() == slot);
}

CProfileMenuModel::Outcome CProfileMenuModel::Choose(uint32_t id, CAppProfiles& rules) const {
    for (const Item& item : items_) {
        // An id this menu never listed returns None. With one program on slot 3, id 101 is such an
        // id.
        if (item.id != id) continue;
        if (id == kLinkId) return Outcome::AskProgram;
        if (id == kDefaultId) {
            // Unticking removes this slot's default only (another may have become it since).
            if (!item.ticked) {
                rules.SetDefault(slot_);
            } else if (rules.DefaultSlot() == slot_) {
                rules.SetDefault(std::nullopt);
            }
            return Outcome::Changed;
        }
        // The name is taken from this menu, and the rules given here may have been read again
        // since the menu was built.
        rules.Unlink(AppRuleKind::Program, item.program);
        return Outcome::Changed;
    }
    return Outcome::None;
}

bool CProfileMenuModel::LinkProgram(CAppProfiles& rules, std::u16string_view path) const {
    return rules.Link(AppRuleKind::Program, ProgramFileName(path), slot_);
}

} // namespace n640
