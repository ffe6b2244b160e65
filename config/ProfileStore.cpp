/*
 * Keeps one ProfileImage in memory for whichever of the five slots is active, along with the slot
 * table read from ConfigInfo.cfg and the active slot's macro ids in assignments_. LoadSlots picks
 * the first active slot whose profile loads and falls back to slot 0. LoadProfile,
 * WriteDefaultProfile, SelectProfile, ImportProfile and RestoreDefaults all replace profile_.
 * SaveActiveProfile and TakeSave copy assignments_ back into the active slot before it is written.
 * Failed writes are recorded in failedFile_ and failedStatus_, and the user hears of them through
 * the notifier.
 */
#include "config/ProfileStore.h"

#include <cstring>
#include <memory>

#include "config/FunctionType.h"
#include "config/SoftwareAction.h"
#include "i18n/UiLanguage.h"
#include "platform/Text.h"

namespace n640 {

// Starting from ZeroProfileImage leaves every field not set below at zero. A label comes out empty
// for a default type that has no name row.
void BuildDefaultProfile(ProfileImage* image) {
    if (!image) return;
    *image = ZeroProfileImage();
    image->magic = kProfileMagic;
    for (int i = 0; i < kInputCount; ++i) {
        ButtonRecord& b = image->buttons[i];
        b.type = kDefaultTypes[i];
        b.macroId = 0;
        SetLabel(b, FunctionName(kDefaultTypes[i]));
    }
    ProfileSettingsTail& s = image->settings;
    // Every one of these values is in kDpiTable, so each has a code the mouse takes.
    const int32_t dpi[kDpiLevelCount] = {750, 1250, 1500, 2000, 2500, 3500, 4000};
    std::memcpy(s.dpiLevels, dpi, sizeof dpi);
    s.sheightValue = 15;
    s.reportInterval = 1;
    s.lightMode = 5;
    s.ownColours = 0;
    for (int i = 0; i < 4; ++i) {
        s.colours[i] = 0x000000FF;
        s.colourFromSliders[i] = 1;
    }
    s.enhancePrecision = 0;
    s.pointerSpeed = 10;
    s.brightness = 5;
    s.breathSpeed = 3;
    // The stored speed is twice the slider position: 4 reads back through CyclePositionOfSpeed as
    // position 2, inside kCycleSpeedRange 1..3.
    s.cycleSpeed = 4;
    s.wheelLines = 3;
}

CProfileStore::CProfileStore(std::filesystem::path dataDir, IFiles& files, INotifier& notifier, TextLookup language)
    : dataDir_(std::move(dataDir)), files_(files), notifier_(notifier), language_(std::move(language)) {
    std::memset(&slots_, 0, sizeof slots_);
    profile_ = ZeroProfileImage();
}

std::filesystem::path CProfileStore::ConfigInfoPath() const { return ConfigInfoPathIn(dataDir_); }

std::filesystem::path CProfileStore::ProfilePath(int slot) const { return ProfilePathIn(dataDir_, slot); }

std::filesystem::path CProfileStore::ConfigInfoPathIn(const std::filesystem::path& dataDir) {
    return dataDir / "Profile" / "ConfigInfo.cfg";
}

std::filesystem::path CProfileStore::ProfilePathIn(const std::filesystem::path& dataDir, int slot) {
    // Slots are zero-based and file names one-based: slot 0 gives Profile/Profile1.cfg and slot 4
    // gives Profile5.cfg.
    return dataDir / "Profile" / ("Profile" + std::to_string(slot + 1) + ".cfg");
}

Failure CProfileStore::ReadSlotTable(IFiles& files, const std::filesystem::path& file, ConfigInfo& table) {
    // Zero-filling first means a short file leaves the rest of the table zero. The byte count is
    // not checked.
    std::memset(&table, 0, sizeof table);
    size_t got = 0;
    return files.Read(file, &table, sizeof table, &got);
}

MacroAssignments CProfileStore::OwnAssignments(const ProfileImage& image) {
    MacroAssignments assignments{};
    for (int i = 0; i < kInputCount; ++i) {
        // Inputs of any other type keep macro id 0.
        if (image.buttons[i].type == kTypeMacro) assignments[static_cast<size_t>(i)] = image.buttons[i].macroId;
    }
    return assignments;
}

std::filesystem::path CProfileStore::LanguagePath() const { return dataDir_ / "Language.cfg"; }

std::u16string CProfileStore::Text(std::string_view key) const { return language_ ? language_(key) : std::u16string(); }

bool CProfileStore::IsSlotSelected(int slot) const {
    // The range check comes before the index, so any slot outside 0..kSlotCount-1 reads as not
    // selected.
    return slot >= 0 && slot < kSlotCount && IsSelectedSlot(slots_.slots[slot]);
}

void CProfileStore::LoadSlots() {
    const std::filesystem::path infoPath = ConfigInfoPath();
    ConfigInfo table;
    const Failure status = ReadSlotTable(files_, infoPath, table);
    // On a failure other than NotFound, no message is shown and slots_ keeps its previous content
    // (zeros after construction).
    if (status == Failure::None) {
        slots_ = table;
    } else if (status == Failure::NotFound) {
        notifier_.ShowInfo(FormatMessageText(text::kFailedToOpen, PathText(infoPath)));
    }

    // The stored paths never take effect: every slot points into this DataDir. The field keeps the
    // (possibly cut) text for the file; the files themselves are always reached by ProfilePath.
    for (int i = 0; i < kSlotCount; ++i) WriteField(slots_.slots[i].path, PathText(ProfilePath(i)));

    // Active slots are tried in order. Each one whose profile fails to load is marked inactive and
    // has the defaults written over its file, and the search goes on.
    int chosen = -1;
    for (int i = 0; i < kSlotCount && chosen < 0; ++i) {
        ProfileSlot& slot = slots_.slots[i];
        if (slot.magic != kSlotMagic || slot.active == 0) continue;
        if (LoadProfile(ProfilePath(i), true) == kProfileLoaded) {
            chosen = i;
        } else {
            slot.active = 0;
            WriteDefaultProfile(ProfilePath(i));
        }
    }
    // When no slot loads, slot 0 is used anyway. It is loaded without a missing-file message, or
    // given defaults, and marked active.
    if (chosen < 0) {
        if (LoadProfile(ProfilePath(0), false) != kProfileLoaded) WriteDefaultProfile(ProfilePath(0));
        slots_.slots[0].active = 1;
        chosen = 0;
    }
    // When no default could be written either, run with the defaults in memory rather than with an
    // image that has no valid content (an apply of it would disable every input).
    if (profile_.magic != kProfileMagic) BuildDefaultProfile(&profile_);
    activeSlot_ = chosen;
    std::memcpy(assignments_.data(), slots_.slots[chosen].macroIds, sizeof slots_.slots[chosen].macroIds);
}

Failure ReadProfileImage(IFiles& files, const std::filesystem::path& file, ProfileImage& image) {
    image = ZeroProfileImage();
    size_t got = 0;
    return files.Read(file, &image, sizeof image, &got);
}

int CProfileStore::LoadProfile(const std::filesystem::path& file, bool reportMissing) {
    // A successful read replaces profile_ even when the magic is wrong, so after kProfileInvalid
    // the active image holds the rejected bytes. SelectProfile undoes this, and in LoadSlots the
    // written defaults overwrite it.
    auto image = std::make_unique<ProfileImage>();
    const Failure status = ReadProfileImage(files_, file, *image);
    if (status == Failure::None) {
        profile_ = *image;
        if (profile_.magic == kProfileMagic) return kProfileLoaded;
        notifier_.ShowSystemInfo(FormatMessageText(text::kInvalidProfile, PathText(file)));
        return kProfileInvalid;
    }
    // A missing file gets defaults written, and on success those become profile_. The result is
    // still kProfileNotOpened, so callers learn of the write through defaultWritten_.
    if (reportMissing && status == Failure::NotFound) {
        notifier_.ShowInfo(FormatMessageText(text::kFailedToOpen, PathText(file)));
        WriteDefaultProfile(file);
    } else if (reportMissing && status == Failure::Other) {
        // There but unreadable (a pipe or a device in the file's place, a read error): no profile.
        notifier_.ShowSystemInfo(FormatMessageText(text::kInvalidProfile, PathText(file)));
    }
    return kProfileNotOpened;
}

bool CProfileStore::WriteDefaultProfile(const std::filesystem::path& file) {
    // Reset first so that a read-only store or a failed write leaves the flag false for
    // SelectProfile.
    defaultWritten_ = false;
    if (readOnly_) return false;
    BeforeWrite();
    // The Profile directory is created so that the first write into a fresh data directory can
    // succeed.
    files_.CreateDirectories(dataDir_ / "Profile");
    auto image = std::make_unique<ProfileImage>();
    BuildDefaultProfile(image.get());
    const Failure status = WriteFileReplacing(files_, file, image.get(), sizeof(ProfileImage));
    if (status == Failure::None) {
        profile_ = *image;
        defaultWritten_ = true;
        return true;
    }
    failedFile_ = file;
    failedStatus_ = status;
    // Only AccessDenied is shown here. Other failures are just recorded.
    if (status == Failure::AccessDenied) notifier_.ShowInfo(Text("str_msg4"));
    return false;
}

bool CProfileStore::SelectProfile(int slot) {
    if (slot < 0 || slot >= kSlotCount) return false;
    const int previousSlot = activeSlot_;
    // The current image and slot are kept so that a failed load can be rolled back.
    auto previous = std::make_unique<ProfileImage>(profile_);
    activeSlot_ = slot;
    // Without this reset, a true left by an earlier write would make a rejected file look like
    // freshly written defaults.
    defaultWritten_ = false;
    const int result = LoadProfile(ProfilePath(slot), true);
    if (result != kProfileLoaded) {
        // A missing file was replaced by the defaults, which are now the chosen slot's profile.
        // Otherwise nothing changes: a rejected file is not kept in memory (applying it would send
        // its bytes to the mouse and save them over the chosen profile).
        if (!(result == kProfileNotOpened && defaultWritten_)) {
            profile_ = *previous;
            activeSlot_ = previousSlot;
        }
        return false;
    }
    std::memcpy(assignments_.data(), slots_.slots[slot].macroIds, sizeof slots_.slots[slot].macroIds);
    // Exactly one slot stays active: the chosen one.
    for (ProfileSlot& s : slots_.slots) s.active = 0;
    slots_.slots[slot].active = 1;
    return true;
}

void CProfileStore::ShowSaveFailure(Failure status, const std::filesystem::path& file) {
    // A success does not clear the record, so FailedFile keeps the last failure. Only NotFound and
    // AccessDenied produce a message.
    if (status != Failure::None) {
        failedFile_ = file;
        failedStatus_ = status;
    }
    if (status == Failure::NotFound)
        notifier_.ShowSystemInfo(FormatMessageText(Text("str_msg2"), PathText(file)));
    else if (status == Failure::AccessDenied)
        notifier_.ShowSystemInfo(Text("str_msg5"));
}

bool CProfileStore::SaveActiveProfile() {
    BeforeWrite();
    // activeSlot_ is used unchecked. It is set only by LoadSlots and by SelectProfile after its
    // range check.
    ProfileSlot& slot = slots_.slots[activeSlot_];
    std::memcpy(slot.macroIds, assignments_.data(), sizeof slot.macroIds);
    const std::filesystem::path file = ProfilePath(activeSlot_);
    const Failure status = WriteFileReplacing(files_, file, &profile_, sizeof profile_);
    ShowSaveFailure(status, file);
    // The slot table is written also after a failed profile write (the selection and the macro
    // assignments are its own), but its failure is a failure of the save too.
    const Failure table = WriteFileReplacing(files_, ConfigInfoPath(), &slots_, sizeof slots_);
    // The table's failure is shown only when the profile was written, so a save shows at most one
    // message.
    if (status == Failure::None) ShowSaveFailure(table, ConfigInfoPath());
    return status == Failure::None && table == Failure::None;
}

ProfileSave CProfileStore::TakeSave() {
    // Nothing is written here, so BeforeWrite is not called. The copies let WriteSave run without
    // touching the store.
    ProfileSlot& slot = slots_.slots[activeSlot_];
    std::memcpy(slot.macroIds, assignments_.data(), sizeof slot.macroIds);
    return {ProfilePath(activeSlot_), std::make_unique<ProfileImage>(profile_), ConfigInfoPath(),
            std::make_unique<ConfigInfo>(slots_)};
}

std::optional<ProfileSaveFailure> CProfileStore::WriteSave(IFiles& files, const ProfileSave& save) {
    // Both files are written before either status is looked at. A profile failure is reported
    // ahead of a table failure.
    const Failure status = WriteFileReplacing(files, save.profileFile, save.profile.get(), sizeof(ProfileImage));
    const Failure table = WriteFileReplacing(files, save.tableFile, save.table.get(), sizeof(ConfigInfo));
    if (status != Failure::None) return ProfileSaveFailure{status, save.profileFile};
    if (table != Failure::None) return ProfileSaveFailure{table, save.tableFile};
    return std::nullopt;
}

void CProfileStore::RestoreDefaults() {
    BuildDefaultProfile(&profile_);
    // The slot table and the files stay unchanged until the next save.
    assignments_.fill(0);
}

bool CProfileStore::ImportProfile(const std::filesystem::path& file) {
    // Zero-filled first, so a short file reads as zero-filled. Only the magic decides validity.
    auto image = std::make_unique<ProfileImage>(ZeroProfileImage());
    size_t got = 0;
    const Failure status = files_.Read(file, image.get(), sizeof(ProfileImage), &got);
    if (status == Failure::None && image->magic == kProfileMagic) {
        // A press would run whatever the file names: the user sees it and decides first.
        const std::vector<OpeningInput> opening = OpeningInputs(*image);
        // Any answer other than kInfoOk rejects the file and leaves profile_ unchanged. On import,
        // assignments_ are never touched.
        if (!opening.empty() &&
            notifier_.ShowInfo(ImportOpensQuestion(PathText(file), opening, UiChinese()), InfoButtons::OkCancel, false) !=
                kInfoOk)
            return false;
        profile_ = *image;
        notifier_.ShowSystemInfo(FormatMessageText(text::kImportSuccess, PathText(file)));
        return true;
    }
    notifier_.ShowSystemInfo(FormatMessageText(text::kInvalidProfile, PathText(file)));
    return false;
}

bool CProfileStore::ExportProfile(const std::filesystem::path& file) {
    BeforeWrite();
    const Failure status = WriteFileReplacing(files_, file, &profile_, sizeof profile_);
    notifier_.ShowSystemInfo(
        FormatMessageText(status == Failure::None ? text::kExportSuccess : text::kExportFailed, PathText(file)));
    return status == Failure::None;
}

int32_t CProfileStore::ReadLanguageIndex() {
    // The value starts at 1, which is what is returned if the read leaves it untouched. The read's
    // result is not checked beyond NotFound.
    int32_t index = 1;
    size_t got = 0;
    const std::filesystem::path file = LanguagePath();
    const Failure status = files_.Read(file, &index, sizeof index, &got);
    if (status == Failure::NotFound) notifier_.ShowInfo(FormatMessageText(text::kFailedToOpen, PathText(file)));
    return index;
}

bool CProfileStore::WriteLanguageIndex(int32_t index) {
    BeforeWrite();
    const std::filesystem::path file = LanguagePath();
    // The index is written as its four raw bytes, the same layout ReadLanguageIndex reads back.
    const Failure status = WriteFileReplacing(files_, file, &index, sizeof index);
    ShowSaveFailure(status, file);
    return status == Failure::None;
}

} // namespace n640
