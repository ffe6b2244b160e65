#include "app/TrayTexts.h"

namespace n640 {

BalloonText RunningBalloon(bool chinese) {
    // The tray menu's items are "Config" and "Exit" in every language: the Chinese text names them
    // as the menu shows them.
    if (chinese) {
        return {u"N640 驱动程序正在运行",
                u"驱动程序在通知区域中继续运行。双击此图标打开设置窗口；"
                u"右键单击此图标可选择 Config（设置）或 Exit（退出）。"};
    }
    return {u"N640 driver is running",
            u"It keeps running in the notification area. Double-click this icon to open the settings window; "
            u"right-click it for Config or Exit."};
}

} // namespace n640
