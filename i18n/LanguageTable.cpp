/*
 * Holds the fixed list of text keys and the table of the twelve languages, and builds the
 * language's texts from an XML file through CXmlDocument and LookupText. A load always refills
 * every slot of texts_ from config/key lookups, so texts follow only the last file read.
 * ChooseStartLanguage reads the installation's INI value once at start-up and sets both Chinese
 * flags. SwitchLanguage then handles the start-up message and each menu choice, loading the chosen
 * file and storing its index. ParseIniInt gives the portable reader's rules on INI text, for the
 * platforms without the system reader.
 */
#include "i18n/LanguageTable.h"

#include "i18n/FileBytes.h"
#include "platform/Text.h"
#include "i18n/UiLanguage.h"

namespace n640 {

const std::array<std::string_view, kLanguageKeyCount> kLanguageKeys = {
    "str_main", "str_led_title", "str_macro_manager", "str_sts", "str_about", "str_profile1",
    "str_profile2", "str_profile3", "str_profile4", "str_profile5", "str_ok", "str_dpiwant",
    "str_mouseSpeed", "str_improveAccuracy", "str_sheight", "str_rollingrate", "str_rollerColumn",
    "str_rollerScreen", "str_close", "str_lock", "str_run", "str_show", "str_win8_classic",
    "str_win8_switch", "str_win8_winp", "str_win8_winm", "str_find", "str_mouseleft",
    "str_mousemiddle", "str_mouseright", "str_pre", "str_back", "str_player", "str_PL", "str_stop",
    "str_pre_media", "str_next_media", "str_vol_dw", "str_vol_up", "str_mute", "str_snipe",
    "str_fire", "str_advanced_sound", "str_advanced_exe", "str_advanced_file", "str_advanced_dir",
    "str_ledspe", "str_led_apmbre", "str_led_off", "str_led_norbre", "str_led_frequency",
    "str_led_brealways", "str_led_brightness", "str_led_symphony", "str_led_changeClolor",
    "str_led_setColor", "str_led_symphonySpeed", "str_led_body_on", "str_led_body_off",
    "str_led_custom", "str_new_macro", "str_del_macro", "str_macro_new", "str_macro_del",
    "str_macro_modify", "str_macro_start", "str_macro_end", "str_macro_delay", "str_macro_loop",
    "str_click", "str_middle", "str_menu", "str_macro_msg6", "str_macro_msg7", "str_cups",
    "str_resetSts", "str_update", "str_importFile", "str_exportFile", "str_zentuWeb",
    "str_defaultname", "str_msg2", "str_msg4", "str_msg5", "str_dpi_setting", "str_sensor",
    "str_usbrate", "str_windows_scroll", "str_mouse_key", "str_panel", "str_cur_function",
    "str_key_com", "str_macro_set", "str_basic", "str_advance", "str_disable",
    "str_default_setting", "str_browse", "str_backlight", "str_breath_speed", "str_multicolor1",
    "str_multicolor2", "str_multicolor3", "str_proximity_sensing", "str_color_setting",
    "str_cur_color", "str_choose_color", "str_preset_color", "str_custom_color",
    "str_macro_choose", "str_marco_list", "str_key_list", "str_driver_version",
    "str_firmware_version",
    // Switching the profile by the program in front.
    "str_app_follow", "str_app_link", "str_app_default", "str_app_programs", "str_app_switched",
    "str_app_switch_fail", "str_app_save_fail",
    // A check that could not store what it downloaded; an apply that holds the session's end; a
    // program in front that runs as administrator.
    "str_update_write_fail", "str_session_apply", "str_elevated_front",
    // An update check that could not learn the newest version.
    "str_update_no_answer", "str_update_check_fail",
};

const std::array<LanguageInfo, kLanguageCount> kLanguages = {{
    {1, u"Language\\sc.xml", u"Chinese", 130, 142, true},
    {2, u"Language\\en.xml", u"English", 131, 143, false},
    {3, u"Language\\fre.xml", u"French", 132, 144, false},
    {4, u"Language\\kor.xml", u"Korean", 133, 145, false},
    {5, u"Language\\ger.xml", u"German", 134, 146, false},
    {6, u"Language\\ita.xml", u"Italian", 135, 147, false},
    {7, u"Language\\span.xml", u"Spanish", 136, 148, false},
    {8, u"Language\\dutch.xml", u"Dutch", 137, 149, false},
    {9, u"Language\\pt.xml", u"Portuguese", 138, 150, false},
    {10, u"Language\\rus.xml", u"Russian", 139, 151, false},
    {11, u"Language\\ukr.xml", u"Ukrainian", 140, 152, false},
    {12, u"Language\\tw.xml", u"Trad.Chinese", 141, 153, false},
}};

// A linear scan over the 126 keys; the index found is the slot of texts_ that LoadLanguageFile
// filled for that key.
int LanguageKeyIndex(std::string_view key) {
    for (size_t i = 0; i < kLanguageKeys.size(); ++i) {
        if (kLanguageKeys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

const LanguageInfo* FindLanguage(uint32_t index) {
    // Takes the row by position, so it depends on kLanguages being listed in index order 1..12; 0
    // and 13 or more give nullptr.
    return index >= 1 && index <= kLanguageCount ? &kLanguages[index - 1] : nullptr;
}

std::u16string InstallPath(std::u16string_view installDir, std::u16string_view relative) {
#ifdef _WIN32
    constexpr char16_t kSeparator = u'\\';
#else
    constexpr char16_t kSeparator = u'/';
#endif
    // Example on Windows: "C:\p" and "Language\en.xml" give "C:\p\Language\en.xml". Elsewhere,
    // "/p" and the same relative path give "/p/Language/en.xml", because every '\' in relative is
    // swapped for the system's separator.
    std::u16string path(installDir);
    path += kSeparator;
    for (char16_t c : relative) path += c == u'\\' ? kSeparator : c;
    return path;
}

bool CLanguageTable::LoadLanguageFile(const std::u16string& path) {
    // The lookups run even when the load fails. A failed LoadFile leaves an empty document, so
    // every slot becomes the empty string and no text of the previous language survives.
    const bool ok = doc_.LoadFile(path);
    for (size_t i = 0; i < kLanguageKeys.size(); ++i) {
        // The keys are ASCII, so widening each char to char16_t gives the element name as it
        // appears in the document.
        const std::u16string key(kLanguageKeys[i].begin(), kLanguageKeys[i].end());
        texts_[i] = LookupText(doc_, u"config", key);
    }
    return ok;
}

const std::u16string& CLanguageTable::Text(std::string_view key) const {
    const int i = LanguageKeyIndex(key);
    // An unknown key maps to kLanguageKeyCount, one past the last slot, which the index overload
    // answers with its static empty string.
    return Text(i < 0 ? kLanguageKeyCount : static_cast<size_t>(i));
}

const std::u16string& CLanguageTable::Text(size_t keyIndex) const {
    static const std::u16string empty;
    return keyIndex < texts_.size() ? texts_[keyIndex] : empty;
}

CLanguageTable& LanguageTable() {
    // Built on first use, so it is empty until the first LoadLanguageFile.
    static CLanguageTable table;
    return table;
}

const std::u16string& LangText(std::string_view key) { return LanguageTable().Text(key); }

namespace {
// Strips spaces and tabs at both ends, and a '\r' at the end, so lines of a file with CRLF line
// ends compare like LF lines.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

int ParseIniInt(std::u16string_view text, std::u16string_view section, std::u16string_view key, int fallback) {
    bool inSection = false;
    size_t pos = 0;
    // The condition is <= rather than < so that a last line without '\n' is still read. Empty text
    // makes one pass over an empty line and then stops with pos 1.
    while (pos <= text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            const size_t close = line.find(u']');
            // A '[' with no ']' leaves the reader outside every section, so the keys after it are
            // skipped.
            inSection = close != std::u16string_view::npos && AsciiEqualNoCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos || !AsciiEqualNoCase(Trim(line.substr(0, eq)), key)) continue;
        const std::u16string_view value = Trim(line.substr(eq + 1));
        size_t i = 0;
        bool negative = false;
        // A sign is taken once. The value must then start with a digit, or the key gives fallback
        // and the search stops.
        if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) negative = value[i++] == u'-';
        if (i >= value.size() || value[i] < u'0' || value[i] > u'9') return fallback;
        int64_t n = 0;
        // Only the leading digits count: "7abc" gives 7. The value is clamped at 0x7FFFFFFF while
        // accumulating, so long digit runs cannot overflow; "-99999999999" gives -2147483647.
        for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
            n = n * 10 + (value[i] - u'0');
            if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
        }
        // The first matching key in the section decides the result, even when it has no number; a
        // later duplicate is never reached.
        return static_cast<int>(negative ? -n : n);
    }
    return fallback;
}

bool InstallLanguageIsChinese(std::u16string_view installDir, IIniReader& ini) {
    // Any value other than 1, including the fallback 0 for a missing file, section or key, means
    // English.
    return ini.ReadInt(InstallPath(installDir, u"skins\\languagetype.ini"), u"languagetype", u"value", 0) == 1;
}

StartLanguage ChooseStartLanguage(CLanguageTable& table, std::u16string_view installDir, IIniReader& ini) {
    const bool chinese = InstallLanguageIsChinese(installDir, ini);
    SetUiChinese(chinese);
    SetInstallChinese(chinese);
    // Both indexes 1 and 2 exist in kLanguages, so the dereference always has a row.
    const LanguageInfo& language = *FindLanguage(chinese ? 1 : 2);
    table.LoadLanguageFile(InstallPath(installDir, language.file));
    return {chinese, language.flagPicture};
}

SwitchOutcome SwitchLanguage(CLanguageTable& table, std::u16string_view installDir, uintptr_t wParam,
                             intptr_t index, bool menuOpen, ILanguageIndexStore& store) {
    SwitchOutcome out;
    const bool startup = wParam == kStartupSwitch;
    // Index 0 is always ignored. A wParam other than kStartupSwitch counts as a menu choice, and
    // it is acted on only while the menu is open.
    if (index == 0 || (!startup && !menuOpen)) return out;
    out.handled = true;
    // Cleared first so that an index with no row (13, or a negative one) leaves the interface
    // non-Chinese.
    SetUiChinese(false);
    // A negative lParam wraps here: -1 becomes 0xFFFFFFFF. That wrapped value is what is written
    // to the store below.
    const uint32_t value = static_cast<uint32_t>(index);
    // Negative indexes skip the lookup. For them and for indexes past 12, nothing is loaded and
    // flagPicture stays 0.
    if (const LanguageInfo* language = index > 0 ? FindLanguage(value) : nullptr) {
        SetUiChinese(language->uiChinese);
        table.LoadLanguageFile(InstallPath(installDir, language->file));
        out.loaded = true;
        out.flagPicture = language->flagPicture;
    }
    // The index is written for every handled message, whether a row exists or not, and even when
    // it names the language already shown.
    out.indexWritten = store.WriteLanguageIndex(value);
    out.closeMenu = !startup;
    return out;
}

}  // namespace n640
