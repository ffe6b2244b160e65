/*
 * Maps function type codes to display names in Simplified Chinese or English by a linear search of
 * a fixed table. The one-argument form takes its language from UiChinese, and a code with no row
 * gives an empty string.
 */
#include "config/FunctionType.h"

#include <string_view>

#include "i18n/UiLanguage.h"

namespace n640 {

namespace {

struct FunctionNameRow {
    int type;
    std::u16string_view chinese;
    std::u16string_view english;
};

// kTypeCombination, kTypeMacro and kTypeSoftware have no row here, so FunctionName returns an
// empty string for those codes.
constexpr FunctionNameRow kFunctionNames[] = {
    {1, u"单击", u"Click"},
    {2, u"菜单", u"Menu"},
    {4, u"中键", u"Middle"},
    {8, u"前进", u"Forward"},
    {11, u"滚轮前滚", u"Scroll up"},
    {16, u"后退", u"Back"},
    {22, u"滚轮后滚", u"Scroll down"},
    {32, u"播放/暂停", u"Play/Pause"},
    {33, u"停止", u"Stop"},
    {34, u"上一曲", u"Previous"},
    {35, u"下一曲", u"Next"},
    {37, u"音量+", u"Volume up"},
    {38, u"音量-", u"Volume down"},
    {39, u"静音", u"Mute"},
    {40, u"音乐", u"Music"},
    {81, u"关闭窗口", u"Close window"},
    {82, u"锁定电脑", u"Lock PC"},
    {84, u"运行", u"Run"},
    {85, u"显示桌面", u"Show desktop"},
    {121, u"禁用按键", u"Disable key"},
    {123, u"进入传统界面", u"Enter classic desktop"},
    {124, u"切换应用程序", u"Switch applications"},
    {125, u"搜索", u"Search"},
    {126, u"放大", u"screen zoom in"},
    {127, u"缩小", u"screen zoom out"},
    {142, u"狙击键", u"SNIPE"},
    {143, u"火力", u"FIRE"},
};

}  // namespace

std::u16string FunctionName(int type) { return FunctionName(type, UiChinese()); }

std::u16string FunctionName(int type, bool chinese) {
    for (const FunctionNameRow& row : kFunctionNames) {
        // The first row whose code matches wins; the view is copied into an owned string.
        if (row.type == type) return std::u16string(chinese ? row.chinese : row.english);
    }
    return {};
}

}  // namespace n640
