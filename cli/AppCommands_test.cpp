// n640ctl rules, link, unlink and watch (without a display) as a process: what they print, their
// exit status and what AppProfiles.ini holds afterwards.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/CtlProcess_test.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;

using Result = n640::testing::CtlResult;
using n640::testing::ReadAll;

// Each test gets a fresh fixture and so its own temporary folder, whose "data" subfolder is the
// data directory of every run.
class AppCommandsTest : public ::testing::Test {
protected:
    // Runs n640ctl once under a 60-second timeout, so a hung run fails instead of stalling; env
    // comes first, as an env command that sets or removes variables, and args is shell text, which
    // is why tests quote patterns and build bytes with $(printf ...).
    Result Ctl(const std::string& args, const std::string& env = "") {
        return n640::testing::RunCtl(
            env + " timeout 60 " + std::string(N640CTL_PATH) + " --data-dir '" + (dir / "data").string() + "' " + args,
            dir / "out", dir / "err");
    }
    // The rules file as it lies on disk, so tests compare exact bytes, line endings and byte-order
    // marks.
    std::string Rules() { return ReadAll(dir / "data" / "AppProfiles.ini"); }

    n640::testing::CTempDir dir;
};

TEST_F(AppCommandsTest, LinkUnlinkAndListEditTheFileInPlace) {
    // Only the last part of the path, Game.EXE, becomes the pattern, with its case kept.
    Result r = Ctl("link 2 program /opt/games/Game.EXE");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "program Game.EXE -> profile 2\n");
    EXPECT_EQ(Rules(), "program Game.EXE = 2\n");

    // A line written by hand that is no rule is reported with its number and kept.
    {
        // Appending straight to the file stands for a hand edit.
        std::ofstream add(dir / "data" / "AppProfiles.ini", std::ios::app);
        add << "oops\n";
    }
    r = Ctl("link 3 title '*Ed?tor*'");
    EXPECT_EQ(r.status, 0);
    // The number is the 1-based line in the file: oops was written second.
    EXPECT_NE(r.err.find("AppProfiles.ini:2: no \"= SLOT\" (kept as it is): oops"), std::string::npos) << r.err;
    // The match ignores case and keeps the spelling already in the file.
    EXPECT_EQ(Ctl("link 5 program game.exe").status, 0);  // the same program: its slot changes in place
    EXPECT_EQ(Ctl("link 1 default").status, 0);
    // New rules go at the end, and the changed rule and the bad line keep their places.
    EXPECT_EQ(Rules(), "program Game.EXE = 5\noops\ntitle *Ed?tor* = 3\ndefault = 1\n");

    r = Ctl("rules");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "program Game.EXE -> profile 5\ntitle *Ed?tor* -> profile 3\ndefault -> profile 1\n");
    EXPECT_NE(r.err.find(":2: "), std::string::npos);

    EXPECT_EQ(Ctl("unlink program GAME.exe").status, 0);
    r = Ctl("unlink program other.exe");
    // A missing rule is a failure (1), not a usage error (2).
    EXPECT_EQ(r.status, 1);
    // Everything from "no rule" on must be the rest of stderr, so this message ends the output.
    EXPECT_EQ(r.err.substr(r.err.find("no rule")), "no rule for program other.exe\n");
    EXPECT_EQ(Ctl("unlink default").status, 0);
    EXPECT_EQ(Rules(), "oops\ntitle *Ed?tor* = 3\n");
}

TEST_F(AppCommandsTest, TextOfTheRulesFileIsEscapedOnTheTerminal) {
    fs::create_directories(dir / "data");
    // A rule and a bad line with an escape sequence, BEL, a lone CR, a C1 control, the
    // right-to-left override and a byte that is no UTF-8.
    {
        std::ofstream rules(dir / "data" / "AppProfiles.ini", std::ios::binary);
        // The first pattern opens with a sequence that would set the terminal's title, ended by
        // BEL; binary mode writes every byte as given.
        rules << "title \x1B]0;owned\x07*\xC2\x9B\xE2\x80\xAE = 2\n"
              << "junk \x1B[2J\rforged line\n"
              << "\xFF\xFE = 3\n";
    }
    // True only when none of the raw bytes reach the output.
    const auto clean = [](const std::string& text) {
        for (const char* bad : {"\x1B", "\x07", "\r", "\xC2\x9B", "\xE2\x80\xAE", "\xFF"}) {
            if (text.find(bad) != std::string::npos) return false;
        }
        return true;
    };
    Result r = Ctl("rules");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(clean(r.out) && clean(r.err)) << r.out << r.err;
    EXPECT_NE(r.out.find("title \\e]0;owned\\x07*\\u009B\\u202E -> profile 2"), std::string::npos) << r.out;
    // The lone CR becomes \r, so it cannot return to the line's start and print over the report.
    EXPECT_NE(r.err.find(":2: no \"= SLOT\" (kept as it is): junk \\e[2J\\rforged line\n"), std::string::npos) << r.err;
    // Bytes that are no UTF-8 show as \x with two hex digits.
    EXPECT_NE(r.err.find(":3: not UTF-8 text (kept as it is): \\xFF\\xFE = 3\n"), std::string::npos) << r.err;
    // link reports the same lines, and unlink names the pattern it was given the same way.
    r = Ctl("link 4 program x.exe");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(clean(r.err)) << r.err;
    EXPECT_NE(r.err.find("junk \\e[2J\\rforged line"), std::string::npos) << r.err;
    // The doubled backslash hands \033 to printf, which puts a real ESC into the argument.
    r = Ctl("unlink title \"$(printf 'a\\033[1mb')\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no rule for title a\\e[1mb\n"), std::string::npos) << r.err;
}

TEST_F(AppCommandsTest, UsageErrorsChangeNothing) {
    // Slots 0 and 6 fall outside the accepted 1 to 5, window is no kind, and patterns may be
    // neither empty, two lines nor non-UTF-8.
    const char* lines[] = {"link 6 program a.exe", "link 0 program a.exe", "link 1 window a", "link 1 program ''",
                           "link 1 title 'two\nlines'", "unlink program", "unlink 1 program a.exe",
                           // Not UTF-8: as a replacement character it would match another such name.
                           "link 1 program \"$(printf 'a\\377.exe')\"", "unlink title \"$(printf '\\300\\257')\""};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const Result r = Ctl(line);
        EXPECT_EQ(r.status, 2) << r.err;
        // "n640ctl COMMAND: what is wrong", then the help or where to read it.
        EXPECT_TRUE(r.err.find("usage: n640ctl") != std::string::npos || r.err.find("more: n640ctl") != std::string::npos)
            << r.err;
    }
    // Passes when the file was never made or is empty: no refused command wrote a rule.
    EXPECT_FALSE(fs::exists(dir / "data" / "AppProfiles.ini") && !Rules().empty());
}

TEST_F(AppCommandsTest, TheSizeCapIsNeverPassedAndAFileOverItCanBeShrunk) {
    fs::create_directories(dir / "data");
    const fs::path file = dir / "data" / "AppProfiles.ini";
    const size_t cap = 256 * 1024;
    // Just under the cap: a link that would pass it is refused and changes nothing.
    std::string text = "program big.exe = 2\n";
    while (text.size() + 40 < cap) text += "; " + std::string(37, 'x') + "\n";
    std::ofstream(file, std::ios::binary) << text;
    // This rule line is 77 bytes and would take the file to 262217.
    Result r = Ctl("link 3 program " + std::string(60, 'n') + ".exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would grow past 256 KiB; remove rules first (n640ctl unlink)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Rules(), text);
    // A file over the cap (made by hand): read by nothing but unlink, whose message says so.
    text += std::string(200, ';') + "\n";
    std::ofstream(file, std::ios::binary) << text;
    r = Ctl("rules");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("n640ctl unlink still removes rules from it"), std::string::npos) << r.err;
    r = Ctl("unlink program big.exe");
    EXPECT_EQ(r.status, 0) << r.err;
    // unlink drops only the first line and keeps every other byte, though the file stays over the
    // cap.
    EXPECT_EQ(Rules(), text.substr(text.find('\n') + 1));
}

TEST_F(AppCommandsTest, UnlinkDefaultRemovesEveryDefaultLine) {
    fs::create_directories(dir / "data");
    // The later default line is reported as a second default.
    std::ofstream(dir / "data" / "AppProfiles.ini", std::ios::binary) << "default = 1\nprogram a.exe = 2\ndefault = 3\n";
    Result r = Ctl("rules");
    EXPECT_NE(r.err.find(":3: a second default (kept as it is): default = 3"), std::string::npos) << r.err;
    r = Ctl("unlink default");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no default profile any more\n");
    EXPECT_EQ(Rules(), "program a.exe = 2\n");
    EXPECT_EQ(Ctl("rules").out, "program a.exe -> profile 2\n");
}

TEST_F(AppCommandsTest, NothingIsSaidDoneBeforeTheWriteSucceeded) {
    // This run makes the data folder that the link below is created in.
    ASSERT_EQ(Ctl("rules").status, 0);
    // AppProfiles.ini a link into a folder that does not exist: the write fails, and says why.
    fs::create_symlink(dir / "gone" / "AppProfiles.ini", dir / "data" / "AppProfiles.ini");
    for (const char* line : {"link 2 program a.exe", "link 2 default", "unlink default"}) {
        SCOPED_TRACE(line);
        const Result r = Ctl(line);
        EXPECT_EQ(r.status, 1);
        // No success line is printed before the failed write.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("AppProfiles.ini\": it is a link to \"" + (dir / "gone" / "AppProfiles.ini").string() +
                             "\", which cannot be made (its folder does not exist)"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(AppCommandsTest, AUtf16RulesFileIsReadAndWrittenBackAsUtf8) {
    fs::create_directories(dir / "data");
    // The UTF-16 little-endian byte-order mark; each code unit below follows it low byte first.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"program g\u00E9.exe = 2\r\n; \u00FC\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    std::ofstream(dir / "data" / "AppProfiles.ini", std::ios::binary) << utf16;
    Result r = Ctl("rules");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "program g\xC3\xA9.exe -> profile 2\n");
    r = Ctl("link 3 program b.exe");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("was UTF-16 text: it is written back as UTF-8"), std::string::npos) << r.err;
    // Written back with a UTF-8 byte-order mark, the ü as C3 BC, and CRLF kept for the old lines
    // and used for the new one.
    EXPECT_EQ(Rules(), "\xEF\xBB\xBFprogram g\xC3\xA9.exe = 2\r\n; \xC3\xBC\r\nprogram b.exe = 3\r\n");
}

TEST_F(AppCommandsTest, WatchEndsWithTheDocumentedStatusForAnUnusableDevice) {
    fs::create_directories(dir / "folder");
    // A named pipe, like /dev/zero and a folder, is no regular file for a sim: path.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string args, env;
        int status;
        const char* err;
    };
    // A device that fails gives 1; an unknown device kind gives 2, a usage error.
    const Case cases[] = {
        {"--device sim:/dev/zero watch", "", 1, "is not a regular file"},
        {"--device sim:'" + (dir / "folder").string() + "' watch", "", 1, "is not a regular file"},
        {"--device sim:'" + (dir / "fifo").string() + "' watch", "", 1, "is not a regular file"},
        {"--device sim watch", "env N640_SIM_FAIL=bogus", 1, "N640_SIM_FAIL names no command"},
        {"--device bogus watch", "", 2, "unknown device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Like apply: the same device gives the same status.
        const Result watch = Ctl(c.args, c.env);
        EXPECT_EQ(watch.status, c.status) << watch.err;
        EXPECT_NE(watch.err.find(c.err), std::string::npos) << watch.err;
        std::string apply = c.args;
        // rfind takes the command word at the end, so a path earlier in the line containing
        // "watch" is left alone.
        apply.replace(apply.rfind("watch"), 5, "apply");
        EXPECT_EQ(Ctl(apply, c.env).status, c.status);
    }
}

TEST_F(AppCommandsTest, WatchWithoutAnXDisplaySaysSo) {
    Result r = Ctl("--device sim watch", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no X display (DISPLAY is not set)"), std::string::npos) << r.err;
    // With only a Wayland display named and XDG_RUNTIME_DIR gone, stderr holds a plain "n640ctl
    // watch:" line and no "error:" anywhere.
    r = Ctl("--device sim watch", "env -u DISPLAY -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=wayland-0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("n640ctl watch: XDG_RUNTIME_DIR is not set: the Wayland compositor's socket cannot be found"),
              std::string::npos)
        << r.err;
    // Nothing serves display 999, so the connection fails and the message names the display.
    r = Ctl("--device sim watch", "env DISPLAY=:999");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot connect to the X display :999"), std::string::npos) << r.err;
}

} // namespace
