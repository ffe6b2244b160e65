/*
 * Replays scripted page lives through CLazySheets, checking the step answered after every event
 * and whether sheets are held at the end, and checks the changed flag of language switches.
 */
#include "ui/controls/LazySheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace n640 {
namespace {

using Step = CLazySheets::Step;

// A page's life as a list of events, each with the step the page must take.
struct Event {
    enum Kind { English, Chinese, Show, Hide, Tray, Back } kind;
    Step expected;
};

struct Case {
    std::string name;
    std::vector<Event> events;
    bool holdsAtEnd;
};

Step Apply(CLazySheets& s, Event::Kind k) {
    switch (k) {
    case Event::English: return s.FollowLanguage(false).step;
    case Event::Chinese: return s.FollowLanguage(true).step;
    case Event::Show: return s.Show();
    // Hide returns nothing, so the script always expects None for it.
    case Event::Hide: s.Hide(); return Step::None;
    case Event::Tray: return s.ToTray();
    case Event::Back: return s.FromTray();
    }
    // Reached only for a kind outside the enum; it keeps every path returning a step.
    return Step::None;
}

TEST(LazySheets, DecodesWhenShownAndReleasesWhatIsHiddenOrInTheTray) {
    using E = Event;
    // Example: in the third case Show decodes English, Tray releases it, the first Back decodes
    // again because the page is still the shown one, and the second Back finds the sheets held and
    // answers None.
    const std::vector<Case> cases = {
        {"created hidden: nothing decoded until shown, then once",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Hide, Step::None}, {E::Show, Step::None}},
         true},
        {"never shown page goes to the tray holding nothing",
         {{E::English, Step::None}, {E::Tray, Step::None}},
         false},
        {"the shown page lets go in the tray too and decodes again when the window comes back",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Tray, Step::Release}, {E::Back, Step::Decode},
          {E::Back, Step::None}},
         true},
        {"a hidden page stays without sheets when the window comes back",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Hide, Step::None}, {E::Tray, Step::Release},
          {E::Back, Step::None}},
         false},
        {"a hidden page lets go in the tray and decodes again when shown",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Hide, Step::None}, {E::Tray, Step::Release},
          {E::Tray, Step::None}, {E::Show, Step::Decode}},
         true},
        {"a language switch on the shown page decodes the new sheets at once",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Chinese, Step::Decode}, {E::Chinese, Step::None}},
         true},
        {"a language switch while hidden drops the old sheets; the new come on show",
         {{E::English, Step::None}, {E::Show, Step::Decode}, {E::Hide, Step::None}, {E::Chinese, Step::Release},
          {E::English, Step::None}, {E::Show, Step::Decode}},
         true},
        {"switching back and forth while hidden and holding nothing does nothing",
         {{E::English, Step::None}, {E::Chinese, Step::None}, {E::English, Step::None}},
         false},
        {"shown before any language is known: decoded when the language comes",
         {{E::Show, Step::None}, {E::Chinese, Step::Decode}},
         true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh model, so its steps depend only on its own events; the
        // traces name the case and event of any failure.
        SCOPED_TRACE(c.name);
        CLazySheets s;
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(Apply(s, c.events[i].kind), c.events[i].expected);
        }
        // Holds is checked after the last event, for instance false for the never-shown page and
        // for the hidden page brought back from the tray.
        EXPECT_EQ(s.Holds(), c.holdsAtEnd);
    }
}

TEST(LazySheets, ChangedMeansTheLayoutLanguageMoved) {
    CLazySheets s;
    // The first call counts as a change because nothing was followed before, so the empty optional
    // differs from false.
    EXPECT_TRUE(s.FollowLanguage(false).changed);  // the first language is a change
    EXPECT_FALSE(s.FollowLanguage(false).changed);
    EXPECT_TRUE(s.FollowLanguage(true).changed);
    EXPECT_EQ(s.Followed(), std::optional<bool>(true));
}

} // namespace
} // namespace n640
