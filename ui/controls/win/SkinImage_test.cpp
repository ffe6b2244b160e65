#include "ui/controls/win/SkinImage.h"

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <string_view>

namespace n640::win {
namespace {

// A 3 x 2 RGB picture: red, green, blue over white, black, (10, 20, 30). Three pixels make a row
// of nine bytes, padded to twelve in a DIB.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xF1,
    0x4D, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
    0x00, 0xC1, 0xFF, 0xFF, 0x83, 0x68, 0x2E, 0x11, 0x39, 0x00, 0x45, 0x33, 0x06, 0x37, 0xD2, 0x39,
    0xF0, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class SkinImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }
    static ULONG_PTR token_;
};
ULONG_PTR SkinImageTest::token_ = 0;

// The decoded picture must be laid out as LoadImage lays out a 24-bit BITMAP resource: bottom-up
// rows of blue, green, red bytes. A swapped channel order or row order shows as a wrong colour at
// a known pixel.
TEST_F(SkinImageTest, PngBecomesABottomUpTwentyFourBitDibWithTheSamePixels) {
    const std::string_view bytes(reinterpret_cast<const char*>(kPng), sizeof kPng);
    HBITMAP bitmap = BitmapFromPicture(bytes);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 3);
    EXPECT_EQ(dib.dsBm.bmHeight, 2);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(dib.dsBm.bmWidthBytes, 12);
    EXPECT_GT(dib.dsBmih.biHeight, 0);  // bottom-up
    ASSERT_NE(dib.dsBm.bmBits, nullptr);

    struct Pixel {
        int x, y;  // y counted from the top of the picture
        uint8_t r, g, b;
    };
    const Pixel expected[] = {
        {0, 0, 255, 0, 0}, {1, 0, 0, 255, 0},   {2, 0, 0, 0, 255},
        {0, 1, 255, 255, 255}, {1, 1, 0, 0, 0}, {2, 1, 10, 20, 30},
    };
    const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    for (const Pixel& p : expected) {
        const uint8_t* at = bits + (1 - p.y) * 12 + p.x * 3;
        EXPECT_EQ(at[2], p.r) << p.x << "," << p.y;
        EXPECT_EQ(at[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(at[0], p.b) << p.x << "," << p.y;
    }
    // And what a blit puts on a screen-compatible bitmap reads back the same.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 3, 2);
    HGDIOBJ old = SelectObject(dc, target);
    BlitBitmap(dc, 0, 0, 3, 2, bitmap, 0, 0);
    for (const Pixel& p : expected) EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(p.r, p.g, p.b)) << p.x << "," << p.y;
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
}

// The 3 x 2 picture above as a BMP file of 24 bits (rows padded to 12 bytes) or 32 bits, rows
// bottom-up or top-down.
std::string BmpFile(int bits, bool topDown) {
    const uint8_t rgb[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{255, 255, 255}, {0, 0, 0}, {10, 20, 30}}};
    const size_t stride = 12;  // 9 bytes padded, or 3 x 4
    std::string pixels;
    for (int row = 0; row < 2; ++row) {
        const int y = topDown ? row : 1 - row;
        std::string line;
        for (int x = 0; x < 3; ++x) {
            line += static_cast<char>(rgb[y][x][2]);
            line += static_cast<char>(rgb[y][x][1]);
            line += static_cast<char>(rgb[y][x][0]);
            if (bits == 32) line += '\0';
        }
        line.resize(std::max(line.size(), stride), '\0');
        pixels += line;
    }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    info.biSize = sizeof info;
    info.biWidth = 3;
    info.biHeight = topDown ? -2 : 2;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    info.biCompression = BI_RGB;
    return std::string(reinterpret_cast<const char*>(&file), sizeof file) +
           std::string(reinterpret_cast<const char*>(&info), sizeof info) + pixels;
}

// What a sheet puts on a screen-compatible bitmap, pixel by pixel, top row first.
std::vector<COLORREF> Blitted(HBITMAP sheet, int w = 3, int h = 2) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, target);
    BlitBitmap(dc, 0, 0, w, h, sheet, 0, 0);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

TEST_F(SkinImageTest, A24BitSheetStays24BitAndShowsTheSamePixels) {
    const std::vector<COLORREF> expected = {RGB(255, 0, 0),     RGB(0, 255, 0), RGB(0, 0, 255),
                                            RGB(255, 255, 255), RGB(0, 0, 0),   RGB(10, 20, 30)};
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "skinimage-test";
    std::filesystem::create_directories(dir);
    const struct {
        int bits;
        bool topDown;
        int keptBits;  // 0: whatever the general decoder makes
    } cases[] = {{24, false, 24}, {24, true, 24}, {32, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
        const std::filesystem::path file = dir / "sheet.bmp";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::string bytes = BmpFile(c.bits, c.topDown);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const SkinImage sheet = LoadSkinImage(file);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet.width, 3);
        EXPECT_EQ(sheet.height, 2);
        BITMAP bm{};
        GetObjectW(sheet.bitmap.Get(), sizeof bm, &bm);
        if (c.keptBits) {
            EXPECT_EQ(bm.bmBitsPixel, c.keptBits);
        }
        EXPECT_EQ(Blitted(sheet.bitmap.Get()), expected);
        // A control's look cut from it, reaching one column past the sheet's edge (black there).
        HBITMAP look = CutBitmap(sheet.bitmap.Get(), 1, 0, 4, 2);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(Blitted(look), (std::vector<COLORREF>{expected[1], expected[2], RGB(0, 0, 0), expected[4],
                                                         expected[5], RGB(0, 0, 0)}));
        DeleteObject(look);
        // The bottom row's first two pixels, and a part reaching past the top-left corner.
        look = CutBitmap(sheet.bitmap.Get(), 0, 1, 2, 2);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(Blitted(look, 2, 1), (std::vector<COLORREF>{expected[3], expected[4]}));
        DeleteObject(look);
        look = CutBitmap(sheet.bitmap.Get(), -1, -1, 1, 1);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(Blitted(look, 2, 2),
                  (std::vector<COLORREF>{RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), expected[0]}));
        DeleteObject(look);
    }
    std::filesystem::remove_all(dir);
}

// Looks of one sheet share one cut-out; each look still shows its own sheet's part, a look
// without a sheet is null, and a second cut replaces the first.
TEST_F(SkinImageTest, LooksOfTheSameSheetShareOneCutOut) {
    const std::string_view bytes(reinterpret_cast<const char*>(kPng), sizeof kPng);
    CBitmapHandle a(BitmapFromPicture(bytes)), b(BitmapFromPicture(bytes));
    ASSERT_TRUE(a && b);
    CLookSet<4> looks;
    looks.Cut({a.Get(), b.Get(), a.Get(), nullptr}, 1, 0, 3, 2);
    ASSERT_NE(looks[0], nullptr);
    ASSERT_NE(looks[1], nullptr);
    EXPECT_EQ(looks[2], looks[0]);
    EXPECT_NE(looks[1], looks[0]);
    EXPECT_EQ(looks[3], nullptr);
    const std::vector<COLORREF> part = {RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0), RGB(10, 20, 30)};
    EXPECT_EQ(Blitted(looks[0], 2, 2), part);
    EXPECT_EQ(Blitted(looks[1], 2, 2), part);
    const HBITMAP old = looks[0];
    looks.Cut({b.Get(), b.Get(), b.Get(), b.Get()}, 0, 0, 1, 1);
    EXPECT_EQ(GetObjectType(old), 0u) << "the earlier cut-out is deleted";
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(looks[i], looks[0]);
    EXPECT_EQ(Blitted(looks[0], 1, 1), std::vector<COLORREF>{RGB(255, 0, 0)});
}

TEST_F(SkinImageTest, BytesThatAreNoPictureAndMissingResourcesGiveNoBitmap) {
    EXPECT_EQ(BitmapFromPicture({}), nullptr);
    EXPECT_EQ(BitmapFromPicture("not a picture at all"), nullptr);
    const std::string_view cut(reinterpret_cast<const char*>(kPng), 40);  // the header and part of IDAT
    EXPECT_EQ(BitmapFromPicture(cut), nullptr);
    // This test program carries no resources.
    EXPECT_EQ(LoadResourceBitmap(154), nullptr);
    EXPECT_EQ(LoadPngResource(129), nullptr);
}

} // namespace
} // namespace n640::win
