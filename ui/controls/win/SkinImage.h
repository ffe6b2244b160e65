#pragma once
// Skin pictures: sheets loaded from files with the system's picture loader, built-in pictures
// (PNG resources decoded with GDI+) shared by every control that shows them, and rectangles cut
// out of a sheet.

#include <windows.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "ui/controls/win/Window.h"

namespace Gdiplus {
class Bitmap;
}

namespace n640::win {

struct SkinImage {
    CBitmapHandle bitmap;
    int width = 0;
    int height = 0;
    explicit operator bool() const { return static_cast<bool>(bitmap); }
};

// Reads the whole file into memory: an uncompressed 24-bit BMP becomes a 24-bit DIB section,
// anything else is decoded with OleLoadPicture (BMP among others).
// An empty image when the file is missing or cannot be decoded.
SkinImage LoadSkinImage(const std::filesystem::path& path);

// A copy of the rectangle [left, right) x [top, bottom) of a sheet; null without a sheet. A 24-bit
// DIB section is taken to be bottom-up, as every section this program makes is.
HBITMAP CutBitmap(HBITMAP sheet, int left, int top, int right, int bottom);

// A PNG picture from the program's "PNG" resources as a 32-bit ARGB GDI+ bitmap; null when there
// is none or it cannot be decoded. Needs GDI+ started.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(int id);

// Picture bytes (PNG among others) decoded with GDI+ into a bottom-up 24-bit DIB section, alpha
// dropped; null when they do not decode. Needs GDI+ started. The caller owns the bitmap.
HBITMAP BitmapFromPicture(std::string_view bytes);

// A built-in picture as a 24-bit bitmap: the "PNG" resource of that id decoded with GDI+ (alpha
// dropped; the pictures are opaque), else a BITMAP resource of that id; null when neither exists.
// The caller owns the bitmap.
HBITMAP LoadResourceBitmap(int id);

// LoadResourceBitmap(id), loaded once and kept for the life of the process. For small pictures
// only: whole-page pictures are cut from through a CResourcePictures and let go.
HBITMAP SharedResourceBitmap(int id);

// Built-in pictures decoded once each while the object lives, for cutting parts out of whole-page
// pictures: a control keeps its own part, and the page-sized pictures are let go with the object.
class CResourcePictures {
public:
    HBITMAP Get(int id);  // LoadResourceBitmap(id) on the first call, the same bitmap after

private:
    std::map<int, CBitmapHandle> decoded_;
};

// Built-in pictures decoded ahead on a worker thread (ui/controls/DecodeAhead.h) while the
// program builds its first window: the next CResourcePictures::Get of each of these ids takes the
// decoded picture (waiting for it if it is still being decoded) instead of decoding it then.
// DropDecodedAhead waits for the worker and lets go of the pictures nobody took. Needs GDI+
// started; call both from the user-interface thread.
void DecodeAhead(std::span<const int> ids);
void DropDecodedAhead();

// Cut-outs of one rectangle from several sheets, each distinct sheet cut once: looks that come
// from the same sheet share one bitmap. A look without a sheet is null.
template <size_t N>
class CLookSet {
public:
    void Cut(const std::array<HBITMAP, N>& sheets, int left, int top, int right, int bottom);
    HBITMAP operator[](size_t i) const { return looks_[i]; }

private:
    std::array<CBitmapHandle, N> cuts_;
    std::array<HBITMAP, N> looks_{};
};

// Size of a bitmap.
SIZE BitmapSize(HBITMAP bitmap);

// Copies a bitmap to a device context at (x, y), the bitmap's part starting at (sx, sy).
void BlitBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx = 0, int sy = 0);

template <size_t N>
void CLookSet<N>::Cut(const std::array<HBITMAP, N>& sheets, int left, int top, int right, int bottom) {
    for (size_t i = 0; i < N; ++i) {
        looks_[i] = nullptr;
        cuts_[i].Reset();
    }
    for (size_t i = 0; i < N; ++i) {
        if (!sheets[i]) continue;
        size_t same = 0;
        while (same < i && sheets[same] != sheets[i]) ++same;
        if (same < i) {
            looks_[i] = looks_[same];
            continue;
        }
        cuts_[i].Reset(CutBitmap(sheets[i], left, top, right, bottom));
        looks_[i] = cuts_[i].Get();
    }
}

} // namespace n640::win
