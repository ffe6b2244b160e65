// The twelve languages for the page's language menu: the driver's own table, with the file each
// one is read from (in the page's lang/ folder) and the keys every language file must hold.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "i18n/LanguageTable.h"
#include "platform/Text.h"

namespace n640 {
namespace {

using emscripten::val;

val Languages() {
    val list = val::array();
    for (const LanguageInfo& info : kLanguages) {
        const std::u16string_view file = info.file.substr(info.file.find_last_of(u'\\') + 1);
        val item = val::object();
        item.set("index", info.index);
        item.set("file", Utf16ToUtf8(file));
        item.set("menuName", Utf16ToUtf8(info.menuName));
        item.set("chinese", info.uiChinese);
        list.call<void>("push", item);
    }
    return list;
}

val LanguageKeys() {
    val keys = val::array();
    for (std::string_view key : kLanguageKeys) keys.call<void>("push", std::string(key));
    return keys;
}

} // namespace
} // namespace n640

EMSCRIPTEN_BINDINGS(n640_language) {
    emscripten::function("languages", &n640::Languages);
    emscripten::function("languageKeys", &n640::LanguageKeys);
}
