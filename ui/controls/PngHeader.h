#pragma once
// The size of a PNG picture as its header gives it, read before (and without) decoding it, so
// that a bitmap of the right size can be handed out while the pixels are decoded elsewhere.

#include <optional>
#include <string_view>

namespace n640 {

struct PngSize {
    int width = 0;
    int height = 0;
};

// The width and height of the IHDR chunk that a PNG file starts with (after its signature);
// nothing when the bytes are too short, are no PNG, or name a size of 0 or one that does not fit
// an int. The rest of the file is not looked at: it may still fail to decode.
std::optional<PngSize> PngHeaderSize(std::string_view bytes);

} // namespace n640
