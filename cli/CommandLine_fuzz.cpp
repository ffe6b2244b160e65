// libFuzzer target: random command lines of n640ctl, parsed and run in this process on a scratch
// folder and the simulated mouse. Besides the sanitizers (no crash) it checks that every run ends
// with one of the three exit statuses, that no wait really sleeps (no hang), and that nothing is
// written beside the scratch folder.
//
// The input is a list of words separated by zero bytes. A word that starts with byte 0x01 stands
// for an entry of a vocabulary of the tool's own words (its second byte picks it), so that whole
// commands are found quickly; any other word is taken as it is. Command lines that could reach
// outside the scratch folder are not run: a word with "/" or "..", a hidraw device, and the
// update check (which goes to the network).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "platform/Clock.h"
#include "testing/FuzzCheck.h"

namespace {

namespace fs = std::filesystem;
using n640::testing::FuzzCheck;

const char* const kVocabulary[] = {
    // commands and subcommands
    "devices", "info", "apply", "show", "new", "set", "slots", "select", "macros", "reports", "sim", "lang",
    "list", "show", "delete", "rename", "reset", "check", "get",
    // settings and values
    "button", "dpi", "rate", "light", "colour", "brightness", "breath-speed", "cycle-speed", "pointer-speed",
    "own-colours", "precision", "wheel-lines", "1", "2", "3", "5", "6", "0", "250", "1000", "500,1000,2000",
    "#FF8000", "on", "off", "screen", "steady", "left", "right", "back", "wheel-up", "Click", "Menu", "SNIPE",
    "Ctrl+C", "macro:0x15000001", "0x15000001", "disable", "default", "Customize", "str_ok", "Reload",
    // options and their values
    "--data-dir", "--device", "--macros", "--lang", "--server", "--download", "--help", "-h", "--", "-",
    "--device=sim", "sim", "sim:mouse.bin", "sim:p.cfg", "en", "sc", "--data-dir=d", "d", "", "--json", "--version",
    // file names of the scratch folder
    "p.cfg", "q.cfg", "Macro.cfg", "mouse.bin", "x.xml", ".", "Profile",
};
constexpr size_t kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];

// Counts the waits instead of sleeping.
class CNoSleep final : public n640::IClock {
public:
    void Sleep(uint32_t ms) override { now_ += ms; }
    uint64_t TickMs() override { return now_; }

private:
    uint64_t now_ = 0;
};

// outer/scratch is the scratch folder: the working folder (scratch/work) and the home folder
// (scratch/home) are in it, and outer holds nothing else. A write beside the working folder lands
// in scratch; one further out would show in outer.
struct Scratch {
    fs::path outer, scratch, work, home;
};

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

const Scratch& TheScratch() {
    // Never destroyed: the exit handler below still needs it.
    static const Scratch& scratch = *[] {
        auto* made = new Scratch;
        Scratch& s = *made;
        std::string pattern = (fs::temp_directory_path() / "n640ctl-fuzz-XXXXXX").string();
        FuzzCheck(::mkdtemp(pattern.data()) != nullptr);
        s.outer = pattern;
        s.scratch = s.outer / "scratch";
        s.work = s.scratch / "work";
        s.home = s.scratch / "home";
        fs::create_directories(s.work);
        fs::create_directories(s.home);
        // The default data directory ($XDG_DATA_HOME/...) and the install folder beside the binary.
        ::setenv("HOME", s.home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", s.home.c_str(), 1);
        ::unsetenv("N640_SIM_FAIL");
        ::unsetenv("N640_SIM_UNPLUG_AFTER");
        ::unsetenv("N640_SIM_SLOW_MS");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(TheScratch().outer, ec);
        });
        return made;
    }();
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace n640::cli;
    const Scratch& scratch = TheScratch();

    std::vector<std::string> argv(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            argv.emplace_back();
        } else if (data[i] == 1 && argv.back().empty() && i + 1 < size) {
            argv.back() = kVocabulary[data[++i] % kVocabularySize];
        } else {
            argv.back().push_back(static_cast<char>(data[i]));
        }
    }
    if (argv.size() > 24) return 0;
    for (const std::string& word : argv) {
        if (word.find('/') != std::string::npos || word.find("..") != std::string::npos) return 0;
    }
    const ParseResult parsed = ParseArgs(argv);
    if (parsed.error.empty()) {
        const Args& a = parsed.args;
        if (!a.words.empty() && a.words[0] == "update") return 0;
        if ((a.given & kOptDevice) != 0 && a.device.rfind("sim", 0) != 0) return 0;
        // Never the hidraw devices of this machine: the simulated mouse unless a sim is named.
        if ((a.given & kOptDevice) == 0) argv.push_back("--device=sim:mouse.bin");
    }

    // The run's relative names are names in the working folder; the fuzzer's own (its corpus) are
    // relative to the folder it was started in, which is restored at once.
    std::error_code ec;
    const fs::path started = fs::current_path();
    fs::current_path(scratch.work);
    std::ostringstream out, err;
    CNoSleep clock;
    const int status = RunCli(argv, out, err, clock);
    FuzzCheck(fs::equivalent(fs::current_path(ec), scratch.work, ec));
    fs::current_path(started);
    FuzzCheck(status == kExitOk || status == kExitFailure || status == kExitUsage);

    FuzzCheck(Listing(scratch.outer) == std::set<std::string>{"scratch"});
    // What the runs leave grows: the working folder starts over now and then (a data directory
    // is seeded again in the next run that needs it).
    if (Listing(scratch.work).size() > 12 || Listing(scratch.scratch).size() > 4) {
        for (const auto& entry : fs::directory_iterator(scratch.work)) fs::remove_all(entry.path(), ec);
        for (const auto& entry : fs::directory_iterator(scratch.scratch)) {
            if (entry.path() != scratch.work && entry.path() != scratch.home) fs::remove_all(entry.path(), ec);
        }
    }
    return 0;
}
