#pragma once
// The lighting page: a table of controls over the lighting model. The page shows the model's view
// state and forwards button clicks, slider moves and presses on the colour wheel to it.

#include <filesystem>
#include <optional>

#include "lighting/LightingModel.h"
#include "ui/controls/win/Page.h"

namespace n640 {
class CProfileStore;
}

namespace n640::win {

struct LightingPageArgs {
    HWND parent = nullptr;
    Rect rect{};                        // the page area in the parent
    std::filesystem::path installDir{};
    CProfileStore* store = nullptr;     // the page shows and edits its active profile; outlives the page
};

class CDlgLEDSet : public CPage {
public:
    bool CreatePage(const LightingPageArgs& args);
    // The main window shows the page: the sheets and rectangles of the interface language.
    void LoadControls();
    // RefreshLighting over the active profile, and every control shown accordingly.
    void Refresh();

    const CLightingModel* Model() const { return model_ ? &*model_ : nullptr; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetUpControls();
    void ShowModel(bool sliderPositions = true);
    void OnWheelPress(int x, int y);
    LedColour ShownPixel(int x, int y);

    CProfileStore* store_ = nullptr;
    std::optional<CLightingModel> model_;
    CBrushHandle fieldBrush_;
};

} // namespace n640::win
