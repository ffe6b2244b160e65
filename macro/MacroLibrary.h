#pragma once
// The macro library: 500 MacroRecord positions, mirrored whole in DataDir\Macro.cfg (only the
// records that are not all zero take memory), the game categories that filter it, and the rule
// that turns the macro page's edit list into a record.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProfileImage.h"
#include "config/ProfileSlot.h"
#include "macro/MacroRecord.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Notifier.h"

namespace n640 {

// ---- Game categories ----------------------------------------------------------------------

constexpr int kGameCategoryCount = 21;
constexpr int kCustomCategory = 21;  // the user's own category, shown at start

struct GameCategoryText {
    std::u16string_view englishMenu;
    std::u16string_view englishButton;
    std::u16string_view chineseMenu;
    std::u16string_view chineseButton;
};
// Category c (1..21) is row c - 1. Trailing blanks belong to the texts.
extern const std::array<GameCategoryText, kGameCategoryCount> kGameCategories;

// The menu item text and the category button text in the current interface language; "" outside 1..21.
std::u16string_view GameCategoryMenuText(int category);
std::u16string_view GameCategoryButtonText(int category);

// ---- Building a record from the edit list -------------------------------------------------

enum class MacroItemKind { Press, Release, Delay };

// One event of the macro page's list: a key code, or a pause in milliseconds (24 bits).
struct MacroItem {
    MacroItemKind kind;
    uint32_t value;
    bool operator==(const MacroItem&) const = default;
};

constexpr uint32_t kMaxMergedDelay = 327670;
constexpr uint32_t kMaxRepeatCount = 65533;

// The repeat count typed on the page: a decimal number 1..65533; larger and negative numbers give
// 65533, anything else (empty, 0, other characters) 1.
uint32_t ParseRepeatCount(std::u16string_view text);

// Merges adjacent delays in items (the page shows the merged list), then builds the candidate
// record: events in order without leading delays, at most 1000 words. Nothing for an empty list.
std::optional<MacroRecord> BuildMacro(std::vector<MacroItem>& items, std::u16string_view repeatText,
                                      std::u16string_view name, uint32_t id);

// The name field as text (stops at the first NUL or after 40 units).
std::u16string MacroName(const MacroRecord& record);

// ---- Macro names --------------------------------------------------------------------------

// A name given to a macro (the page's name editor, n640ctl's rename) has 1 to 20 UTF-16 units and
// no control characters or line breaks. The record's field holds up to 39 units before its end;
// longer names that stored files already hold are read and kept as they are.
constexpr size_t kMacroNameMaxLength = 20;
static_assert(kMacroNameMaxLength < kMacroNameChars, "a name and its end fit the record's field");

enum class MacroNameCheck { Ok, BadLength, ControlCharacter };
MacroNameCheck CheckMacroName(std::u16string_view name);

enum class MacroRename {
    Renamed,        // every stored record with the id has the name now (also when it had it already)
    InvalidName,    // CheckMacroName refused it: nothing changed
    NotFound,       // no stored record has the id: nothing changed
    NotSaved,       // renamed in memory, but Macro.cfg could not be written
};

// ---- The library --------------------------------------------------------------------------

struct MacroListEntry {
    std::u16string name;
    uint32_t id;
    bool operator==(const MacroListEntry&) const = default;
};

class CMacroLibrary {
public:
    CMacroLibrary(std::filesystem::path dataDir, IFiles& files, INotifier& notifier, TextLookup language,
                  IClock& clock);

    std::filesystem::path FilePath() const { return dataDir_ / "Macro.cfg"; }

    // Start-up: empty the library and read Macro.cfg over it (a shorter file leaves the positions
    // after its end all zero, bytes beyond the library's size are not read). False (after a
    // message when the file is missing) when it cannot be read; the library is then empty.
    bool LoadMacroLibrary();
    // Every stored macro of the category, in library order.
    std::vector<MacroListEntry> ListCategory(int category) const;
    // Stores (or, for an id already stored, replaces) a candidate and saves the file. False for a
    // malformed candidate or a full library; nothing is then changed or written.
    bool StoreMacro(const MacroRecord& candidate);
    // Clears the first record with the id and saves the file (also when there was none). False
    // when the file could not be written.
    bool DeleteMacro(uint32_t id);
    // Gives every stored record with the id the name, changing nothing else, and saves the file
    // when a name changed. Every record: the id is what profiles and the mouse know a macro by,
    // so no copy under the same id may keep the old name.
    MacroRename Rename(uint32_t id, std::u16string_view name);
    // Writes the whole library to Macro.cfg, with the fixed 100 ms waits around the write.
    bool SaveMacroLibrary();

    // Deferred saving, for a window whose thread must not wait: from now on StoreMacro and
    // DeleteMacro change the library in memory, remember that the file is behind and call
    // onChange (the window then saves once the edits have settled); an empty function returns to
    // saving at once. SaveIfChanged writes the library when the file is behind, through the same
    // replacing write but without the waits; true when the file is up to date afterwards (a
    // failed write stays pending for the next call).
    void DeferSaving(std::function<void()> onChange);
    bool SaveIfChanged();
    bool Unsaved() const { return unsaved_; }

    // A new macro's id: category in the top byte, the tick count's low 24 bits below, stepped
    // on while a record of the library (or one of the ids in pending, macros created on the page
    // but not stored yet) already has that id.
    uint32_t NewMacroId(int category, uint64_t tickMs, std::span<const uint32_t> pending = {}) const;

    // The first stored record with the id, or null.
    const MacroRecord* Find(uint32_t id) const;
    // The first record of the library with the id, a stored macro or not, or null (never null for
    // id 0 while a position is empty). A pointer stays valid until that position is cleared or
    // the library is loaded again.
    const MacroRecord* FirstWithId(uint32_t id) const;
    // The record at a position, 0 .. Size() - 1; an empty position reads as an all-zero record.
    const MacroRecord& Record(size_t index) const { return records_[index] ? *records_[index] : kEmptyRecord; }
    // Puts a record at a position as it is, without any check and without saving (a library
    // planted for a test, a file's record read back); an all-zero record empties the position.
    void Put(size_t index, const MacroRecord& record);
    static constexpr size_t Size() { return kMacroLibrarySize; }
    // How many positions hold a record in memory: the ones that are not all zero.
    size_t RecordsInMemory() const;

private:
    std::filesystem::path dataDir_;
    IFiles& files_;
    INotifier& notifier_;
    TextLookup language_;
    IClock& clock_;
    // One record per position; null for a record that is all zero, which is what most of a
    // library is. A record is made when something is stored at its position and freed when it
    // is cleared, so pointers into the library stay valid until then.
    std::array<std::unique_ptr<MacroRecord>, kMacroLibrarySize> records_;
    static const MacroRecord kEmptyRecord;
    static bool AllZero(const MacroRecord& record);
    std::function<void()> onChange_;
    bool unsaved_ = false;

    bool Changed();
    bool Write(bool paced);
    // The whole library as Macro.cfg holds it, made for one write.
    std::unique_ptr<MacroRecord[]> Image() const;
    void Clear();
    // The first position whose record has the id (an empty position has id 0), or Size().
    size_t IndexOf(uint32_t id) const;
    // The record at a position, made all zero first when the position is empty.
    MacroRecord& Hold(size_t index);
};

// True when any profile may use the macro: a macro id of any of the five slots (active or not),
// an entry of the in-memory MacroAssignments, or the macroId of an input of type 6 in the active profile.
bool IsMacroInUse(uint32_t id, const ConfigInfo& slots, const ProfileImage& active, const MacroAssignments& assignments);

} // namespace n640
