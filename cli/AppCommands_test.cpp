// n640ctl rules, link, unlink and watch (without a display) as a process: what they print, their
// exit status and what AppProfiles.ini holds afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/CtlProcess_test.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;

using Result = n640::testing::CtlResult;
using n640::testing::ReadAll;

class AppCommandsTest : public ::testing::Test {
protected:
    Result Ctl(const std::string& args, const std::string& env = "") {
        return n640::testing::RunCtl(
            env + " timeout 60 " + std::string(N640CTL_PATH) + " --data-dir '" + (dir / "data").string() + "' " + args,
            dir / "out", dir / "err");
    }
    std::string Rules() { return ReadAll(dir / "data" / "AppProfiles.ini"); }

    n640::testing::CTempDir dir;
};

TEST_F(AppCommandsTest, LinkUnlinkAndListEditTheFileInPlace) {
    Result r = Ctl("link 2 program /opt/games/Game.EXE");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "program Game.EXE -> profile 2\n");
    EXPECT_EQ(Rules(), "program Game.EXE = 2\n");

    // A line written by hand that is no rule is reported with its number and kept.
    {
        std::ofstream add(dir / "data" / "AppProfiles.ini", std::ios::app);
        add << "oops\n";
    }
    r = Ctl("link 3 title '*Ed?tor*'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("AppProfiles.ini:2: no \"= SLOT\" (kept as it is): oops"), std::string::npos) << r.err;
    EXPECT_EQ(Ctl("link 5 program game.exe").status, 0);  // the same program: its slot changes in place
    EXPECT_EQ(Ctl("link 1 default").status, 0);
    EXPECT_EQ(Rules(), "program Game.EXE = 5\noops\ntitle *Ed?tor* = 3\ndefault = 1\n");

    r = Ctl("rules");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "program Game.EXE -> profile 5\ntitle *Ed?tor* -> profile 3\ndefault -> profile 1\n");
    EXPECT_NE(r.err.find(":2: "), std::string::npos);

    EXPECT_EQ(Ctl("unlink program GAME.exe").status, 0);
    r = Ctl("unlink program other.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.find("no rule")), "no rule for program other.exe\n");
    EXPECT_EQ(Ctl("unlink default").status, 0);
    EXPECT_EQ(Rules(), "oops\ntitle *Ed?tor* = 3\n");
}

TEST_F(AppCommandsTest, UsageErrorsChangeNothing) {
    const char* lines[] = {"link 6 program a.exe", "link 0 program a.exe", "link 1 window a", "link 1 program ''",
                           "link 1 title 'two\nlines'", "unlink program", "unlink 1 program a.exe"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const Result r = Ctl(line);
        EXPECT_EQ(r.status, 2) << r.err;
        // "n640ctl COMMAND: what is wrong", then the help or where to read it.
        EXPECT_TRUE(r.err.find("usage: n640ctl") != std::string::npos || r.err.find("more: n640ctl") != std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "data" / "AppProfiles.ini") && !Rules().empty());
}

TEST_F(AppCommandsTest, WatchWithoutAnXDisplaySaysSo) {
    Result r = Ctl("--device sim watch", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no X display (DISPLAY is not set)"), std::string::npos) << r.err;
    r = Ctl("--device sim watch", "env -u DISPLAY -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=wayland-0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("n640ctl watch: XDG_RUNTIME_DIR is not set: the Wayland compositor's socket cannot be found"),
              std::string::npos)
        << r.err;
    r = Ctl("--device sim watch", "env DISPLAY=:999");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot connect to the X display :999"), std::string::npos) << r.err;
}

} // namespace
