// `n640ctl watch` in a real X11 session: Xvfb, openbox and test windows brought to the front with
// xdotool (the scripts in testing/e2e state the steps and checks).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/TempDir.h"

namespace {

// Runs testing/e2e/SCRIPT in a fresh X server; the script says what failed.
void RunInX(const char* script) {
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it): the X11 session cannot be made";
    }
    n640::testing::CTempDir work;
    const std::string log = (work / "e2e.log").string();
    const std::string command = std::string("xvfb-run -a -s '-screen 0 800x600x24' ") + N640_SOURCE_DIR +
                                "/testing/e2e/" + script + " " + N640CTL_PATH + " " + X11_TEST_WINDOW_PATH + " " +
                                work.path().string() + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(status, 0) << text.str();
}

TEST(WatchE2E, TheMouseTakesTheProfileOfTheWindowInFront) { RunInX("watch-e2e"); }

// Hostile titles, a second watcher, others' writes and locks, failed saves, follow = off, SIGHUP.
TEST(WatchE2E, TheWatcherHoldsUpAgainstOthersAndFailures) { RunInX("watch-hostile"); }

} // namespace
