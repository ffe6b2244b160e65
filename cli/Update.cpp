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
#include <utility>

#include "cli/Args.h"
#include "cli/Help.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/TerminalText.h"
#include "i18n/XmlDocument.h"
#include "platform/File.h"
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

// PortError from an errno value of a call made here.
PortError ErrnoError(int error) {
    const Failure kind = error == ENOENT || error == ENOTDIR                  ? Failure::NotFound
                         : error == EACCES || error == EPERM || error == EROFS ? Failure::AccessDenied
                                                                                : Failure::Other;
    return {kind, std::strerror(error)};
}

PortError Refused(std::string words) { return {Failure::Other, std::move(words)}; }

// The image's replacing write through the file port (its temporary file beside the target, put in
// place at the end), which SIGINT, SIGTERM or SIGHUP ending the tool meanwhile also removes.
class CStagedImage {
public:
    CStagedImage(IFiles& files, const fs::path& target) : files_(files), write_(std::in_place, files, target) {}
    ~CStagedImage() {
        {
            CSignalsBlocked blocked;
            write_.reset();
            gStagingSet = 0;
        }
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }
    CStagedImage(const CStagedImage&) = delete;
    CStagedImage& operator=(const CStagedImage&) = delete;

    // Creates the temporary file beside the target.
    PortError Open() {
        const std::string name = write_->Temporary().string();
        if (name.size() >= sizeof gStaging) return Refused("the path is too long");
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
        if (write_->Open() != Failure::None) {
            const fs::path dir = write_->Target().parent_path().empty() ? fs::path(".") : write_->Target().parent_path();
            return Said("cannot create a file in " + ShownPath(dir));
        }
        std::memcpy(gStaging, name.c_str(), name.size() + 1);
        gStagingSet = 1;
        return {};
    }

    PortError Write(std::string_view bytes) {
        if (write_->Write(bytes.data(), bytes.size()) != Failure::None) return Said("cannot write " + ShownPath(write_->Temporary()));
        return {};
    }

    // Flushes the file and puts it in the place of the target, which must still be absent or a
    // regular file. The target keeps its mode; a new one has the user's default.
    PortError PutInPlace() {
        if (write_->Finish() != Failure::None) return Said("cannot write " + ShownPath(write_->Temporary()));
        const fs::path& target = write_->Target();
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return Refused(ShownPath(target) + " is no longer a regular file");
        }
        CSignalsBlocked blocked;
        if (write_->PutInPlace() != Failure::None) return Said("cannot replace " + ShownPath(target));
        gStagingSet = 0;
        return {};
    }

private:
    // The port's reason after what failed.
    PortError Said(const std::string& what) const {
        const PortError port = files_.LastError();
        return {port.kind == Failure::None ? Failure::Other : port.kind, what + ": " + port.message};
    }

    IFiles& files_;
    std::optional<CReplacingWriter> write_;
    struct sigaction previous_[std::size(kEndingSignals)] {};
    bool installed_[std::size(kEndingSignals)] = {};
};

// ---- the download target ----------------------------------------------------------------------

// The file --download names, with its symbolic links followed; refused (with the reason) unless it
// is absent in an existing folder or a regular file this user may write.
struct DownloadTarget {
    fs::path file;
    PortError refused;
};

DownloadTarget ResolveTarget(CSession& s, const std::string& given) {
    if (!given.empty() && given.back() == '/') return {given, Refused("the name ends in '/', a folder")};
    DownloadTarget t;
    t.file = s.files().WriteTarget(given);
    struct stat st;
    if (::lstat(t.file.c_str(), &st) != 0) {
        if (errno != ENOENT) return {t.file, ErrnoError(errno)};
        const fs::path dir = t.file.parent_path().empty() ? fs::path(".") : t.file.parent_path();
        struct stat dirSt;
        if (::stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode)) {
            return {t.file, {Failure::NotFound, "its folder " + ShownPath(dir) + " does not exist"}};
        }
        return t;
    }
    if (S_ISLNK(st.st_mode)) return {t.file, ErrnoError(ELOOP)};
    if (S_ISDIR(st.st_mode)) return {t.file, Refused("it is a folder")};
    if (!S_ISREG(st.st_mode)) return {t.file, Refused("it is not a regular file")};
    if (::access(t.file.c_str(), W_OK) != 0) return {t.file, ErrnoError(errno)};
    return t;
}

// A downloaded image: its size and digest, or why there is none.
struct DownloadedImage {
    uint64_t size = 0;
    Sha256Digest digest{};
    PortError error;
};

// Fetches the image into a staging file beside the target, checks it and puts it in place.
DownloadedImage DownloadImage(IFiles& files, const fs::path& target, const UpdateDescription& found) {
    DownloadedImage image;
    std::optional<Sha256Digest> expected;
    if (!IsBlank(found.sha256)) {
        expected = ParseSha256(found.sha256);
        if (!expected) {
            image.error = Refused("the description's sha256 is not 64 hexadecimal digits");
            return image;
        }
    }
    CStagedImage staging(files, target);
    if ((image.error = staging.Open()).kind != Failure::None) return image;
    CSha256 sha;
    const FetchSink sink = [&](std::string_view piece) {
        sha.Update(piece.data(), piece.size());
        image.size += piece.size();
        return staging.Write(piece);
    };
    if ((image.error = CurlFetch(Utf16ToUtf8(found.newfile), kImageLimits, sink, nullptr)).kind != Failure::None) {
        return image;
    }
    if (image.size == 0) {
        image.error = {Failure::Network, "the server sent an empty image"};
        return image;
    }
    image.digest = sha.Final();
    if (expected && *expected != image.digest) {
        image.error = {Failure::Network, "the image does not match its sha256 (it has " + Sha256Hex(image.digest) + ")"};
        return image;
    }
    image.error = staging.PutInPlace();
    return image;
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
        target = ResolveTarget(s, *a.download);
        if (target->refused.kind != Failure::None) {
            s.err() << "n640ctl update: cannot download to " << ShownPath(*a.download) << ": " << target->refused.message
                    << "\n";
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
    const FetchSink keep = [&](std::string_view piece) {
        bytes.append(piece);
        return PortError{};
    };
    bool fetched = false;
    if (!IsDownloadAddress(address)) {
        reason = "the server address is not an http:// or https:// address";
    } else {
        const PortError fetch = CurlFetch(Utf16ToUtf8(address), kDescriptionLimits, keep, nullptr);
        fetched = fetch.kind == Failure::None;
        reason = fetch.message;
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

    if (!IsDownloadAddress(found.newfile)) {
        reason = "refused image address: only http:// and https:// addresses are fetched";
    } else if (const DownloadedImage image = DownloadImage(s.files(), target->file, found);
               image.error.kind != Failure::None) {
        reason = "download: " + image.error.message;
    } else {
        out << "downloaded " << ShownPath(target->file) << " (" << image.size << " bytes, sha256 "
            << Sha256Hex(image.digest) << ")\n";
        if (a.json) {
            json.downloaded = UpdateJson::Download{target->file.string(), image.size, Sha256Hex(image.digest)};
            WriteUpdateJson(s.out(), json);
        }
        return kExitOk;
    }
    s.err() << EscapeForTerminal(reason) << "\n" << Utf8(DownloadFailedText(chinese)) << "\n";
    return kExitFailure;
}

} // namespace n640::cli
