// n640ctl update check against a local HTTP server started by the test, with the simulated mouse
// (firmware 17). Every run of the tool has its proxy set to a closed port on 127.0.0.1 (only the
// test's server is reached directly), so no run can ever go out to the network.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/TerminalText.h"
#include "testing/TempDir.h"
#include "update/Sha256.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::string Sha(const std::string& bytes) { return n640::Sha256Hex(n640::Sha256(bytes)); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// How a run of the tool is started.
struct Options {
    bool server = true;             // --server with the test's server
    std::vector<std::string> env;   // NAME=VALUE added to the environment, replacing a variable of that name
    std::function<void()> inChild;  // runs in the new process before the tool starts
};

class UpdateCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(www_ = dir_ / "www");
        fs::create_directories(dl_ = dir_ / "dl");
        const char* source = std::getenv("N640_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string command = "exec python3 '" + std::string(source) + "/update/testing/update_server.py' '" +
                                    www_.string() + "' 120";
        server_ = ::popen(command.c_str(), "r");
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(std::fscanf(server_, "%d %d", &port_, &pid_), 2);
        url_ = "http://127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (server_ != nullptr) ::pclose(server_);
    }

    fs::path DescriptionFile() const { return www_ / "software" / "n640" / "update.xml"; }
    void Describe(const std::string& current, const std::string& newfile, const std::string& sha = "") {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><firmware><current>" + current +
                          "</current><newfile>" + newfile + "</newfile>";
        if (!sha.empty()) xml += "<sha256>" + sha + "</sha256>";
        WriteText(DescriptionFile(), xml + "</firmware></root>\n");
    }
    // A newer firmware whose image fw.bin holds these bytes.
    void Offer(const std::string& image, const std::string& sha = "") {
        WriteText(www_ / "fw.bin", image);
        Describe("18", url_ + "/fw.bin", sha);
    }
    int Requests() {
        const std::string log = ReadText(www_ / "requests.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    struct Result {
        int status = -1;  // the exit status, -1 when a signal ended the tool
        int signal = 0;
        std::string out;
        std::string err;
    };
    // Starts n640ctl update check with extra arguments.
    pid_t Start(const std::vector<std::string>& extra, const Options& o = {}) {
        std::vector<std::string> argv = {N640CTL_PATH, "--data-dir", (dir_ / "data").string(), "--device",
                                         "sim:" + (dir_ / "mouse.bin").string(), "update", "check"};
        if (o.server) argv.insert(argv.end(), {"--server", url_});
        argv.insert(argv.end(), extra.begin(), extra.end());
        // Any address but the test's server goes to a closed port.
        std::vector<std::string> env = {"http_proxy=http://127.0.0.1:1", "https_proxy=http://127.0.0.1:1",
                                        "all_proxy=http://127.0.0.1:1", "no_proxy=127.0.0.1"};
        env.insert(env.end(), o.env.begin(), o.env.end());
        std::vector<std::string> taken;
        for (const auto& e : env) taken.push_back(e.substr(0, e.find('=')));
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::find(taken.begin(), taken.end(), name) == taken.end()) env.push_back(entry);
        }
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = (dir_ / ("out-" + std::to_string(++runs_))).string();
        const std::string err = out + ".err";
        outputs_.push_back(out);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const int in = ::open("/dev/null", O_RDONLY);
            const int o1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int o2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(o1, 1);
            ::dup2(o2, 2);
            if (o.inChild) o.inChild();
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        pids_.push_back(pid);
        return pid;
    }
    Result Wait(pid_t pid) {
        int raw = 0;
        Result r;
        if (::waitpid(pid, &raw, 0) != pid) return r;
        const size_t i = std::find(pids_.begin(), pids_.end(), pid) - pids_.begin();
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        r.out = ReadText(outputs_[i]);
        r.err = ReadText(outputs_[i] + ".err");
        return r;
    }
    Result Check(const std::vector<std::string>& extra = {}, const Options& o = {}) { return Wait(Start(extra, o)); }
    Result Download(const fs::path& target, const Options& o = {}) {
        return Check({"--download", target.string()}, o);
    }

    n640::testing::CTempDir temp_;
    fs::path dir_ = temp_.path(), www_, dl_;
    FILE* server_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
    std::string url_;
    int runs_ = 0;
    std::vector<pid_t> pids_;
    std::vector<std::string> outputs_;
};

const char* const kLatest = "Firmware is the latest version.";
const char* const kFailed = "New-version firmware download failed.";

TEST_F(UpdateCliTest, ReportsWhatTheServerOffers) {
    struct Case {
        const char* name;
        std::string current;
        bool newer;
    };
    const Case cases[] = {
        {"newer", "18", true}, {"same", "17", false}, {"older", "12", false}, {"letter first", "V18", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Describe(c.current, url_ + "/fw.bin");
        const Result r = Check();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("mouse firmware: V 0.1.7 (17)"), std::string::npos) << r.out;
        if (c.newer) {
            EXPECT_NE(r.out.find("new firmware available: 18 (the mouse has 17)"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("image: " + url_ + "/fw.bin"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find(kLatest), std::string::npos) << r.out;
        }
    }
    EXPECT_EQ(Requests(), 4);
}

// Whenever no usable description arrived the tool says so, with the reason, and exits with 3:
// never "latest version".
TEST_F(UpdateCliTest, ACheckThatGotNoUsableAnswerSaysWhyAndExitsWith3) {
    const fs::path install = dir_ / "install";
    WriteText(install / "Profile" / "ConfigInfo.cfg", "");
    struct Case {
        const char* name;
        std::string description;  // empty: none on the server
        std::string delay;
        std::vector<std::string> args;
        std::string reason;
        std::string serverSetting;  // non-empty: no --server; the install folder's setting instead
    };
    const std::string good = "<root><firmware><current>18</current><newfile>" + url_ + "/fw.bin</newfile></firmware></root>";
    const Case cases[] = {
        {"missing", "", "", {}, "the server answered HTTP 404", ""},
        {"refused", good, "", {"--server", "http://127.0.0.1:1"}, "127.0.0.1 port 1", ""},
        // The tool gives up at 2 s like the driver's timer.
        {"slow", good, "3", {}, "timed out", ""},
        {"truncated", "<root><firmware><current>18", "", {}, "not well-formed", ""},
        {"no version", "<root><firmware><newfile>x</newfile></firmware></root>", "", {}, "names no firmware version", ""},
        {"ftp setting", good, "", {}, "not an http:// or https:// address", "ftp://127.0.0.1"},
        {"file setting", good, "", {}, "not an http:// or https:// address", "file:///etc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(DescriptionFile());
        fs::remove(DescriptionFile().string() + ".delay");
        if (!c.description.empty()) WriteText(DescriptionFile(), c.description);
        if (!c.delay.empty()) WriteText(DescriptionFile().string() + ".delay", c.delay);
        Options o;
        // A case that names its own server gives the only --server (an option is given once).
        if (std::find(c.args.begin(), c.args.end(), "--server") != c.args.end()) o.server = false;
        if (!c.serverSetting.empty()) {
            WriteText(install / "FWUpdate" / "UpdateServer.ini", "[Server]\nHost=" + c.serverSetting + "\n");
            o.server = false;
            o.env.push_back("N640_INSTALL_DIR=" + install.string());
        }
        const Result r = Check(c.args, o);
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.err.find("could not check: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(kLatest), std::string::npos) << r.out;
    }
}

TEST_F(UpdateCliTest, ABlankOrMalformedServerIsAUsageError) {
    for (const std::string server : {" ", "\t", "http://127.0.0.1\n", "http://127.0.0.1 x", "ftp://127.0.0.1",
                                     "file:///tmp", "http://", "http://user@127.0.0.1", "127.0.0.1/?q"}) {
        SCOPED_TRACE(server);
        const Result r = Check({"--server", server}, Options{false, {}, {}});
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("--server needs an http:// or https:// address"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(), 0);
    // A bare host is taken as http://, as in the install folder's setting.
    Describe("17", url_ + "/fw.bin");
    const Result r = Check({"--server", "127.0.0.1:" + std::to_string(port_)}, Options{false, {}, {}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Requests(), 1);
}

TEST_F(UpdateCliTest, DownloadsTheImageOnlyFromHttpAndWhenTheDigestMatches) {
    const std::string image(5000, '\x5A');
    const std::string good = Sha(image);
    WriteText(www_ / "fw.bin", image);
    const fs::path target = dl_ / "image.bin";
    struct Case {
        const char* name;
        std::string newfile;
        std::string sha;
        std::string failure;  // empty: downloaded
        int requests;         // made by this run
    };
    const Case cases[] = {
        {"no digest", url_ + "/fw.bin", "", "", 2},
        {"matching digest", url_ + "/fw.bin", good, "", 2},
        {"upper-case digest", url_ + "/fw.bin", " " + Upper(good) + " ", "", 2},
        {"wrong digest", url_ + "/fw.bin", std::string(64, 'f'), "the image does not match its sha256", 2},
        {"digest not hex", url_ + "/fw.bin", "xyz", "sha256 is not 64 hexadecimal digits", 1},
        {"unreachable image", url_ + "/absent.bin", "", "the server answered HTTP 404", 2},
        {"local file address", "file:///C:/x.bin", "", "only http:// and https://", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        Describe("18", c.newfile, c.sha);
        const int before = Requests();
        const Result r = Download(target);
        EXPECT_EQ(Requests() - before, c.requests);
        if (c.failure.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadText(target), image);
            EXPECT_NE(r.out.find("(5000 bytes, sha256 " + good + ")"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(kFailed), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(Entries(dl_), c.failure.empty() ? std::set<std::string>{"image.bin"} : std::set<std::string>{});
    }
}

// Only a regular file (or nothing) is replaced; a symbolic link is written through to its target,
// and anything else is refused, with the reason, before the server is asked.
TEST_F(UpdateCliTest, TheTargetIsARegularFileOrAbsentAndLinksAreWrittenThrough) {
    const std::string image(3000, 'i');
    Offer(image);
    ASSERT_EQ(::mkfifo((dl_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dl_ / "folder");
    fs::create_symlink("/dev/null", dl_ / "to-null");
    fs::create_symlink("fifo", dl_ / "to-fifo");
    fs::create_symlink("loop", dl_ / "loop");
    struct Refused {
        std::string target;
        std::string reason;
    };
    const Refused refused[] = {
        {(dl_ / "fifo").string(), "it is not a regular file"},
        {(dl_ / "to-null").string(), "it is not a regular file"},
        {(dl_ / "to-fifo").string(), "it is not a regular file"},
        {(dl_ / "folder").string(), "it is a folder"},
        {(dl_ / "new.bin/").string(), "ends in '/'"},
        {(dl_ / "no-folder" / "x.bin").string(), "does not exist"},
        {(dl_ / "loop").string(), "symbolic links"},
    };
    const std::set<std::string> before = Entries(dl_);
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.target);
        const Result r = Check({"--download", c.target});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot download to"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(), 0);
    EXPECT_EQ(Entries(dl_), before);
    EXPECT_TRUE(fs::is_fifo(dl_ / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dl_ / "to-null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Through a link to an existing file, and through a dangling one: the link stays, its target
    // gets the image, an existing file keeps its mode.
    WriteText(dir_ / "real" / "old.bin", "old");
    fs::permissions(dir_ / "real" / "old.bin", fs::perms(0640));
    fs::create_symlink(dir_ / "real" / "old.bin", dl_ / "to-old");
    fs::create_symlink("../real/new.bin", dl_ / "to-new");
    for (const char* link : {"to-old", "to-new"}) {
        SCOPED_TRACE(link);
        const Result r = Download(dl_ / link);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dl_ / link));
        EXPECT_EQ(ReadText(dl_ / link), image);
    }
    EXPECT_EQ(ModeOf(dir_ / "real" / "old.bin"), 0640u);
    EXPECT_EQ(Entries(dir_ / "real"), (std::set<std::string>{"old.bin", "new.bin"}));
}

// The image is staged under a name of its own, created for this run: a user's files beside the
// target are never written, replaced or removed, whatever the outcome.
TEST_F(UpdateCliTest, StagingNeverTouchesAnotherFileAndTheImageGetsTheRightMode) {
    const std::string image(4000, 'n');
    WriteText(dl_ / "image.bin.download", "mine");
    fs::permissions(dl_ / "image.bin.download", fs::perms(0755));
    WriteText(dl_ / "image.bin", "old");
    fs::permissions(dl_ / "image.bin", fs::perms(0600));
    Offer(image, std::string(64, '0'));  // wrong digest
    Result r = Download(dl_ / "image.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadText(dl_ / "image.bin"), "old");

    Offer(image, Sha(image));
    r = Download(dl_ / "image.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(dl_ / "image.bin"), image);
    EXPECT_EQ(ModeOf(dl_ / "image.bin"), 0600u);
    EXPECT_EQ(ReadText(dl_ / "image.bin.download"), "mine");
    EXPECT_EQ(ModeOf(dl_ / "image.bin.download"), 0755u);
    EXPECT_EQ(Entries(dl_), (std::set<std::string>{"image.bin", "image.bin.download"}));

    // A new file has the default mode of the user's umask.
    Options o;
    o.inChild = [] { ::umask(027); };
    r = Download(dl_ / "fresh.bin", o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(dl_ / "fresh.bin"), 0640u);
}

// Nothing goes through TMPDIR: a missing, unusable or empty TMPDIR changes nothing, and names
// planted where an earlier version put its temporary files are never followed.
TEST_F(UpdateCliTest, TemporaryFilesAreNeitherPredictableNorInTmpdir) {
    const std::string image(2000, 't');
    Offer(image, Sha(image));
    WriteText(dir_ / "a-file", "x");
    fs::create_directory(dir_ / "tmp");
    for (const std::string& tmpdir : {(dir_ / "missing").string(), (dir_ / "a-file").string(), std::string(),
                                     (dir_ / "tmp").string()}) {
        SCOPED_TRACE(tmpdir);
        fs::remove(dl_ / "image.bin");
        Options o;
        o.env.push_back("TMPDIR=" + tmpdir);
        const Result r = Download(dl_ / "image.bin", o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(ReadText(dl_ / "image.bin"), image);
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    EXPECT_EQ(ReadText(dir_ / "a-file"), "x");

    // Links planted under the names of the process that will run the tool.
    WriteText(dir_ / "victim1", "precious");
    WriteText(dir_ / "victim2", "precious");
    WriteText(dir_ / "victim3", "precious");
    const fs::path tmp = dir_ / "tmp", victim1 = dir_ / "victim1", victim2 = dir_ / "victim2",
                   victim3 = dir_ / "victim3";
    const fs::path target = dl_ / "planted.bin";
    Options o;
    o.env.push_back("TMPDIR=" + tmp.string());
    o.inChild = [&] {
        const std::string pid = std::to_string(::getpid());
        const std::string description = (tmp / ("n640ctl-update-" + pid + ".xml")).string();
        ::symlink(victim1.c_str(), (description + ".n640-new-" + pid).c_str());
        ::symlink(victim2.c_str(), (target.string() + ".download.n640-new-" + pid).c_str());
        // The name the file port's replacing write uses: the link is removed, never followed.
        ::symlink(victim3.c_str(), (target.string() + ".n640-new-" + pid).c_str());
    };
    const Result r = Download(target, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(target), image);
    EXPECT_EQ(ReadText(victim1), "precious");
    EXPECT_EQ(ReadText(victim2), "precious");
    EXPECT_EQ(ReadText(victim3), "precious");
    for (const std::string& name : Entries(dl_)) EXPECT_NE(name.rfind("planted.bin.n640-new-", 0), 0u) << name;
}

// Each failure names its own cause; a path is used as given.
TEST_F(UpdateCliTest, FailuresGiveTheirRealReason) {
    // A '\' is part of a name: the image is checked as it arrived, never read back from a
    // neighbour whose name differs in '/'.
    const std::string image(1000, 'g'), bad(1000, 'b');
    WriteText(www_ / "fw.bin", bad);
    Describe("18", url_ + "/fw.bin", Sha(image));
    WriteText(dl_ / "a" / "b.bin", image);
    WriteText(dl_ / "a" / "b.bin.download", image);
    const fs::path backslashed = dl_ / "a\\b.bin";
    Result r = Download(backslashed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the image does not match its sha256"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(backslashed));

    Offer(image, Sha(image));
    r = Download(backslashed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(backslashed), image);
    EXPECT_EQ(ReadText(dl_ / "a" / "b.bin"), image);

    // Parallel downloads of one file each succeed; the file ends up whole.
    WriteText(www_ / "fw.bin.delay", "1");
    std::vector<pid_t> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(Start({"--download", (dl_ / "same.bin").string()}));
    for (pid_t pid : runs) {
        r = Wait(pid);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(ReadText(dl_ / "same.bin"), image);
    EXPECT_EQ(Entries(dl_), (std::set<std::string>{"a", "a\\b.bin", "same.bin"}));
}

// A write that fails on the way (the disk fills up: here the file size limit of the process) or a
// folder where no file can be created: the old file stays as it was, no temporary file is left,
// and the reason is the system's.
TEST_F(UpdateCliTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    const std::string image(200000, 'w');
    Offer(image, Sha(image));
    WriteText(dl_ / "image.bin", "old");
    Options full;
    full.inChild = [] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write over the limit then fails with EFBIG
        const struct rlimit limit = {50000, 50000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    Result r = Download(dl_ / "image.bin", full);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("download: cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kFailed), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dl_ / "image.bin"), "old");
    EXPECT_EQ(Entries(dl_), std::set<std::string>{"image.bin"});

    // /proc takes no new files, not even from root.
    r = Download("/proc/n640-image.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("download: cannot create a file in \"/proc\": "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("/proc/n640-image.bin"));
}

// The description and the image are capped while they arrive, and an empty image is refused.
TEST_F(UpdateCliTest, AnswersAreCappedWhileTheyArrive) {
    const std::string chunk(1 << 16, 'e');
    struct Case {
        const char* name;
        std::function<void()> serve;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"long description",
         [&] { WriteText(DescriptionFile(), "<root><!--" + std::string(70000, '-') + "--></root>"); }, 3,
         "larger than 65536 bytes"},
        {"endless description",
         [&] {
             WriteText(DescriptionFile(), chunk);
             WriteText(DescriptionFile().string() + ".endless", "");
         },
         3, "larger than 65536 bytes"},
        {"long image without digest", [&] { Offer(std::string((16 << 20) + 1, 'L')); }, 1,
         "larger than 16777216 bytes"},
        {"endless image",
         [&] {
             Offer(chunk);
             WriteText(www_ / "fw.bin.endless", "");
         },
         1, "larger than 16777216 bytes"},
        {"empty image", [&] { Offer(""); }, 1, "the server sent an empty image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(DescriptionFile().string() + ".endless");
        fs::remove(www_ / "fw.bin.endless");
        c.serve();
        const Result r = Download(dl_ / "image.bin");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(dl_));
    }
}

// An image that stops arriving ends the download after 15 s under 1 KiB/s, long before the
// overall limit of 5 minutes.
TEST_F(UpdateCliTest, AStalledImageEndsTheDownload) {
    Offer(std::string(4000, 's'));
    WriteText(www_ / "fw.bin.stall", "100 60");
    const Result r = Download(dl_ / "image.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too slow"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dl_));
}

// SIGINT, SIGTERM and SIGHUP in the middle of a download: the partial file goes, and the tool
// ends by that signal.
TEST_F(UpdateCliTest, EndingSignalsRemoveThePartialDownload) {
    Offer(std::string(4000, 'p'));
    WriteText(www_ / "fw.bin.stall", "100 60");
    WriteText(dl_ / "image.bin", "old");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = Start({"--download", (dl_ / "image.bin").string()});
        // Waits for the first 100 bytes in a new file beside the target.
        bool partial = false;
        for (int i = 0; i < 400 && !partial; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const auto& e : fs::directory_iterator(dl_)) {
                std::error_code ec;
                if (e.path().filename() != "image.bin" && fs::file_size(e.path(), ec) >= 100) partial = true;
            }
        }
        EXPECT_TRUE(partial);
        ::kill(pid, signal);
        const Result r = Wait(pid);
        EXPECT_EQ(r.signal, signal) << r.status << r.err;
        EXPECT_EQ(Entries(dl_), std::set<std::string>{"image.bin"});
        EXPECT_EQ(ReadText(dl_ / "image.bin"), "old");
    }
}

// Text from the server cannot recolour the terminal or forge lines of the output.
TEST_F(UpdateCliTest, ServerTextIsPrintedWithControlCharactersEscaped) {
    Describe("18\x1b[2J", url_ + "/fw.bin&#10;downloaded /etc/passwd\x1b]0;title\x07", "\xc2\x9b" "31m");
    const Result r = Check();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("newest firmware: 18\\e[2J\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/fw.bin\\ndownloaded /etc/passwd\\e]0;title\\x07\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\ndownloaded"), std::string::npos) << r.out;
    for (char c : r.out + r.err) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
}

TEST(TerminalText, EscapesEveryControlCharacter) {
    using n640::cli::EscapeForTerminal;
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, ü and 中", "plain text, ü and 中"},
        {"a\nb\rc\td\x1b[0m", "a\\nb\\rc\\td\\e[0m"},
        {std::string("nul\0x\x7f", 6), "nul\\x00x\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xc2\x9b" "31m", "c1 \\u009B31m"},
        {"bidi \xe2\x80\xae" "txt \xe2\x81\xa6 line\xe2\x80\xa8", "bidi \\u202Etxt \\u2066 line\\u2028"},
        {"bad \xff\xc3 \xed\xa0\x80", "bad \\xFF\\xC3 \\xED\\xA0\\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeForTerminal(in), out) << in;
}

} // namespace
