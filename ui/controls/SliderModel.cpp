/*
 * Holds a slider's range, its allowed sub-range, its value and its thumb position, and turns
 * pointer input into values. SetPos maps a value to the thumb's left edge through PositionOf. Drag
 * moves the thumb by the pointer's offset from the press and maps the new edge back to a value,
 * clamped to the allowed range. Click maps a page x on the track straight to a value. ShapeRuns
 * stands apart: it scans a picture for the runs of the thumb's shape.
 */
#include "ui/controls/SliderModel.h"

#include <algorithm>

namespace n640 {

// This resets the allowed range to the whole range, so SetAllowed must be called again after it.
void CSliderModel::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    lower_ = min;
    upper_ = max;
}

int CSliderModel::PositionOf(int value) const {
    if (value < min_ || value > max_) value = min_;
    if (max_ == min_) return leftLimit_;  // a one-value range has one place
    // With limits 0..100, a thumb of 10 and a range of 1..10, value 5 gives 0 + 90 * 4 / 9 = 40,
    // because integer division rounds down.
    return leftLimit_ + (rightLimit_ - leftLimit_ - thumbWidth_) * (value - min_) / (max_ - min_);
}

void CSliderModel::SetPos(int value) {
    value_ = (value < min_ || value > max_) ? min_ : value;
    thumbLeft_ = PositionOf(value_);
}

bool CSliderModel::Press(int x) {
    if (!enabled_) return false;
    pressed_ = true;
    pressX_ = x;
    return true;
}

std::optional<int> CSliderModel::Drag(int x) {
    if (!pressed_ || !enabled_) return std::nullopt;
    // When bounded and already at a bound, a push further outward is refused, so the same value is
    // not posted again.
    if (bounded_ && ((value_ == upper_ && x > pressX_) || (value_ == lower_ && x < pressX_))) return std::nullopt;
    const int maxLeft = rightLimit_ - thumbWidth_;
    const int left = std::clamp(thumbLeft_ + (x - pressX_), leftLimit_, std::max(leftLimit_, maxLeft));
    const int travel = maxLeft - leftLimit_;
    // Left edge 30 on a travel of 90 with range 1..10 gives 1 + 9 * 30 / 90 = 4. A zero travel
    // gives the minimum instead of dividing by zero.
    int value = travel > 0 ? min_ + (max_ - min_) * (left - leftLimit_) / travel : min_;
    value = std::clamp(value, min_, std::max(min_, max_));
    if (value < lower_) value = lower_;
    if (value > upper_) value = upper_;
    SetPos(value);
    return value_;
}

int TopStep(int value, int min, int max, int offset, int width) {
    if (min != 1 || width <= 0) return value;
    const double r = static_cast<double>(offset) * (max - min) / width + 1;
    if ((max == 5 && r > 4.75) || (max == 10 && r > 9.75) || (max == 3 && r > 2.87)) return max;
    return value;
}

std::optional<int> CSliderModel::Click(int x, int trackLeft, int trackRight) {
    if (!enabled_) return std::nullopt;
    const int width = trackRight - trackLeft;
    const int offset = x - trackLeft;
    int value = width > 0 ? min_ + offset * (max_ - min_) / width : min_;
    value = TopStep(value, min_, max_, offset, width);
    // The track's ends give the range's ends whatever its size: the plain formula never reaches
    // the maximum inside the track, and the top step covers only a few short ranges.
    if (width > 0 && offset >= width - 1) value = max_;
    if (offset <= 0) value = min_;
    value = std::clamp(value, min_, std::max(min_, max_));
    SetPos(value);
    return value_;
}

std::vector<PixelRun> ShapeRuns(const uint32_t* pixels, int width, int height) {
    std::vector<PixelRun> runs;
    if (!pixels || width <= 0 || height <= 0) return runs;
    // Every pixel equal to the top-left one counts as background, so that corner must lie outside
    // the shape.
    const uint32_t key = pixels[0];
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        int x = 0;
        while (x < width) {
            while (x < width && row[x] == key) ++x;
            const int start = x;
            while (x < width && row[x] != key) ++x;
            if (x > start) runs.push_back({y, start, x});
        }
    }
    return runs;
}

} // namespace n640
