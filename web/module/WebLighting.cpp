// The lighting page's part of the module: the driver's lighting model over a copy of the active
// profile. The page loads the profile when it shows or the profile changed elsewhere, runs the
// user's clicks and slider moves here, and hands the edited profile back to the workspace.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstring>
#include <vector>

#include "lighting/LightingModel.h"
#include "platform/Text.h"

using emscripten::val;

namespace n640 {
namespace {

template <typename T, size_t N>
val ListOf(const std::array<T, N>& items) {
    val list = val::array();
    for (const T& item : items) list.call<void>("push", item);
    return list;
}

class CWebLighting {
public:
    CWebLighting() : model_(image_) {}

    // Takes the profile the page shows (a record of another size is refused) and refreshes.
    bool Load(const val& bytes) {
        const auto data = emscripten::convertJSArrayToNumberVector<uint8_t>(bytes);
        if (data.size() != sizeof image_) return false;
        std::memcpy(&image_, data.data(), data.size());
        model_.Refresh();
        return true;
    }
    val Profile() const {
        val array = val::global("Uint8Array").new_(sizeof image_);
        array.call<void>("set",
                         val(emscripten::typed_memory_view(sizeof image_, reinterpret_cast<const uint8_t*>(&image_))));
        return array;
    }

    void ClickMode(int mode) { model_.ClickMode(mode); }
    void ClickOwnColours() { model_.ClickOwnColours(); }
    void ClickCycleColour(int index) { model_.ClickCycleColour(index); }
    void ClickSwatch(int k) { model_.ClickSwatch(k); }
    void SliderMoved(int id, int position) { model_.SliderMoved(id, position); }

    // Everything the page shows, and the stored values its preview plays.
    val View() const {
        const LightingView& v = model_.View();
        const ProfileSettingsTail& s = image_.settings;
        val o = val::object();
        o.set("mode", s.lightMode);
        o.set("modePressed", ListOf(v.modePressed));
        o.set("brightnessEnabled", v.brightnessEnabled);
        o.set("breathSpeedEnabled", v.breathSpeedEnabled);
        o.set("cycleSpeedEnabled", v.cycleSpeedEnabled);
        o.set("cycleControlsEnabled", v.cycleControlsEnabled);
        o.set("ownColoursTicked", v.ownColoursTicked);
        o.set("swatchPressed", ListOf(v.swatchPressed));
        o.set("swatchesEnabled", v.swatchesEnabled);
        o.set("colourSlidersEnabled", v.colourSlidersEnabled);
        o.set("red", v.redPos);
        o.set("green", v.greenPos);
        o.set("blue", v.bluePos);
        o.set("brightness", v.brightnessPos);
        o.set("breathSpeed", v.breathSpeedPos);
        o.set("cycleSpeed", v.cycleSpeedPos);
        o.set("buttonColours", ListOf(v.buttonColours));
        o.set("currentSlot", model_.State().currentSlot);
        return o;
    }

    static val Swatches() { return ListOf(kSwatchColours); }

private:
    ProfileImage image_{};
    CLightingModel model_;
};

}  // namespace
}  // namespace n640

EMSCRIPTEN_BINDINGS(n640_lighting) {
    using namespace emscripten;
    using namespace n640;
    class_<CWebLighting>("Lighting")
        .constructor<>()
        .class_function("swatches", &CWebLighting::Swatches)
        .function("load", &CWebLighting::Load)
        .function("profile", &CWebLighting::Profile)
        .function("clickMode", &CWebLighting::ClickMode)
        .function("clickOwnColours", &CWebLighting::ClickOwnColours)
        .function("clickCycleColour", &CWebLighting::ClickCycleColour)
        .function("clickSwatch", &CWebLighting::ClickSwatch)
        .function("sliderMoved", &CWebLighting::SliderMoved)
        .function("view", &CWebLighting::View);
}
