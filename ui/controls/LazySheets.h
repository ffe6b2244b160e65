#pragma once
// When a page's sheets are decoded and when they are let go.
//
// A page's three sheets (normal, over, down: a full-page picture each) are most of what a page
// costs in memory, and a page that is never opened needs none of them. So a page decodes its
// sheets when it is first shown, not when it is created; a language switch while it is hidden only
// changes its layout (and lets go of the sheets of the old language), the new sheets are decoded
// when it is shown again; and when the program goes to its tray, every page lets go of its sheets,
// the shown one included: when the window comes back, the shown page decodes its sheets again
// before the window shows. The looks the controls cut from the sheets are their own copies and stay.
//
// The page tells the model what happens to it and does what the answer says.

#include <optional>

namespace n640 {

class CLazySheets {
public:
    enum class Step { None, Decode, Release };

    // The interface language is `chinese`: the page lays itself out for it. The answer's step says
    // what to do with the sheets; `changed` is true when the language differs from the one followed.
    struct Follow {
        bool changed = false;
        Step step = Step::None;
    };
    Follow FollowLanguage(bool chinese);
    // The page is about to be shown: Decode when its sheets of the followed language are not held.
    Step Show();
    // The page was hidden (another page shown): its sheets stay.
    void Hide() { shown_ = false; }
    // The program goes to its tray: Release when the page holds sheets. A shown page stays the
    // shown one.
    Step ToTray();
    // The window comes back from the tray: Decode when the page is the shown one.
    Step FromTray();

    // The language followed; nothing before the first FollowLanguage.
    std::optional<bool> Followed() const { return followed_; }
    bool Holds() const { return decoded_.has_value(); }
    bool Shown() const { return shown_; }

private:
    Step Decode();
    Step Release();

    std::optional<bool> followed_;
    std::optional<bool> decoded_;  // the language of the sheets held
    bool shown_ = false;
};

} // namespace n640
