/*
 * Turns the folders the system names into this program's data folders, and fills the install and
 * data folders of a run from explicit choices or these defaults.
 */
#include "platform/Directories.h"

namespace n640 {

std::u16string WindowsDataDir(std::u16string_view base) {
    std::u16string dir(base);
    // D:\tmp gains a backslash while a base ending in one keeps it; an empty base gets none.
    if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir.push_back(u'\\');
    dir += u"ZENTU\\N640";
    return dir;
}

std::filesystem::path XdgDataDir(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && *xdgDataHome) {
        std::filesystem::path base(xdgDataHome);
        // A relative value falls through to HOME.
        if (base.is_absolute()) return base / "zentu-n640";
    }
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "zentu-n640";
    return {};
}

AppDirs ResolveDirs(const std::optional<std::filesystem::path>& installDir,
                    const std::optional<std::filesystem::path>& dataDir) {
    AppDirs dirs;
    dirs.installDir = installDir ? *installDir : ExecutableDir();
    dirs.dataDir = dataDir ? *dataDir : DefaultDataDir();
    return dirs;
}

} // namespace n640
