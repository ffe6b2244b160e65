#pragma once
// The statistics page: draws the counters, the trophy of the level, the level bar and marks, and
// the reset button over its three sheets (skins, or skins\zh for the Chinese interface). It counts
// the hook reports the main window forwards (msg::StatsMouseEvent), adds the pointer's travel that
// the distance sampler summed meanwhile whenever it draws or saves, and saves Sts.cfg when it is
// destroyed, after a reset and when the main window asks (session end).

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/File.h"
#include "platform/Notifier.h"
#include "stats/DistanceSampler.h"
#include "stats/StatsModel.h"
#include "ui/controls/win/Page.h"
#include "ui/controls/win/SkinImage.h"

namespace n640::win {

// What the page works with; everything must outlive the page.
struct StatsPageArgs {
    HWND parent = nullptr;
    Rect rect{};                        // the page area in the parent
    std::filesystem::path installDir{};
    std::filesystem::path dataDir{};
    HWND hintTarget = nullptr;          // the main window: receives msg::ShowHint
    IFiles* files = nullptr;
    INotifier* notifier = nullptr;
    // Sums the pointer's travel on the hook thread, whether the page exists or not; the page takes
    // it into the counters.
    CDistanceSampler* distance = nullptr;
    TextLookup lookup{};
};

class CDlgSts : public CPage {
public:
    CDlgSts();
    ~CDlgSts() override;

    bool CreatePage(const StatsPageArgs& args);
    // Writes Sts.cfg; true when written.
    bool SaveStatistics();

    // For tests and the command-line view of the same numbers.
    const CStatsModel* Model() const { return model_.get(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintOver(HDC dc) override;
    void SheetsDecoded() override;

private:
    void ShowLevel(bool force);  // trophy picture, marks and bar of a level not shown yet
    void ShowLanguage();         // after a language switch: the pictures and captions of the new language
    void RefreshCaptions();  // the captions of the current language
    void OnReset();
    void Finish();           // the page ends: the counters are saved
    void TakeTravel();       // the sampler's travel since the last take goes into the counters
    void InvalidatePageRect(const Rect& r);

    StatsPageArgs args_;
    std::unique_ptr<CStatsModel> model_;
    TextLookup lookup_;
    CFontHandle numberFont_;
    bool counting_ = false;  // from reading Sts.cfg until the page ends
};

} // namespace n640::win
