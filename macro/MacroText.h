#pragma once
// A macro's events as one line of text, for typing at a command line:
//   "press L_Ctrl, tap C, 30 ms, release L_Ctrl"
// Items are separated by commas: "press KEY", "release KEY", "tap KEY" (a press and a release),
// and a pause "N ms" (also "delay N" or "delay N ms"). KEY is a name of the macro key table
// (MacroKeyName), in any case; Ctrl, Shift, Alt and Win stand for the left-hand keys.
// The rules are the macro page's: a macro begins with a key, a pause is at most 16 777 215 ms,
// two pauses next to each other are merged up to 327 670 ms, a record holds at most 1000 events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroLibrary.h"
#include "macro/MacroRecord.h"

namespace n640 {

constexpr uint32_t kMaxTypedDelay = 16777215;  // a pause typed on the page (24 bits)

struct MacroTextParse {
    std::vector<MacroItem> items;  // in order, when error is empty
    std::string error;             // why the text was refused, naming the item
};

MacroTextParse ParseMacroText(std::string_view text);

// The events of a record in the same form, so that what `show` prints can be typed back.
std::string MacroEventsText(const MacroRecord& record);

// The macro key code of a name (any case, the aliases above); nothing for an unknown name.
std::optional<uint32_t> MacroKeyByName(std::string_view name);

// A new macro as the page creates one before its first events: the name, the id, repeat 1 and no
// events, marked as stored so that the library keeps it.
MacroRecord EmptyMacro(uint32_t id, std::u16string_view name);

} // namespace n640
