#include "app/win/PageSet.h"

#include <string>

#include "app/win/Services.h"
#include "app/win/StartupTrace.h"
#include "config/ProfileStore.h"
#include "macro/MacroLibrary.h"
#include "platform/Text.h"

namespace n640::win {

void CPageSet::Create(HWND parent, CServices& services) {
    CProfileStore* store = &services.Store();
    const std::filesystem::path& installDir = services.InstallDir();
    mainSet_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .profile = &store->Profile(),
                         .assignments = &store->Assignments(), .macros = &services.Macros(),
                         .notifier = &services.Notifier(), .hintTarget = parent});
    StartupMark("page: main settings");
    lighting_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .store = store});
    StartupMark("page: lighting");
    macro_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .library = &services.Macros(),
                       .notifier = &services.Notifier(), .clock = &services.Clock(), .poster = &services.Poster(),
                       .isMacroInUse = [store](uint32_t id) {
                           return IsMacroInUse(id, store->Slots(), store->Profile(), store->Assignments());
                       }});
    StartupMark("page: macros");
    stats_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .dataDir = services.DataDir(),
                       .hintTarget = parent, .files = &services.Files(), .notifier = &services.Notifier(),
                       .distance = &services.Distance(), .lookup = services.Lookup()});
    StartupMark("page: statistics");
    support_.CreatePage({.parent = parent, .rect = kPageRect, .installDir = installDir, .store = store,
                         .notifier = &services.Notifier(), .poster = &services.Poster(), .files = &services.Files(),
                         .lookup = services.Lookup(), .updateCheckEvent = &services.UpdateCheckEvent()});
    StartupMark("page: support");
}

void CPageSet::Refresh() {
    mainSet_.Refresh();
    lighting_.Refresh();
}

void CPageSet::Leave(const PageSwitch& plan) {
    if (plan.leaveMacroPage) StoreMacros();
}

void CPageSet::Show(const PageSwitch& plan) {
    if (plan.loadLightingControls) lighting_.LoadControls();
    const auto pages = All();
    for (int i = 0; i < kTabCount; ++i) ShowWindow(pages[i]->Hwnd(), plan.visible[i] ? SW_SHOW : SW_HIDE);
}

void CPageSet::RefreshAfter(const PageSwitch& plan) {
    if (plan.refreshMainSettings) mainSet_.Refresh();
    if (plan.refreshLighting) lighting_.Refresh();
}

void CPageSet::StoreMacros() {
    macro_.CloseCategoryMenu();
    if (macro_.Recording()) macro_.EndRecording();
    macro_.SaveMacros();
}

void CPageSet::GoToTray() {
    for (CPage* page : All()) page->GoToTray();
}

void CPageSet::BackFromTray() {
    for (CPage* page : All()) page->BackFromTray();
    Refresh();
}

void CPageSet::ReapplyLanguage() {
    // Pages with a Chinese and an English layout take it at once.
    Refresh();
    macro_.ReapplyLanguage();
}

void CPageSet::SetFirmwareVersion(std::optional<int> version) {
    support_.SetFirmwareVersion(version && *version != 0 ? Utf8ToUtf16(std::to_string(*version)) : u"");
}

void CPageSet::Destroy() {
    for (CPage* page : All()) page->Destroy();
}

} // namespace n640::win
