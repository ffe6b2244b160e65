#pragma once
// The main window's five pages (main settings, lighting, macros, statistics, support): made once,
// shown by the page switch, refreshed after the chosen profile changed, let go of their pictures
// in the tray and destroyed at shut-down.

#include <windows.h>

#include <array>
#include <optional>

#include "app/MainWindowModel.h"
#include "app/win/MainFace.h"
#include "lighting/win/DlgLEDSet.h"
#include "macro/win/DlgMacro.h"
#include "stats/win/DlgSts.h"
#include "ui/pages/win/DlgMainSet.h"
#include "update/win/DlgSupport.h"

namespace n640::win {

class CServices;

class CPageSet {
public:
    // Makes the five pages in the window's page rectangle, hidden.
    void Create(HWND parent, CServices& services);
    // The two pages that show the chosen profile read it again.
    void Refresh();
    // Shows page 1..5: the page left stores what it must, the window's buttons follow, the page
    // shown reads the profile again when it shows it.
    void Switch(int page, CMainFace& face);
    // The macro page stores a recording in progress and its list.
    void StoreMacros();
    // Before the session ends: the statistics and the macro library are written.
    void SaveKept();
    void GoToTray();
    void BackFromTray();
    // After a language switch.
    void ReapplyLanguage();
    // The firmware version the mouse answered (none or 0: unknown).
    void SetFirmwareVersion(std::optional<int> version);
    void Destroy();

    CDlgMainSet& MainSettings() { return mainSet_; }
    CDlgMacro& Macros() { return macro_; }
    CDlgSts& Statistics() { return stats_; }

private:
    std::array<CPage*, kTabCount> All() { return {&mainSet_, &lighting_, &macro_, &stats_, &support_}; }

    CDlgMainSet mainSet_;
    CDlgLEDSet lighting_;
    CDlgMacro macro_;
    CDlgSts stats_;
    CDlgSupport support_;
};

} // namespace n640::win
