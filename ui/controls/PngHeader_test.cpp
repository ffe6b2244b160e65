/*
 * Builds a 24-byte PNG header by hand. It checks that PngHeaderSize reads the size, ignores
 * trailing bytes, and returns nothing for short, foreign or out-of-range headers.
 */
#include "ui/controls/PngHeader.h"

#include <gtest/gtest.h>

#include <string>

namespace n640 {
namespace {

// The first 24 bytes of a PNG: signature, IHDR length and type, width and height.
std::string Header(uint32_t width, uint32_t height) {
    // The explicit length 8 keeps the embedded NUL bytes that a plain C-string constructor would
    // stop at.
    std::string b = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {width, height}) {
        // Pushes each value high byte first, the order the reader expects.
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>(v >> shift));
    }
    return b;
}

TEST(PngHeaderTest, SizeComesFromTheHeaderOnly) {
    const std::optional<PngSize> s = PngHeaderSize(Header(960, 640) + "anything after");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 960);
    EXPECT_EQ(s->height, 640);
    // Big-endian: a swapped byte order would read 0x00010000 as 256.
    const std::optional<PngSize> big = PngHeaderSize(Header(0x10000, 1));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 0x10000);
}

TEST(PngHeaderTest, NoSizeForWhatIsNoUsablePngHeader) {
    std::string wrongType = Header(3, 2);
    // Byte 12 starts the chunk type, so IHDR becomes XHDR.
    wrongType[12] = 'X';
    std::string wrongLength = Header(3, 2);
    // Byte 11 is the low byte of the chunk length, turning 13 into 12.
    wrongLength[11] = 12;
    std::string bmp = Header(3, 2);
    bmp[0] = 'B';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut inside the height", Header(3, 2).substr(0, 23)},
        {"not the signature", bmp},
        {"first chunk not IHDR", wrongType},
        {"IHDR of another length", wrongLength},
        {"width 0", Header(0, 2)},
        {"height 0", Header(3, 0)},
        {"width past int", Header(0x80000000u, 2)},
        {"height past int", Header(3, 0xFFFFFFFFu)},
    };
    for (const auto& c : cases) EXPECT_FALSE(PngHeaderSize(c.bytes)) << c.name;
}

} // namespace
} // namespace n640
