#pragma once
// Which process a window in front stands for. A Store app's window in front belongs to the frame
// host (class "ApplicationFrameWindow", process ApplicationFrameHost.exe), which draws the frame of
// every such app; the app itself draws into a child window of class "Windows.UI.Core.CoreWindow"
// that belongs to the app's own process. A program rule must see that process: with the frame
// host's, a rule could never name one app, and a rule naming the host would match all of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace n640 {

constexpr std::u16string_view kAppFrameClass = u"ApplicationFrameWindow";
constexpr std::u16string_view kAppCoreWindowClass = u"Windows.UI.Core.CoreWindow";

struct ChildWindowFacts {
    std::u16string windowClass;
    uint32_t process = 0;
};

// Whether the children of a window need to be looked at at all (only for an app frame).
inline bool IsAppFrame(std::u16string_view windowClass) { return windowClass == kAppFrameClass; }

// The process a window of this class and process stands for, given its child windows: for an app
// frame, the process of its core window (or, without one, of the first child of another process);
// the window's own process otherwise, and for a frame whose app is not in it yet (starting up).
uint32_t ProcessInFront(std::u16string_view windowClass, uint32_t process, const std::vector<ChildWindowFacts>& children);

} // namespace n640
