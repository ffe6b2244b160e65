#pragma once
// The popup menu of a profile button (right-click) and the other texts of switching the profile by
// the program in front: which items the menu shows, which carry a tick, and what choosing each
// does to the rules of AppProfiles.ini. The view only draws the items and saves the rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/AppProfiles.h"
#include "platform/Notifier.h"

namespace n640 {

// Language keys.
inline constexpr std::string_view kFollowProgramKey = "str_app_follow";      // the tray menu's item
inline constexpr std::string_view kUseForProgramKey = "str_app_link";        // "Use for a program…"
inline constexpr std::string_view kUseAsDefaultKey = "str_app_default";      // "Use when no rule matches"
inline constexpr std::string_view kProgramsFilterKey = "str_app_programs";   // the file dialog's filter name
inline constexpr std::string_view kSwitchedTipKey = "str_app_switched";      // "%1 for %2"
inline constexpr std::string_view kSwitchFailedTipKey = "str_app_switch_fail";  // "%1 could not be applied for %2"
inline constexpr std::string_view kRulesSaveFailedKey = "str_app_save_fail";  // "%s could not be saved."

// "str_profile1".."str_profile5" for slot 1..5.
std::string_view ProfileNameKey(int slot);

// The tray icon's tooltip after a switch: %1 the profile, %2 the program, cut to what the tray
// takes (127 units) without splitting a character.
inline constexpr size_t kTrayTipUnits = 127;
std::u16string FormatSwitchTip(std::u16string_view format, std::u16string_view profile, std::u16string_view program);

// Texts of the skinned menu are records of a fixed size: longer ones end in "…", whole characters.
inline constexpr size_t kProfileMenuTextUnits = 39;
std::u16string FitMenuText(std::u16string_view text, size_t units = kProfileMenuTextUnits);

class CProfileMenuModel {
public:
    static constexpr uint32_t kLinkId = 1;
    static constexpr uint32_t kDefaultId = 2;
    static constexpr uint32_t kFirstProgramId = 100;

    struct Item {
        uint32_t id = 0;
        std::u16string text;  // as shown: a tick before the ticked items, cut to the record
        bool ticked = false;
        std::u16string program;  // a linked program's name
    };

    // The menu of profile button slot (1..5) over the rules as they are now.
    CProfileMenuModel(const CAppProfiles& rules, int slot, const TextLookup& text);
    const std::vector<Item>& Items() const { return items_; }

    enum class Outcome {
        None,        // not an item of this menu
        AskProgram,  // "Use for a program…": the file dialog asks which; then LinkProgram
        Changed,     // the rules changed: save them
    };
    // What choosing the item id does to rules (read again from the file just before): a linked
    // program is unlinked; the default item ticks or unticks this slot as the default.
    Outcome Choose(uint32_t id, CAppProfiles& rules) const;
    // The program chosen in the file dialog (a path) is linked to this slot.
    bool LinkProgram(CAppProfiles& rules, std::u16string_view path) const;

private:
    int slot_;
    std::vector<Item> items_;
};

} // namespace n640
