/*
 * Picks the box's texts and skin ids by language and button count, and builds the countdown
 * caption digit by digit.
 */
#include "ui/controls/InfoBoxModel.h"

#include <algorithm>

namespace n640 {

std::u16string InfoCaption(bool chinese) { return chinese ? u"提示" : u"Tips"; }
std::u16string InfoOkText(bool chinese) { return chinese ? u"确定" : u"OK"; }
std::u16string InfoCancelText(bool chinese) { return chinese ? u"取消" : u"Cancel"; }

std::u16string InfoCountdownText(bool chinese, int seconds) {
    std::u16string digits;
    const bool negative = seconds < 0;
    // Negating in unsigned arithmetic keeps the most negative int from overflowing; -12 gives v =
    // 12, digits "12", then "-12", so the caption is "OK (-12s)".
    unsigned v = negative ? 0u - static_cast<unsigned>(seconds) : static_cast<unsigned>(seconds);
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v != 0);
    if (negative) {
        digits.insert(digits.begin(), u'-');
    }
    return (chinese ? u"确定 (" : u"OK (") + digits + u"s)";
}

InfoSkinIds InfoSkinFor(bool twoButtons) {
    return twoButtons ? InfoSkinIds{1006, 1008, 1004} : InfoSkinIds{1007, 1009, 1005};
}


} // namespace n640
