/*
 * Builds minimal BMP files byte by byte and checks two things: Bmp24Layout reports the layout of
 * plain and top-down 24-bit files, and it returns nothing for each malformed or unsupported
 * variation of such a file.
 */
#include "ui/controls/BmpLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace n640 {
namespace {

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

// A file of width x height (negative: top-down) with its pixels right after the 40-byte header.
std::string Bmp(int32_t width, int32_t height, uint16_t bits = 24) {
    const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
    // A negative width gives a stride of 0, so that case still builds a file with the header only.
    const size_t stride = (static_cast<size_t>(width > 0 ? width : 0) * 3 + 3) & ~size_t{3};
    // 54 is the 14-byte file header plus the 40-byte info header; the compression field at 30
    // stays 0, which is BI_RGB.
    std::string b(54 + stride * rows, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    return b;
}

TEST(BmpLayout, FindsTheRowsOfA24BitFile) {
    const auto sheet = Bmp24Layout(Bmp(925, 452));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width, 925);
    EXPECT_EQ(sheet->height, 452);
    EXPECT_FALSE(sheet->topDown);
    EXPECT_EQ(sheet->pixelsOffset, 54u);
    EXPECT_EQ(sheet->stride, 2776u);  // 925 * 3 = 2775, padded to 4

    // A width of 1 is 3 bytes of pixels, padded to a 4-byte row.
    const auto topDown = Bmp24Layout(Bmp(1, -3));
    ASSERT_TRUE(topDown);
    EXPECT_TRUE(topDown->topDown);
    EXPECT_EQ(topDown->height, 3);
    EXPECT_EQ(topDown->stride, 4u);
}

TEST(BmpLayout, AnythingElseIsLeftToTheGeneralDecoder) {
    // The 10 x 10 file has 10 rows of 32 bytes; dropping the last byte makes the final row cross
    // the end.
    auto truncated = Bmp(10, 10);
    truncated.pop_back();
    auto compressed = Bmp(4, 4);
    Put32(compressed, 30, 1);
    auto pixelsPastTheEnd = Bmp(4, 4);
    Put32(pixelsPastTheEnd, 10, static_cast<uint32_t>(pixelsPastTheEnd.size() + 1));
    auto pixelsInsideTheHeader = Bmp(4, 4);
    // Offset 20 is below 14 + 40, so the pixels would start inside the headers.
    Put32(pixelsInsideTheHeader, 10, 20);
    auto hugeHeader = Bmp(4, 4);
    // An info size this large is more than the file holds after its 14-byte file header.
    Put32(hugeHeader, 14, 0xFFFFFFF0u);
    auto coreHeader = Bmp(4, 4);
    Put32(coreHeader, 14, 12);
    auto mostNegativeHeight = Bmp(4, 4);
    // INT32_MIN as a height would be 2^31 rows once negated, which is above the 32768 limit.
    Put32(mostNegativeHeight, 22, 0x80000000u);
    auto notBmp = Bmp(4, 4);
    notBmp[0] = 'P';
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"32 bits", Bmp(4, 4, 32)},
        {"8 bits", Bmp(4, 4, 8)},
        {"one byte short", truncated},
        {"compressed", compressed},
        {"pixels past the end", pixelsPastTheEnd},
        {"pixels inside the header", pixelsInsideTheHeader},
        {"header longer than the file", hugeHeader},
        {"old 12-byte header", coreHeader},
        {"not a BMP", notBmp},
        {"no width", Bmp(0, 4)},
        {"negative width", Bmp(-4, 4)},
        {"no rows", Bmp(4, 0)},
        {"most negative height", mostNegativeHeight},
        {"too wide to be a sheet", Bmp(1 << 20, 1)},
        {"header only", Bmp(4, 4).substr(0, 53)},
        {"empty", ""},
    };
    // Each case names itself in the failure message, so a broken rule shows which file slipped
    // through.
    for (const auto& c : cases) EXPECT_FALSE(Bmp24Layout(c.file)) << c.name;
}

} // namespace
} // namespace n640
