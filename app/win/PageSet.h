#pragma once
// The main window's five pages (main settings, lighting, macros, statistics, support): each made
// once, the main settings and statistics pages with the window and the others when first shown
// (CPagesMade); shown by the page switch, refreshed after the chosen profile changed, let go of
// their pictures in the tray and destroyed at shut-down. What a page not made yet would be told
// it reads when it is made.

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "app/MainWindowModel.h"
#include "app/win/MainFace.h"
#include "lighting/win/DlgLEDSet.h"
#include "macro/win/DlgMacro.h"
#include "stats/win/DlgSts.h"
#include "ui/pages/win/DlgMainSet.h"
#include "support/win/DlgSupport.h"

namespace n640::win {

class CServices;

class CPageSet {
public:
    // Makes the pages made with the window in the window's page rectangle, hidden.
    void Create(HWND parent, CServices& services);
    // The two pages that show the chosen profile read it again.
    void Refresh();
    // Shows page 1..5, made first if it is not yet: the page left stores what it must, the window's
    // buttons follow, the page shown reads the profile again when it shows it.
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
    static constexpr int kLightingPage = 2;
    static constexpr int kMacroPage = 3;

    std::array<CPage*, kTabCount> All() { return {&mainSet_, &lighting_, &macro_, &stats_, &support_}; }
    void Make(int page);
    // The pages made so far, in page order.
    std::vector<CPage*> Made();

    HWND parent_ = nullptr;
    CServices* services_ = nullptr;
    CPagesMade made_;
    CDlgMainSet mainSet_;
    CDlgLEDSet lighting_;
    CDlgMacro macro_;
    CDlgSts stats_;
    CDlgSupport support_;
};

} // namespace n640::win
