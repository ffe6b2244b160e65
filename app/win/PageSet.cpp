/*
 * Makes, shows, refreshes, saves and destroys the five pages by their page numbers 1..5, asking
 * CPagesMade which pages exist. Create must run first: it records the parent and the services that
 * Make, StoreMacros and SaveKept later use through the pointer. Every walk over the pages maps
 * index i of All() to page number i + 1 and skips pages not made, so a page never made is never
 * shown, refreshed or destroyed.
 */
#include "app/win/PageSet.h"

#include <string>

#include "app/win/Services.h"
#include "app/win/StartupTrace.h"
#include "config/ProfileStore.h"
#include "macro/MacroLibrary.h"
#include "platform/Text.h"

namespace n640::win {

void CPageSet::Create(HWND parent, CServices& services) {
    parent_ = parent;
    services_ = &services;
    // Makes only the pages CPagesMade already counts as made; the rest wait for Switch.
    for (int page = 1; page <= kTabCount; ++page)
        if (made_.Made(page)) Make(page);
}

void CPageSet::Make(int page) {
    CServices& services = *services_;
    const HWND parent = parent_;
    CProfileStore* store = &services.Store();
    const std::filesystem::path& installDir = services.InstallDir();
    // Cases 1, 4 and 5 are the main settings, statistics and support pages by number; any other
    // number makes nothing.
    switch (page) {
    case 1:
        mainSet_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir,
                             .profile = &store->Profile(), .assignments = &store->Assignments(),
                             .macros = &services.Macros(), .notifier = &services.Notifier(), .hintTarget = parent});
        StartupMark("page: main settings");
        return;
    case kLightingPage:
        lighting_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .store = store});
        StartupMark("page: lighting");
        return;
    case kMacroPage:
        // The in-use check keeps the store pointer and reads the slots, the profile and the
        // assignments on each call, so it sees later edits.
        macro_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .library = &services.Macros(),
                           .notifier = &services.Notifier(), .clock = &services.Clock(), .poster = &services.Poster(),
                           .isMacroInUse = [store](uint32_t id) {
                               return IsMacroInUse(id, store->Slots(), store->Profile(), store->Assignments());
                           }});
        // The list the page opens with.
        macro_.FillList(kStartMacroCategory);
        StartupMark("page: macros");
        return;
    case 4:
        stats_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .dataDir = services.DataDir(),
                           .hintTarget = parent, .files = &services.Files(), .notifier = &services.Notifier(),
                           .distance = &services.Distance(), .lookup = services.Lookup()});
        StartupMark("page: statistics");
        return;
    case 5:
        // The firmware version, when the mouse answered before, came to the page already.
        support_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .store = store,
                             .notifier = &services.Notifier(), .poster = &services.Poster(),
                             .files = &services.Files(), .lookup = services.Lookup(),
                             .updateCheckEvent = &services.UpdateCheckEvent()});
        StartupMark("page: support");
        return;
    default:
        return;
    }
}

std::vector<CPage*> CPageSet::Made() {
    const auto all = All();
    std::vector<CPage*> made;
    // Index i is page i + 1: with pages 1 and 4 made, the result is the main settings and
    // statistics pages.
    for (int i = 0; i < kTabCount; ++i)
        if (made_.Made(i + 1)) made.push_back(all[i]);
    return made;
}

void CPageSet::Refresh() {
    if (made_.Made(1)) mainSet_.Refresh();
    if (made_.Made(kLightingPage)) lighting_.Refresh();
}

void CPageSet::Switch(int page, CMainFace& face) {
    // The order matters: the macros are stored before their page is hidden, pages are made before
    // their windows are shown, and the refreshes come after the showing.
    const PageSwitch plan = PlanPageSwitch(page);
    if (plan.leaveMacroPage) StoreMacros();
    face.HighlightTab(page);
    for (int p : made_.MakeFor(plan)) Make(p);
    if (plan.loadLightingControls) lighting_.LoadControls();
    const auto all = All();
    for (int i = 0; i < kTabCount; ++i)
        if (made_.Made(i + 1)) ShowWindow(all[i]->Hwnd(), plan.visible[i] ? SW_SHOW : SW_HIDE);
    face.EnableProfilesAndOk(plan.profileAndOkEnabled);
    if (plan.refreshMainSettings) mainSet_.Refresh();
    if (plan.refreshLighting) lighting_.Refresh();
}

void CPageSet::StoreMacros() {
    // Closes whichever of the library's menus is open, the page made or not.
    macro_.CloseCategoryMenu();
    // Without the page there is no recording to end, so the library saves itself only when it has
    // changes.
    if (!made_.Made(kMacroPage)) {
        // No recording without the page; the library is written when it is behind its file.
        services_->Macros().SaveIfChanged();
        return;
    }
    if (macro_.Recording()) macro_.EndRecording();
    macro_.SaveMacros();
}

void CPageSet::SaveKept() {
    stats_.SaveStatistics();
    // A made macro page saves its own list; without it the library is saved only when it changed.
    if (made_.Made(kMacroPage))
        macro_.SaveMacros();
    else
        services_->Macros().SaveIfChanged();
}

void CPageSet::GoToTray() {
    for (CPage* page : Made()) page->GoToTray();
}

void CPageSet::BackFromTray() {
    for (CPage* page : Made()) page->BackFromTray();
    // The profile may have changed while the window was in the tray, so the two profile pages read
    // it again.
    Refresh();
}

void CPageSet::ReapplyLanguage() {
    // Pages with a Chinese and an English layout take it at once.
    Refresh();
    if (made_.Made(kMacroPage)) macro_.ReapplyLanguage();
}

void CPageSet::SetFirmwareVersion(std::optional<int> version) {
    // The support page keeps it for its making when it is not made yet.
    support_.SetFirmwareVersion(version && *version != 0 ? Utf8ToUtf16(std::to_string(*version)) : u"");
}

void CPageSet::Destroy() {
    for (CPage* page : Made()) page->Destroy();
}

} // namespace n640::win
