/*
 * Checks the choice of process in front against a table of named cases: ordinary windows, app
 * frames with and without a core window, and children that must be skipped.
 */
#include "functions/HostedApp.h"

#include <gtest/gtest.h>

namespace n640 {
namespace {

constexpr uint32_t kHost = 700;  // ApplicationFrameHost.exe
constexpr uint32_t kApp = 4242;

TEST(HostedApp, AnAppFrameStandsForTheAppsOwnProcess) {
    const std::u16string frame(kAppFrameClass), core(kAppCoreWindowClass);
    struct Case {
        const char* name;
        std::u16string windowClass;
        std::vector<ChildWindowFacts> children;
        uint32_t expected;
    };
    // The ordinary window keeps the host's process despite its core child, because only an app
    // frame's children are looked at.
    const Case cases[] = {
        {"an ordinary window", u"Notepad", {{core, kApp}}, kHost},
        {"an app frame with its core window", frame, {{u"ApplicationFrameTitleBarWindow", kHost}, {core, kApp}}, kApp},
        {"the core window after another process's child", frame, {{u"Other", 999}, {core, kApp}}, kApp},
        {"no core window: the first child of another process", frame, {{u"x", kHost}, {u"y", 999}}, 999},
        {"an app still starting: only the host's own children", frame, {{u"ApplicationFrameTitleBarWindow", kHost}}, kHost},
        {"no children at all", frame, {}, kHost},
        {"a child whose process could not be read", frame, {{core, 0}}, kHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case passes kHost as the window's own process, so any fallback shows up as kHost.
        EXPECT_EQ(ProcessInFront(c.windowClass, kHost, c.children), c.expected);
    }
}

} // namespace
} // namespace n640
