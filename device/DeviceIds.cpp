/*
 * Finds a USB vendor and product id pair in Windows-style text by building its "VID_…&PID_…" tag
 * from HexId and searching for that tag in narrow or UTF-16 text, ignoring case; the loader and
 * mouse checks only fix which ids are sought.
 */
#include "device/DeviceIds.h"

#include <algorithm>

namespace n640 {
namespace {

template <typename Char>
bool ContainsNoCase(std::basic_string_view<Char> text, const std::string& tag) {
    // Only the text is folded to upper case, and only ASCII a to z, so the match depends on the
    // tag already being upper case, as WindowsIdsTag builds it.
    auto upper = [](Char c) { return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c; };
    return std::search(text.begin(), text.end(), tag.begin(), tag.end(), [&](Char a, char b) {
               return upper(a) == static_cast<Char>(static_cast<unsigned char>(b));
           }) != text.end();
}

} // namespace

std::string WindowsIdsTag(HidIds ids) {
    return "VID_" + HexId(ids.vendorId) + "&PID_" + HexId(ids.productId);
}

bool NamesDevice(std::string_view text, HidIds ids) {
    return ContainsNoCase(text, WindowsIdsTag(ids));
}

bool NamesDevice(std::u16string_view text, HidIds ids) {
    return ContainsNoCase(text, WindowsIdsTag(ids));
}

bool IsLoaderHardwareId(std::string_view hardwareId) {
    return NamesDevice(hardwareId, kLoaderIds);
}

bool IsMouseInterfacePath(std::string_view path) {
    return NamesDevice(path, kMouseIds);
}

} // namespace n640
