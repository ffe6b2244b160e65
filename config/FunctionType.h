#pragma once
// The function types an input's record keeps, and their display names. Both the profile files and
// the function model speak in these codes, so they sit at the bottom, beside the profile record.

#include <string>

namespace n640 {

// Function type codes kept in ButtonRecord::type.
enum FunctionType : int {
    kTypeClick = 1,
    kTypeMenu = 2,
    kTypeMiddle = 4,
    kTypeCombination = 5,
    kTypeMacro = 6,
    kTypeForward = 8,
    kTypeScrollUp = 11,
    kTypeBack = 16,
    kTypeSoftware = 19,
    kTypeScrollDown = 22,
    kTypePlayPause = 32,
    kTypeStop = 33,
    kTypePrevious = 34,
    kTypeNext = 35,
    kTypeVolumeUp = 37,
    kTypeVolumeDown = 38,
    kTypeMute = 39,
    kTypeMusic = 40,
    kTypeCloseWindow = 81,
    kTypeLockPc = 82,
    kTypeRun = 84,
    kTypeShowDesktop = 85,
    kTypeDisable = 121,
    kTypeClassicDesktop = 123,
    kTypeSwitchApps = 124,
    kTypeSearch = 125,
    kTypeZoomIn = 126,
    kTypeZoomOut = 127,
    kTypeSnipe = 142,
    kTypeFire = 143,
};

// Name of a function type in the current UiChinese language; "" for a type without a name.
std::u16string FunctionName(int type);
// The same in the given language (chinese: Simplified Chinese, else English).
std::u16string FunctionName(int type, bool chinese);

} // namespace n640
