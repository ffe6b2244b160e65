#include "cli/Update.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "cli/Args.h"
#include "cli/Help.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/TerminalText.h"
#include "i18n/XmlDocument.h"
#include "platform/Text.h"
#include "update/Sha256.h"
#include "update/UpdateRules.h"
#include "update/linux/CurlFetch.h"

namespace n640::cli {

namespace fs = std::filesystem;

namespace {

// The driver gives up on the server after the support page's 2 seconds; so does the tool. The
// description is a few hundred bytes; an image is far below 16 MiB. A transfer that slows to a
// trickle ends long before the overall limit.
constexpr uint64_t kMaxDescriptionBytes = 64 * 1024;
constexpr uint64_t kMaxImageBytes = 16 * 1024 * 1024;
constexpr FetchLimits kDescriptionLimits{2000, 2000, kMaxDescriptionBytes, 0, 0};
constexpr FetchLimits kImageLimits{10000, 300000, kMaxImageBytes, 1024, 15};

int UpdateUsage(CSession& s, const std::string& message) {
    s.err() << "n640ctl update: " << message << "\n" << CommandHelp("update");
    return kExitUsage;
}

bool IsBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    }
    return true;
}

std::string Shown(std::u16string_view serverText) { return EscapeForTerminal(Utf8(serverText)); }
// Built by appending: GCC 12 at -O3 reports a false -Wrestrict for "literal" + std::string&&.
std::string ShownPath(const fs::path& p) {
    std::string text = "\"";
    text += EscapeForTerminal(p.string());
    text += '"';
    return text;
}

// --server: an http:// or https:// address (a bare host is taken as http://) with a host, and
// nothing a URL cannot hold. Nothing when the text is not such an address.
std::optional<std::u16string> ServerFromOption(const std::string& text) {
    std::u16string server = Utf8ToUtf16(text);
    for (char16_t c : server) {
        if (c <= 0x20 || c == 0x7F || c == u'?' || c == u'#') return std::nullopt;
    }
    if (server.find(u"://") == std::u16string::npos) server = u"http://" + server;
    if (!IsDownloadAddress(server)) return std::nullopt;
    return server;
}

// ---- the staging file, removed when a signal ends the tool ----------------------------------

char gStaging[4096];
volatile sig_atomic_t gStagingSet = 0;

void RemoveStagingAndEnd(int signal) {
    if (gStagingSet != 0) ::unlink(gStaging);
    // The handler was reset to the default: the signal, pending until this returns, ends the
    // process the way it would have without the handler.
    ::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Blocks the ending signals for its lifetime, so that creating or dropping the staging file and
// recording that happen as one step.
class CSignalsBlocked {
public:
    CSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndingSignals) sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~CSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    CSignalsBlocked(const CSignalsBlocked&) = delete;
    CSignalsBlocked& operator=(const CSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

// A file created under a unique name in the target's folder, written while the image arrives and
// renamed onto the target at the end. It is removed when anything fails, and when SIGINT, SIGTERM
// or SIGHUP ends the tool meanwhile.
class CStagingFile {
public:
    CStagingFile() = default;
    ~CStagingFile() {
        Drop();
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }
    CStagingFile(const CStagingFile&) = delete;
    CStagingFile& operator=(const CStagingFile&) = delete;

    // Creates the file exclusively beside target (mode 0600 until it is put in place).
    bool Create(const fs::path& target, std::string& error) {
        std::string hidden = ".";
        hidden += target.filename().string();
        hidden += ".n640-XXXXXX";
        std::string name = (target.parent_path() / hidden).string();
        if (name.size() >= sizeof gStaging) {
            error = "the path is too long";
            return false;
        }
        struct sigaction action {};
        action.sa_handler = RemoveStagingAndEnd;
        action.sa_flags = SA_RESETHAND;
        // One handler at a time: a second ending signal waits for the first to finish.
        sigemptyset(&action.sa_mask);
        for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
        CSignalsBlocked blocked;
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            // A signal ignored from the start (nohup) stays ignored.
            ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            installed_[i] = previous_[i].sa_handler != SIG_IGN;
            if (installed_[i]) ::sigaction(kEndingSignals[i], &action, nullptr);
        }
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
            error = "cannot create a file in " + ShownPath(dir) + ": " + std::strerror(errno);
            return false;
        }
        std::memcpy(gStaging, name.c_str(), name.size() + 1);
        gStagingSet = 1;
        path_ = name;
        return true;
    }

    bool Write(std::string_view bytes, std::string& error) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot write " + ShownPath(path_) + ": " + std::strerror(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Flushes the file with the given mode and renames it onto target, which must still be absent
    // or a regular file.
    bool PutInPlace(const fs::path& target, mode_t mode, std::string& error) {
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
            error = "cannot write " + ShownPath(path_) + ": " + std::strerror(errno);
            return false;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            error = "cannot write " + ShownPath(path_) + ": " + std::strerror(errno);
            return false;
        }
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = ShownPath(target) + " is no longer a regular file";
            return false;
        }
        CSignalsBlocked blocked;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            error = "cannot replace " + ShownPath(target) + ": " + std::strerror(errno);
            return false;
        }
        gStagingSet = 0;
        path_.clear();
        const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }

private:
    void Drop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        CSignalsBlocked blocked;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
        gStagingSet = 0;
    }

    int fd_ = -1;
    fs::path path_;
    struct sigaction previous_[std::size(kEndingSignals)] {};
    bool installed_[std::size(kEndingSignals)] = {};
};

// ---- the download target ----------------------------------------------------------------------

struct DownloadTarget {
    fs::path file;                 // the given path with its symbolic links followed
    std::optional<mode_t> mode;    // of the file it replaces
};

// The file --download names: absent (in an existing folder) or a regular file this user may
// write. A symbolic link is written through. Nothing, with the reason, for anything else.
std::optional<DownloadTarget> ResolveTarget(CSession& s, const std::string& given, std::string& reason) {
    if (!given.empty() && given.back() == '/') {
        reason = "the name ends in '/', a folder";
        return std::nullopt;
    }
    DownloadTarget t;
    t.file = s.files().WriteTarget(given);
    struct stat st;
    if (::lstat(t.file.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            reason = std::strerror(errno);
            return std::nullopt;
        }
        const fs::path dir = t.file.parent_path().empty() ? fs::path(".") : t.file.parent_path();
        struct stat dirSt;
        if (::stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)) {
            reason = "its folder " + ShownPath(dir) + " does not exist";
            return std::nullopt;
        }
        return t;
    }
    if (S_ISLNK(st.st_mode)) {
        reason = std::strerror(ELOOP);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = "it is a folder";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "it is not a regular file";
        return std::nullopt;
    }
    if (::access(t.file.c_str(), W_OK) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    t.mode = st.st_mode & 07777;
    return t;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Fetches the image into a staging file beside the target, checks it and puts it in place.
bool DownloadImage(const DownloadTarget& target, const UpdateDescription& found, std::string& reason,
                   uint64_t& size, Sha256Digest& digest) {
    std::optional<Sha256Digest> expected;
    if (!IsBlank(found.sha256)) {
        expected = ParseSha256(found.sha256);
        if (!expected) {
            reason = "the description's sha256 is not 64 hexadecimal digits";
            return false;
        }
    }
    CStagingFile staging;
    if (!staging.Create(target.file, reason)) return false;
    CSha256 sha;
    size = 0;
    const FetchSink sink = [&](std::string_view piece, std::string& error) {
        sha.Update(piece.data(), piece.size());
        size += piece.size();
        return staging.Write(piece, error);
    };
    if (!CurlFetch(Utf16ToUtf8(found.newfile), kImageLimits, sink, nullptr, reason)) return false;
    if (size == 0) {
        reason = "the server sent an empty image";
        return false;
    }
    digest = sha.Final();
    if (expected && *expected != digest) {
        reason = "the image does not match its sha256 (it has " + Sha256Hex(digest) + ")";
        return false;
    }
    // A file that appeared meanwhile gives its mode as well.
    struct stat st;
    const mode_t mode = target.mode ? *target.mode
                        : ::stat(target.file.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    return staging.PutInPlace(target.file, mode, reason);
}

} // namespace

namespace {

// What `update check --json` writes.
struct UpdateJson {
    struct Download {
        std::string file;
        uint64_t bytes = 0;
        std::string sha256;
    };
    std::string firmware;                 // "V 0.1.7", or the text for an unknown version
    std::optional<std::string> version;   // "17"; none without a mouse
    std::string description;              // the description's address
    std::string newest;                   // the description's version
    bool newer = false;
    std::optional<std::string> image;     // when newer
    std::optional<std::string> sha256;    // when newer and the description has one
    std::optional<Download> downloaded;   // with --download, after a download
};

void WriteUpdateJson(std::ostream& out, const UpdateJson& u) {
    CJsonWriter json(out);
    auto optional = [&json](std::string_view key, const std::optional<std::string>& value) {
        json.Key(key);
        if (value) json.String(*value);
        else json.Null();
    };
    json.BeginObject().Field("firmware", u.firmware);
    optional("version", u.version);
    json.Field("description", u.description).Field("newest", u.newest).Field("newer", u.newer);
    optional("image", u.image);
    optional("sha256", u.sha256);
    json.Key("downloaded");
    if (u.downloaded) {
        json.BeginObject()
            .Field("file", u.downloaded->file)
            .Field("bytes", static_cast<long long>(u.downloaded->bytes))
            .Field("sha256", u.downloaded->sha256)
            .EndObject();
    } else {
        json.Null();
    }
    json.EndObject();
}

} // namespace

int CmdUpdate(CSession& s) {
    const Args& a = s.args();
    if (a.words[1] != "check") return UpdateUsage(s, "needs check");
    const bool chinese = a.lang && *a.lang == "sc";

    std::u16string server;
    if (a.server) {
        const auto given = ServerFromOption(*a.server);
        if (!given) return UpdateUsage(s, "--server needs an http:// or https:// address with a host");
        server = *given;
    } else if (const auto install = s.InstallDir()) {
        server = ReadUpdateServer(UpdateFilesIn(*install).serverSetting);
    } else {
        server = std::u16string(kDefaultUpdateServer);
    }

    // A target the image could not be written to is refused before the server is asked.
    std::optional<DownloadTarget> target;
    if (a.download) {
        std::string reason;
        target = ResolveTarget(s, *a.download, reason);
        if (!target) {
            s.err() << "n640ctl update: cannot download to " << ShownPath(*a.download) << ": " << reason << "\n";
            return kExitFailure;
        }
    }

    // The mouse's version; without a mouse it reads as 0, as in the driver.
    std::u16string firmware;
    if (CUSBDriver* link = s.OpenMouse()) {
        const std::optional<int> version = link->GetFirmwareVersion();
        if (version && *version != 0) firmware = Utf8ToUtf16(std::to_string(*version));
    }
    // With --json the text goes nowhere; a check that got an answer ends in one document.
    std::ostringstream discarded;
    std::ostream& out = a.json ? discarded : s.out();
    UpdateJson json;
    json.firmware = Utf8(FirmwareVersionText(firmware));
    json.version = firmware.empty() ? std::nullopt : std::optional<std::string>(Utf8(firmware));
    out << "mouse firmware: " << Shown(FirmwareVersionText(firmware));
    if (!firmware.empty()) out << " (" << Shown(firmware) << ")";
    out << "\n";

    const std::u16string address = UpdateDescriptionAddress(server);
    json.description = Utf8(address);
    out << "description: " << Shown(address) << "\n";

    // The description stays in memory: nothing of it touches the disk.
    std::string bytes;
    std::string reason;
    const FetchSink keep = [&](std::string_view piece, std::string&) {
        bytes.append(piece);
        return true;
    };
    bool fetched = false;
    if (!IsDownloadAddress(address)) {
        reason = "the server address is not an http:// or https:// address";
    } else {
        fetched = CurlFetch(Utf16ToUtf8(address), kDescriptionLimits, keep, nullptr, reason);
    }
    CXmlDocument doc;
    UpdateDescription found;
    if (fetched) {
        found = ReadUpdateDescriptionBytes(doc, bytes);
        if (!doc.WellFormed()) {
            reason = "the description is not well-formed XML (" + Utf8(doc.ResultText()) + ")";
        } else if (IsBlank(found.current)) {
            reason = "the description names no firmware version";
        }
    }
    if (!fetched || !reason.empty()) {
        s.err() << "could not check: " << EscapeForTerminal(reason) << "\n";
        return kExitCouldNotCheck;
    }

    out << "newest firmware: " << Shown(found.current) << "\n";
    json.newest = Utf8(found.current);
    if (!IsNewerVersion(found.current, firmware)) {
        out << Utf8(UpToDateText(chinese)) << "\n";
        if (a.download) out << "nothing downloaded\n";
        if (a.json) WriteUpdateJson(s.out(), json);
        return kExitOk;
    }
    json.newer = true;
    json.image = Utf8(found.newfile);
    if (!found.sha256.empty()) json.sha256 = Utf8(found.sha256);
    out << "new firmware available: " << VersionNumber(found.current) << " (the mouse has "
            << VersionNumber(firmware) << ")\n"
            << "image: " << Shown(found.newfile) << "\n";
    if (!found.sha256.empty()) out << "sha256: " << Shown(found.sha256) << "\n";
    if (!target) {
        if (a.json) WriteUpdateJson(s.out(), json);
        return kExitOk;
    }

    uint64_t size = 0;
    Sha256Digest digest{};
    if (!IsDownloadAddress(found.newfile)) {
        reason = "refused image address: only http:// and https:// addresses are fetched";
    } else if (!DownloadImage(*target, found, reason, size, digest)) {
        reason = "download: " + reason;
    } else {
        out << "downloaded " << ShownPath(target->file) << " (" << size << " bytes, sha256 " << Sha256Hex(digest)
            << ")\n";
        if (a.json) {
            json.downloaded = UpdateJson::Download{target->file.string(), size, Sha256Hex(digest)};
            WriteUpdateJson(s.out(), json);
        }
        return kExitOk;
    }
    s.err() << EscapeForTerminal(reason) << "\n" << Utf8(DownloadFailedText(chinese)) << "\n";
    return kExitFailure;
}

} // namespace n640::cli
