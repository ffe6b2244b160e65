/*
 * Implements the macro library and its helpers: localized game-category texts, parsing of the
 * typed repeat count, the conversion of the macro page's edit list into a MacroRecord, and name
 * checks. CMacroLibrary keeps one heap record per position, and only for records that are not all
 * zero, so a non-null pointer always means a non-zero record; Put, Hold, LoadMacroLibrary and
 * DeleteMacro all keep that rule. Every write sends the whole library as a flat array built by
 * Image. Edits pass through Changed, which either saves at once with paced waits or, after
 * DeferSaving, only marks the file as behind and calls the window's callback so it can save later
 * through SaveIfChanged.
 */
#include "macro/MacroLibrary.h"

#include <algorithm>
#include <cstring>

#include "i18n/UiLanguage.h"
#include "platform/Text.h"

namespace n640 {

// Rows are read as category minus one, so the row order fixes the category numbers that NewMacroId
// puts into an id's top byte and that ListCategory filters on.
const std::array<GameCategoryText, kGameCategoryCount> kGameCategories = {{
    {u"Battlefield 3 ", u"Battlefield 3", u"战地 3 ", u"战地 3"},
    {u"Star Wars: The Old Republic", u"Star Wars: The Old Republic", u"星球大战:旧共和国", u"星球大战:旧共和国"},
    {u"Counter-Strike: Global Offensive", u"Counter-Strike: Global Offensive", u"反恐精英:全球攻势", u"反恐精英:全球攻势"},
    {u"Elder Scrolls V: Skyrim", u"Elder Scrolls V: Skyrim", u"上古卷轴5：天际", u"上古卷轴5：天际"},
    {u"Team Fortress 2", u"Team Fortress 2", u"军团要塞2", u"军团要塞 2"},
    {u"Batman Arkham City", u"Batman Arkham City", u"蝙蝠侠：阿甘之城", u"蝙蝠侠：阿甘之城"},
    {u"Civilization 5 ", u"Civilization 5 ", u"文明 5 ", u"文明 5 "},
    {u"World of Tanks", u"World of Tanks", u"坦克世界", u"坦克世界"},
    {u"Borderlands 2", u"Borderlands 2", u"无主之地 2", u"无主之地 2"},
    {u"Anno 2070", u"Anno 2070", u"纪元 2070：雷诺起源", u"纪元 2070：雷诺起源"},
    {u"League of Legends", u"League of Legends", u"英雄联盟(LOL)", u"英雄联盟(LOL)"},
    {u"Football Manager 2013 (EA)", u"Football Manager 2013 (EA)", u"足球经理 2013 (EA)", u"足球经理 2013 (EA)"},
    {u"Dota 2 ", u"Dota 2 ", u"远古遗迹守卫2（Dota 2） ", u"远古遗迹守卫2（Dota 2）"},
    {u"Battlefield 4", u"Battlefield 4", u"战地 4", u"战地 4"},
    {u"World of Warplanes", u"World of Warplanes", u"战机世界", u"战机世界"},
    {u"Football Manager 2013 (SEGA)", u"Football Manager 2013 (SEGA)", u"足球经理 2013 (SEGA)", u"足球经理 2013 (SEGA)"},
    {u"Minecraft", u"Minecraft", u"我的世界", u"我的世界"},
    {u"Neverwinter", u"Neverwinter", u"无冬之夜", u"无冬之夜"},
    {u"Path of Exile", u"Path of Exile", u"流亡黯道", u"流亡黯道"},
    {u"War Thunder", u"War Thunder", u"战争雷霆", u"战争雷霆"},
    {u"Customize", u"Customize", u"玩家自定义", u"玩家自定义"},
}};

std::u16string_view GameCategoryMenuText(int category) {
    // Category 1 reads row 0 and 21 reads row 20; 0, negative values or 22 give an empty view
    // instead of an out-of-range read.
    if (category < 1 || category > kGameCategoryCount) return {};
    const GameCategoryText& t = kGameCategories[category - 1];
    return UiChinese() ? t.chineseMenu : t.englishMenu;
}

std::u16string_view GameCategoryButtonText(int category) {
    if (category < 1 || category > kGameCategoryCount) return {};
    const GameCategoryText& t = kGameCategories[category - 1];
    return UiChinese() ? t.chineseButton : t.englishButton;
}

// For example, "70000" gives 65533, "-5" gives 65533, "+12" gives 12, "12a" gives 1, and a lone
// "-" gives 1.
uint32_t ParseRepeatCount(std::u16string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return 1;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return 1;
        // Capping at 2^40 keeps value * 10 far from uint64 overflow, however many digits follow,
        // while still leaving the result above kMaxRepeatCount.
        value = std::min<uint64_t>(value * 10 + (text[i] - u'0'), uint64_t{1} << 40);
    }
    // The zero test comes before the sign test, so "-0" and "000" give 1 rather than the maximum.
    if (value == 0) return 1;
    if (negative || value > kMaxRepeatCount) return kMaxRepeatCount;
    return static_cast<uint32_t>(value);
}

// Rewrites items in place with the merged list; the record's size field counts the items from
// before the merge.
std::optional<MacroRecord> BuildMacro(std::vector<MacroItem>& items, std::u16string_view repeatText,
                                      std::u16string_view name, uint32_t id) {
    if (items.empty()) return std::nullopt;
    const size_t itemsBeforeMerge = items.size();

    // A run of delays collapses into its last member, the sum capped.
    std::vector<MacroItem> merged;
    merged.reserve(items.size());
    for (const MacroItem& item : items) {
        // The sum is taken in 64 bits, so two large delays cannot wrap before the cap; Delay 200,
        // Delay 300 becomes a single Delay 500.
        if (item.kind == MacroItemKind::Delay && !merged.empty() && merged.back().kind == MacroItemKind::Delay) {
            const uint64_t sum = uint64_t{merged.back().value} + item.value;
            merged.back().value = static_cast<uint32_t>(std::min<uint64_t>(sum, kMaxMergedDelay));
        } else {
            merged.push_back(item);
        }
    }
    // The caller's list is replaced, so the page can show the list the record was built from.
    items = merged;

    MacroRecord r;
    // Zeroing the raw bytes also clears padding, so AllZero comparisons and the bytes written to
    // the file do not depend on leftover memory.
    std::memset(&r, 0, sizeof r);
    // Three items, two of them merged delays, still give the header size plus 12 bytes.
    r.size = static_cast<uint32_t>(std::min<uint64_t>(kMacroHeaderSize + 4 * uint64_t{itemsBeforeMerge}, UINT32_MAX));
    r.magic = kMacroMagic;
    r.reserved = 0;
    bool started = false;
    for (const MacroItem& item : items) {
        if (r.eventCount == kMacroMaxEvents) break;  // nothing beyond 1000 words reaches a record
        uint32_t kind = kEventDelay;
        if (item.kind == MacroItemKind::Press) kind = kEventPress;
        if (item.kind == MacroItemKind::Release) kind = kEventRelease;
        if (kind != kEventDelay) started = true;
        // Delays before the first press or release are dropped; delays after it are kept.
        if (!started) continue;
        r.events[r.eventCount++] = MakeEvent(kind, item.value);
    }
    // A macro that is one lone press gets kMacroSinglePress, and repeatText is then ignored.
    if (r.eventCount == 1 && EventKind(r.events[0]) == kEventPress)
        r.repeatCount = kMacroSinglePress;
    else
        r.repeatCount = ParseRepeatCount(repeatText);
    r.id = id;
    // Copying at most kMacroNameChars - 1 units leaves at least one zero from the memset, so the
    // name always ends inside the field.
    const size_t n = std::min(name.size(), kMacroNameChars - 1);
    std::copy_n(name.data(), n, r.name);
    return r;
}

std::u16string MacroName(const MacroRecord& record) {
    // A field with no NUL ends at kMacroNameChars units, so a stored name that fills the field is
    // still read within bounds.
    const char16_t* end = std::find(record.name, record.name + kMacroNameChars, u'\0');
    return std::u16string(record.name, end);
}

MacroNameCheck CheckMacroName(std::u16string_view name) {
    if (name.empty() || name.size() > kMacroNameMaxLength) return MacroNameCheck::BadLength;
    // A line break or an escape sequence would break a listing of the names, one to a line.
    const bool control = std::any_of(name.begin(), name.end(), [](char16_t c) {
        // Rejects C0 controls, DEL, C1 controls and the Unicode line and paragraph separators.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    });
    return control ? MacroNameCheck::ControlCharacter : MacroNameCheck::Ok;
}

const MacroRecord CMacroLibrary::kEmptyRecord{};

bool CMacroLibrary::AllZero(const MacroRecord& record) {
    // Compares raw bytes, padding included, against a static record that is zero-initialized.
    return std::memcmp(&record, &kEmptyRecord, sizeof record) == 0;
}

CMacroLibrary::CMacroLibrary(std::filesystem::path dataDir, IFiles& files, INotifier& notifier, TextLookup language,
                             IClock& clock)
    : dataDir_(std::move(dataDir)), files_(files), notifier_(notifier), language_(std::move(language)), clock_(clock) {}

void CMacroLibrary::Clear() {
    for (std::unique_ptr<MacroRecord>& record : records_) record.reset();
}

MacroRecord& CMacroLibrary::Hold(size_t index) {
    // A new record is value-initialized to zero before the caller writes into it.
    if (!records_[index]) records_[index] = std::make_unique<MacroRecord>();  // all zero
    return *records_[index];
}

void CMacroLibrary::Put(size_t index, const MacroRecord& record) {
    if (index >= kMacroLibrarySize) return;
    // Positions out of range are ignored; storing an all-zero record frees the position rather
    // than holding a zero record.
    if (AllZero(record))
        records_[index].reset();
    else
        Hold(index) = record;
}

size_t CMacroLibrary::RecordsInMemory() const {
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [](const std::unique_ptr<MacroRecord>& r) { return r != nullptr; }));
}

size_t CMacroLibrary::IndexOf(uint32_t id) const {
    // Goes through Record, so an empty position reads as id 0; IndexOf(0) therefore finds the
    // first empty position unless an earlier record has id 0.
    for (size_t i = 0; i < kMacroLibrarySize; ++i)
        if (Record(i).id == id) return i;
    return kMacroLibrarySize;
}

bool CMacroLibrary::LoadMacroLibrary() {
    const std::filesystem::path file = FilePath();
    // Clearing first means that a failed read leaves an empty library, not the old one.
    Clear();
    // The file is read into a zeroed image of the whole library that lives only for the read;
    // a read that fails part-way thus leaves nothing behind.
    const auto image = std::make_unique<MacroRecord[]>(kMacroLibrarySize);
    size_t got = 0;
    const Failure status = files_.Read(file, image.get(), kMacroLibrarySize * sizeof(MacroRecord), &got);
    if (status == Failure::None) {
        for (size_t i = 0; i < kMacroLibrarySize; ++i)
            if (!AllZero(image[i])) records_[i] = std::make_unique<MacroRecord>(image[i]);
        return true;
    }
    if (status == Failure::NotFound)
        notifier_.ShowInfo(FormatMessageText(language_ ? language_("str_msg2") : std::u16string(), PathText(file)));
    return false;
}

std::vector<MacroListEntry> CMacroLibrary::ListCategory(int category) const {
    std::vector<MacroListEntry> list;
    for (const std::unique_ptr<MacroRecord>& record : records_) {
        if (!record) continue;
        const MacroRecord& r = *record;
        if (IsStoredMacro(r) && MacroCategory(r.id) == static_cast<uint32_t>(category))
            list.push_back({MacroName(r), r.id});
    }
    return list;
}

bool CMacroLibrary::StoreMacro(const MacroRecord& candidate) {
    if (candidate.size < kMacroMinStoredSize || (candidate.magic >> 16) != kMacroMagicHigh) return false;
    // An id already in the library is replaced at its position; otherwise the loop takes the first
    // position IsFreeRecord accepts, and its condition stops at the first match.
    size_t index = IndexOf(candidate.id);
    for (size_t i = 0; i < kMacroLibrarySize && index == kMacroLibrarySize; ++i)
        if (IsFreeRecord(Record(i))) index = i;
    if (index == kMacroLibrarySize) return false;

    const MacroRecord source = candidate;  // the candidate may be the target itself (a rename)
    MacroRecord* target = &Hold(index);
    const uint32_t count = std::min(source.eventCount, kMacroMaxEvents);
    std::copy_n(source.events, count, target->events);
    // Zeroing the events past the count stops events of a longer record that is being replaced
    // from surviving in the file.
    std::fill(target->events + count, target->events + kMacroMaxEvents, 0u);
    target->id = source.id;
    target->eventCount = count;
    target->repeatCount = source.repeatCount;
    target->reserved = source.reserved;
    std::copy_n(source.name, kMacroNameChars, target->name);
    target->size = source.size;
    target->magic = source.magic;
    Changed();
    return true;
}

bool CMacroLibrary::DeleteMacro(uint32_t id) {
    // The record becomes all zero: it no longer takes memory.
    const size_t index = IndexOf(id);
    if (index < kMacroLibrarySize) records_[index].reset();
    // Saves (or defers) even when the id was not found, so the result reports only whether the
    // file could be written.
    return Changed();
}

MacroRename CMacroLibrary::Rename(uint32_t id, std::u16string_view name) {
    if (CheckMacroName(name) != MacroNameCheck::Ok) return MacroRename::InvalidName;
    bool found = false;
    bool changed = false;
    for (const std::unique_ptr<MacroRecord>& record : records_) {
        if (!record) continue;
        MacroRecord& r = *record;
        if (!IsStoredMacro(r) || r.id != id) continue;
        found = true;
        if (MacroName(r) == name) continue;
        // The name is zero-filled first; CheckMacroName limits it to kMacroNameMaxLength units, so
        // a terminating zero always remains.
        std::fill(std::begin(r.name), std::end(r.name), u'\0');
        std::copy(name.begin(), name.end(), r.name);
        changed = true;
    }
    if (!found) return MacroRename::NotFound;
    // When every match already had the name, nothing is written and the result is Renamed.
    if (changed && !Changed()) return MacroRename::NotSaved;
    return MacroRename::Renamed;
}

bool CMacroLibrary::Changed() {
    // Without a callback, every change is saved at once with the paced write, and that write's
    // result is returned.
    if (!onChange_) return SaveMacroLibrary();
    unsaved_ = true;
    onChange_();
    return true;
}

void CMacroLibrary::DeferSaving(std::function<void()> onChange) { onChange_ = std::move(onChange); }

bool CMacroLibrary::SaveIfChanged() {
    // A failed Write leaves unsaved_ set, so the next call tries again.
    if (!unsaved_) return true;
    return Write(false);
}

bool CMacroLibrary::SaveMacroLibrary() { return Write(true); }

std::unique_ptr<MacroRecord[]> CMacroLibrary::Image() const {
    // Because zero positions are never held, the image matches the bytes as loaded except for the
    // changes made since.
    auto image = std::make_unique<MacroRecord[]>(kMacroLibrarySize);  // all zero
    for (size_t i = 0; i < kMacroLibrarySize; ++i)
        if (records_[i]) image[i] = *records_[i];
    return image;
}

bool CMacroLibrary::Write(bool paced) {
    const std::filesystem::path file = FilePath();
    const size_t bytes = kMacroLibrarySize * sizeof(MacroRecord);
    // A failed open other than NotFound returns false and leaves unsaved_ unchanged.
    const Failure open = files_.OpenExisting(file);
    if (open == Failure::None) {
        const auto image = Image();
        if (paced) clock_.Sleep(100);
        const Failure written = WriteFileReplacing(files_, file, image.get(), bytes);
        if (paced) clock_.Sleep(100);
        if (written == Failure::None) unsaved_ = false;
        return written == Failure::None;
    }
    if (open != Failure::NotFound) return false;
    // A missing file is reported, then created holding the current library rather than an empty
    // one.
    notifier_.ShowSystemInfo(FormatMessageText(language_ ? language_("str_msg2") : std::u16string(), PathText(file)));
    // The new file holds the current library.
    const Failure created = WriteFileReplacing(files_, file, Image().get(), bytes);
    if (created == Failure::AccessDenied) notifier_.ShowSystemInfo(language_ ? language_("str_msg4") : std::u16string());
    if (created == Failure::None) unsaved_ = false;
    return created == Failure::None;
}

uint32_t CMacroLibrary::NewMacroId(int category, uint64_t tickMs, std::span<const uint32_t> pending) const {
    // Category 21 puts 0x15 in the top byte; the low part comes from the tick count masked by
    // kEventValueMask.
    const uint32_t top = static_cast<uint32_t>(category) << 24;
    uint32_t low = static_cast<uint32_t>(tickMs) & kEventValueMask;
    auto taken = [&](uint32_t id) {
        return std::find(pending.begin(), pending.end(), id) != pending.end() || IndexOf(id) < kMacroLibrarySize;
    };
    // At most 500 + pending ids can be taken, so a free one is always found.
    while (taken(top | low)) low = (low + 1) & kEventValueMask;
    return top | low;
}

const MacroRecord* CMacroLibrary::Find(uint32_t id) const {
    for (const std::unique_ptr<MacroRecord>& record : records_)
        if (record && record->id == id && IsStoredMacro(*record)) return record.get();
    return nullptr;
}

const MacroRecord* CMacroLibrary::FirstWithId(uint32_t id) const {
    const size_t index = IndexOf(id);
    return index < kMacroLibrarySize ? &Record(index) : nullptr;
}

bool IsMacroInUse(uint32_t id, const ConfigInfo& slots, const ProfileImage& active, const MacroAssignments& assignments) {
    // The slots of the profile configuration are checked first, then the in-memory assignments,
    // then the inputs of the active profile; the first match returns true.
    for (const ProfileSlot& slot : slots.slots)
        for (uint32_t assigned : slot.macroIds)
            if (assigned == id) return true;
    for (uint32_t assigned : assignments)
        if (assigned == id) return true;
    for (const ButtonRecord& b : active.buttons)
        if (b.type == 6 && b.macroId == id) return true;
    return false;
}

} // namespace n640
