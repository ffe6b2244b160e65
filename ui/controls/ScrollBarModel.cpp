/*
 * Turns a scroll state and bar length into pixel geometry. HitTest maps a coordinate to a part,
 * and ScrollDragPosition maps thumb movement back to a position. ScrollRepeatStep uses the
 * geometry and its hit test to decide each repeat tick. TileSpans and WrappedWindowRect are
 * separate layout helpers.
 */
#include "ui/controls/ScrollBarModel.h"

#include <algorithm>

namespace n640 {

ScrollGeometry ComputeScrollGeometry(int length, int cell, const ScrollState& s) {
    ScrollGeometry g;
    g.length = std::max(0, length);
    // A bar no longer than two cells is split between its arrows: 30 pixels with 18-pixel cells
    // gives arrows of 15.
    g.arrow = g.length - 2 * cell > 0 ? cell : g.length / 2;
    g.track = std::max(0, g.length - 2 * cell);
    const int range = s.max - s.min;
    g.steps = range - s.page + 1;
    // No thumb (0) when all entries fit, the track is 5 pixels or less, or the range is empty.
    // Otherwise the thumb is page/(range+1) of the track, at least 6: 10 * 164 / 40 = 41.
    if (g.steps > 0 && g.track > 5 && range + 1 > 0) {
        g.thumb = std::max(6, s.page * g.track / (range + 1));
        g.thumb = std::min(g.thumb, g.track);
    }
    const int p = (s.trackPos >= 0 ? s.trackPos : s.pos) - s.min;
    if (g.steps > 0) {
        // Scales the offset from min over steps onto the free track: position 30 of 30 steps with
        // 123 free pixels gives 18 + 123.
        g.thumbStart = g.arrow + std::clamp(p, 0, g.steps) * (g.track - g.thumb) / g.steps;
    } else {
        g.thumbStart = g.arrow + (g.track - g.thumb) / 2;
    }
    return g;
}

int ScrollGeometry::HitTest(int at) const {
    if (at < 0 || at >= length) return kScrollNone;
    if (at < arrow) return kScrollLineUp;
    if (at >= length - arrow) return kScrollLineDown;
    if (track <= 0) return kScrollNone;  // a bar too short for a track is all arrows
    if (at < thumbStart) return kScrollPageUp;
    if (at < thumbStart + thumb) return kScrollThumb;
    return kScrollPageDown;
}

int ScrollDragPosition(const ScrollState& s, int startPos, int offset, int length, int cell, int thumb) {
    const int last = s.max - s.page + 1;
    const int travel = length - 2 * cell - thumb;
    int pos = startPos;
    // Pixels become positions in proportion: 62 of 123 pixels of travel move 62 * 30 / 123 = 15
    // positions.
    if (travel > 0) pos = startPos + offset * (s.max - s.min - s.page + 1) / travel;
    return std::clamp(pos, s.min, std::max(s.min, last));
}

RepeatStep ScrollRepeatStep(int part, const ScrollState& s, const ScrollGeometry& g, int pointer) {
    // A list's position stops one page before max; page 0 or 1 scrolls up to max itself.
    const int last = s.max - std::max(1, s.page) + 1;
    switch (part) {
    case kScrollLineUp:
        if (s.pos <= s.min) return RepeatStep::Stop;
        break;
    case kScrollLineDown:
        if (s.pos >= last) return RepeatStep::Stop;
        break;
    case kScrollPageUp:
        if (g.thumbStart <= pointer) return RepeatStep::Stop;  // the thumb has reached the pointer
        break;
    case kScrollPageDown:
        if (g.thumbStart + g.thumb > pointer) return RepeatStep::Stop;
        break;
    default:
        return RepeatStep::Stop;
    }
    return g.HitTest(pointer) == part ? RepeatStep::Send : RepeatStep::Pause;
}

std::vector<TileSpan> TileSpans(int from, int to, int tile) {
    std::vector<TileSpan> spans;
    if (tile <= 0) return spans;
    for (int at = from; at < to; at += tile) spans.push_back({at, to - at < tile ? to - at : tile});
    return spans;
}

Rect WrappedWindowRect(int innerW, int innerH, int ownV, int ownH, bool vShown, bool hShown, bool leftBar) {
    const int v = vShown ? ownV : 0, h = hShown ? ownH : 0;
    const int left = leftBar ? -v : 0;
    return {left, 0, left + innerW + v, innerH + h};
}

} // namespace n640
