#pragma once
// The balloon the tray icon shows once when the driver starts: that the driver runs, and what the
// user can do with its icon. Built-in texts in English and Simplified Chinese, chosen by the
// interface language when the balloon is shown.

#include <cstddef>
#include <string>

namespace n640 {

struct BalloonText {
    std::u16string title;
    std::u16string body;
};

// The notification area keeps at most this many UTF-16 units of a balloon's title and text (its
// fields hold one more, for the terminating zero); anything longer is cut.
inline constexpr size_t kBalloonTitleMax = 63;
inline constexpr size_t kBalloonBodyMax = 255;

BalloonText RunningBalloon(bool chinese);

} // namespace n640
