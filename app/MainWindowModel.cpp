/*
 * Holds the main window's decisions as plain functions and small state classes, so they can be
 * tested without a window. These cover the irregular buttons' shapes and bitmap ids, hint keys,
 * which pages a tab switch shows and makes, and the close order of owned windows at shut-down.
 * They also cover apply admission, the arrival retry count, the start-up device search and the
 * demo command line. CPagesMade and CArrivalRetry keep state between calls; the other functions
 * compute only from their arguments.
 */
#include "app/MainWindowModel.h"

#include <algorithm>

#include "device/ApplyWorker.h"
#include "device/sim/SimulatedMouse.h"
#include "device/DeviceIds.h"
#include "edits/ProfileEdits.h"
#include "ui/pages/MainSetModel.h"

namespace n640 {

const std::array<CIrrShape, kIrrButtonCount>& MainIrrShapes() {
    // Built once on the first call. Index i has hint id i + 1: five tabs, five profiles, then OK.
    // Each shape is given by four corners.
    static const std::array<CIrrShape, kIrrButtonCount> shapes = {
        CIrrShape({{30, 85}, {189, 85}, {210, 121}, {30, 121}}),
        CIrrShape({{193, 85}, {375, 85}, {396, 121}, {214, 121}}),
        CIrrShape({{377, 85}, {559, 85}, {579, 121}, {399, 121}}),
        CIrrShape({{562, 85}, {743, 85}, {764, 121}, {583, 121}}),
        CIrrShape({{747, 85}, {928, 85}, {928, 121}, {768, 121}}),
        CIrrShape({{342, 608}, {435, 608}, {414, 635}, {321, 635}}),
        CIrrShape({{439, 608}, {533, 608}, {512, 635}, {417, 635}}),
        CIrrShape({{536, 608}, {628, 608}, {605, 635}, {513, 635}}),
        CIrrShape({{630, 608}, {723, 608}, {700, 635}, {607, 635}}),
        CIrrShape({{725, 608}, {818, 608}, {795, 635}, {703, 635}}),
        CIrrShape({{841, 591}, {940, 591}, {940, 632}, {806, 632}}),
    };
    return shapes;
}

IrrBitmapIds IrrBitmapsFor(bool chinese) {
    return chinese ? IrrBitmapIds{154, 156, 155, 154} : IrrBitmapIds{157, 159, 158, 157};
}

IrrBitmapIds IrrBitmapsAtStart(bool chinese) {
    IrrBitmapIds ids = IrrBitmapsFor(chinese);
    // At start hover reuses the normal sheet, so the hover picture is not among the ones decoded
    // ahead.
    ids.hover = ids.normal;
    return ids;
}

std::vector<int> FirstPictures(bool chinese) {
    const IrrBitmapIds irr = IrrBitmapsAtStart(chinese);
    const std::array<int, 4> input = MainSetInputLooks(chinese);
    std::vector<int> ids;
    // Duplicates are dropped and first order kept. In English the buttons give 157, 159, 157, 157,
    // so only 157 and 159 are listed before the input looks.
    for (int id : {irr.normal, irr.pressed, irr.hover, irr.disabled, input[0], input[1], input[2], input[3]})
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
}

namespace {

struct HintEntry {
    int id;
    std::string_view key;
};

// Ids not listed, such as 19 to 25, get an empty key from the linear scan in HintKey.
constexpr HintEntry kHints[] = {
    {1, "str_main"}, {2, "str_led_title"}, {3, "str_macro_manager"}, {4, "str_sts"}, {5, "str_about"},
    {6, "str_profile1"}, {7, "str_profile2"}, {8, "str_profile3"}, {9, "str_profile4"},
    {10, "str_profile5"}, {11, "str_ok"},
    {12, "str_dpiwant"}, {13, "str_mouseSpeed"}, {14, "str_improveAccuracy"}, {15, "str_sheight"},
    {16, "str_rollingrate"}, {17, "str_rollerColumn"}, {18, "str_rollerScreen"},
    {26, "str_ledspe"}, {27, "str_led_apmbre"}, {28, "str_led_off"}, {29, "str_led_norbre"},
    {31, "str_led_brealways"}, {32, "str_led_brightness"}, {33, "str_led_symphony"},
    {34, "str_led_changeClolor"}, {36, "str_led_symphonySpeed"}, {39, "str_led_custom"},
    {40, "str_new_macro"}, {41, "str_del_macro"}, {42, "str_macro_new"}, {43, "str_macro_del"},
    {44, "str_macro_modify"}, {45, "str_macro_start"}, {46, "str_macro_end"},
    {47, "str_macro_delay"}, {48, "str_macro_loop"},
    {49, "str_click"}, {50, "str_middle"}, {51, "str_menu"}, {52, "str_macro_msg6"}, {53, "str_macro_msg7"},
    {54, "str_cups"}, {55, "str_resetSts"}, {56, "str_update"}, {57, "str_zentuWeb"},
    {58, "str_importFile"}, {59, "str_exportFile"}, {60, "str_defaultname"},
    {61, "str_dpi_setting"}, {62, "str_sensor"}, {63, "str_usbrate"}, {64, "str_windows_scroll"},
    {65, "str_mouse_key"},
    {75, "str_backlight"}, {76, "str_breath_speed"}, {77, "str_multicolor1"}, {78, "str_multicolor2"},
    {79, "str_multicolor3"}, {81, "str_color_setting"}, {82, "str_cur_color"}, {83, "str_choose_color"},
    {84, "str_preset_color"}, {85, "str_custom_color"}, {86, "str_macro_choose"}, {87, "str_marco_list"},
    {88, "str_key_list"}, {89, "str_driver_version"}, {90, "str_firmware_version"},
};

} // namespace

std::string_view HintKey(int id) {
    for (const HintEntry& e : kHints) {
        if (e.id == id) return e.key;
    }
    return {};
}

std::string_view IrrTooltipKey(int index) {
    // Index 0 to 10 maps to hint ids 1 to 11; any other index gives an empty key.
    return index >= 0 && index < kIrrButtonCount ? HintKey(index + 1) : std::string_view{};
}

std::vector<int> HoverHintIds(Point p) {
    std::vector<int> ids;
    const auto& shapes = MainIrrShapes();
    for (int i = 0; i < kIrrButtonCount; ++i) {
        // Uses each shape's bounding box, so neighbours can both match. The first box spans x 30
        // to 210 and the second 193 to 396, so a point at (200, 100) yields ids 1 and 2.
        if (shapes[i].Box().Inflated(1).Contains(p)) ids.push_back(i + 1);
    }
    return ids;
}

PageSwitch PlanPageSwitch(int page) {
    PageSwitch s{};
    // Only page 3 keeps the macro page open. For page 4, only tab index 3 is visible, profile and
    // OK are disabled and nothing is refreshed. A page outside 1 to 5 shows no tab.
    s.leaveMacroPage = page != 3;
    s.loadLightingControls = page == 2;
    for (int i = 0; i < kTabCount; ++i) s.visible[i] = (i + 1 == page);
    s.profileAndOkEnabled = page == 1 || page == 2;
    s.refreshMainSettings = page == 1;
    s.refreshLighting = page == 2;
    return s;
}

CPagesMade::CPagesMade() {
    made_[0] = true;  // main settings
    made_[3] = true;  // statistics
}

// A page outside 1 to 5 counts as not made.
bool CPagesMade::Made(int page) const { return page >= 1 && page <= kTabCount && made_[page - 1]; }

std::vector<int> CPagesMade::MakeFor(const PageSwitch& plan) {
    std::array<bool, kTabCount> reached = plan.visible;
    // A page is reached when it is shown or when something loads or refreshes it, so it is made
    // first. On a fresh object, PlanPageSwitch(2) gives {2}, and the same plan a second time gives
    // {}.
    reached[0] = reached[0] || plan.refreshMainSettings;
    reached[1] = reached[1] || plan.loadLightingControls || plan.refreshLighting;
    std::vector<int> make;
    for (int i = 0; i < kTabCount; ++i) {
        if (!reached[i] || made_[i]) continue;
        made_[i] = true;
        make.push_back(i + 1);
    }
    return make;
}

bool IsMouseNotice(std::u16string_view deviceName) {
    return NamesDevice(deviceName, kMouseIds);
}

// Only the one-screen setting skips the check; every other value is checked.
bool ChecksScrollLines(int32_t wheelLines) { return wheelLines != kWheelScreen; }

std::vector<WindowRef> ShutDownCloseOrder(const std::vector<OwnedWindow>& windows, WindowRef root) {
    auto ownerOf = [&](WindowRef w) -> WindowRef {
        for (const OwnedWindow& o : windows)
            if (o.window == w) return o.owner;
        return nullptr;
    };
    // Depth counts owner steps to root. A box owned by root has depth 1, and a dialog that box
    // opens has depth 2.
    std::vector<std::pair<size_t, WindowRef>> found;  // depth below root, window
    for (const OwnedWindow& o : windows) {
        if (o.window == nullptr || o.window == root) continue;
        size_t depth = 1;
        WindowRef up = o.owner;
        // A chain longer than the list has a circle in it.
        while (up != nullptr && up != root && depth <= windows.size()) {
            up = ownerOf(up);
            ++depth;
        }
        if (up == root && root != nullptr) found.emplace_back(depth, o.window);
    }
    // Deepest first; a stable sort keeps windows of equal depth in list order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowRef> order;
    for (const auto& f : found) order.push_back(f.second);
    return order;
}

ApplyAdmission AdmitApply(bool closing, bool workerRunning, bool progressOpen) {
    // Closing or an open progress dialog refuses even with a running worker. NoMouse is returned
    // only when neither applies and no worker runs.
    if (closing || progressOpen) return ApplyAdmission::Refused;
    return workerRunning ? ApplyAdmission::Run : ApplyAdmission::NoMouse;
}

std::u16string ApplyFailureMessage(int code) {
    const std::optional<ApplyFailure> failure = ApplyFailureOfCode(code);
    // A code with no text of its own falls back to the general message.
    return failure ? std::u16string(ApplyFailureText(*failure)) : std::u16string(u"Write to the mouse failed.\n");
}

std::filesystem::path FirmwareToolPath(const std::filesystem::path& installDir) {
    return installDir / "FWUpdate" / "DidizoVA.exe";
}

std::u16string FirmwareToolArgument(bool chinese) { return chinese ? u"1" : u"0"; }

std::filesystem::path UpdaterPath(const std::filesystem::path& installDir) {
    return installDir / "zentu_update" / "ZentuUpdate.exe";
}

CArrivalRetry::Step CArrivalRetry::OnAttempt(bool opened) {
    // After Opened or GiveUp, every call gives up without counting until Begin runs again.
    if (!active_) return Step::GiveUp;
    ++tries_;
    if (opened) {
        active_ = false;
        return Step::Opened;
    }
    // The successful try counts too. The twentieth failed try gives up.
    if (tries_ >= kMaxTries) {
        active_ = false;
        return Step::GiveUp;
    }
    return Step::TryAgain;
}

std::u16string MouseMissingText(bool chinese) {
    return chinese ? u"没有找到N640游戏鼠标." : u"The N640 gaming mouse cannot be found.";
}

std::u16string MouseFoundText(bool chinese) {
    return chinese ? u"发现N640游戏鼠标." : u"The N640 gaming mouse is found.";
}

SearchOutcome SearchAtStart(const SearchPorts& ports, IClock& clock) {
    // The loader is checked first. Each failed check sleeps 500 ms, so a missing mouse costs 2 +
    // 10 pauses, 6 s in all. An unset port function counts as failing but still sleeps.
    for (int i = 0; i < kLoaderTries; ++i) {
        if (ports.loaderPresent && ports.loaderPresent()) return SearchOutcome::LoaderMode;
        clock.Sleep(kSearchPauseMs);
    }
    for (int i = 0; i < kOpenTries; ++i) {
        if (ports.open && ports.open()) return SearchOutcome::Found;
        clock.Sleep(kSearchPauseMs);
    }
    return SearchOutcome::Missing;
}

DemoOptions ParseDemoOptions(const std::vector<std::u16string>& args) {
    DemoOptions o;
    std::optional<std::u16string> badFail;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == u"--simulated-mouse") {
            o.simulated = true;
            // The state file is taken only when the next argument does not start with "--". So
            // "--simulated-mouse --fail-command 7" has no state file and still reads the code.
            if (i + 1 < args.size() && args[i + 1].rfind(u"--", 0) != 0) o.stateFile = args[++i];
        } else if (args[i] == u"--fail-command") {
            if (i + 1 >= args.size()) {
                badFail = u"--fail-command needs a command code (decimal or 0x hex, 0 to 255).";
                // The error is recorded and the loop goes on. A later valid --fail-command sets
                // the code, but the recorded error remains.
                continue;
            }
            const std::u16string& v = args[++i];
            if (const std::optional<uint8_t> code = ParseSimFault(std::u16string_view(v))) {
                o.failCommand = *code;
            } else {
                badFail = u"--fail-command: \"" + v + u"\" is not a command code (decimal or 0x hex, 0 to 255).";
            }
        }
    }
    // Without the demo switch nothing of the command line counts.
    if (!o.simulated) return DemoOptions{};
    // With any bad --fail-command the code is dropped, and the last error text is reported
    // instead.
    if (badFail) {
        o.failCommand.reset();
        o.error = badFail;
    }
    return o;
}

} // namespace n640
