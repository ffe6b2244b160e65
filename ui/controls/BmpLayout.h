#pragma once
// Where the pixels of an uncompressed 24-bit BMP file are, checked against the file's size, so
// that a sheet can be kept in its own 24-bit form instead of a 32-bit copy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace n640 {

struct BmpLayout {
    int width = 0;
    int height = 0;            // rows; positive
    bool topDown = false;      // first row in the file is the top one
    size_t infoOffset = 14;    // the BITMAPINFOHEADER
    size_t pixelsOffset = 0;
    size_t stride = 0;         // bytes per row, a multiple of 4
};

// The layout of a BMP file with a BITMAPINFOHEADER (or a later, longer header), 24 bits per
// pixel, no compression, and every row inside the file; nothing for any other file (the caller
// decodes those another way).
std::optional<BmpLayout> Bmp24Layout(std::string_view bytes);

} // namespace n640
