#pragma once
// Every window message number of the program, in one place. Most are the numbers of the design
// (part of the program's behaviour: another program or the menu library may send them); the rest
// are each window's or thread's own, in the system's ranges for them. The few system numbers the
// portable code needs are checked against the system's headers where those are seen.

#include <cstdint>

namespace n640::msg {

// The system's numbers the portable code uses.
constexpr uint32_t Close = 0x0010;               // the system's close request
constexpr uint32_t LeftDoubleClick = 0x0203;     // tray icon event: the icon was double-clicked
constexpr uint32_t RightButtonUp = 0x0205;       // tray icon event: the right button came up over it
constexpr uint32_t UserFirst = 0x0400;           // a window class's own range
constexpr uint32_t AppFirst = 0x8000;            // the application's own range

// The numbers of the design.
constexpr uint32_t SwitchLanguage = 1025;
constexpr uint32_t CaptureEvent = 1034;
constexpr uint32_t ApplyProgress = 1067;
constexpr uint32_t SliderDragged = 1104;
constexpr uint32_t ListSelChanged = 1125;
constexpr uint32_t TrayEvent = 1132;
constexpr uint32_t ListNameEdited = 1136;
constexpr uint32_t StatsMouseEvent = 1225;
constexpr uint32_t MenuItemChosen = 1281;
constexpr uint32_t ApplySucceeded = 1795;
constexpr uint32_t ApplyFailed = 1796;
constexpr uint32_t PadButton = 1805;
constexpr uint32_t HookMouseEvent = 2027;
constexpr uint32_t SliderPosition = 2048;
constexpr uint32_t ShowHint = 2053;
constexpr uint32_t RestoreDefaults = 2054;
// The window in front changed (hook thread to the main window; lParam an owned note).
constexpr uint32_t ForegroundChanged = 2060;

// The main window's own, posted to itself.
// A device-interface notice, handled after the system's sent notice has returned: wParam 1
// arrival, 0 removal.
constexpr uint32_t DeviceNotice = AppFirst + 1;
// The system resumed from sleep: the link is checked once the sent notice has returned.
constexpr uint32_t Resumed = AppFirst + 2;
// The firmware version the link answered off the window's thread (wParam the purpose it was asked
// for, lParam the version or no answer).
constexpr uint32_t FirmwareVersion = AppFirst + 3;
// An automatic switch's save, written off the window's thread, failed (the saver keeps why).
constexpr uint32_t SwitchSaveFailed = AppFirst + 4;

// The statistics page's own: the interface language changed, its pictures are read again.
constexpr uint32_t StatsLanguageLooks = AppFirst + 1;
// The support page's: the update check's worker ended a download (wParam the pass, lParam the
// result).
constexpr uint32_t UpdatePassDone = AppFirst + 0x185;
// The hooks' thread: wakes its loop to do what the window's thread asked for.
constexpr uint32_t HookWake = AppFirst;
// The skinned scroll bar's own, posted to itself.
constexpr uint32_t ScrollBarDropWrapping = UserFirst + 101;
constexpr uint32_t ScrollBarRelayout = UserFirst + 102;

} // namespace n640::msg
