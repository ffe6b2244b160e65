#pragma once
// Skin pictures: sheets loaded from files with the system's picture loader, built-in pictures
// (PNG resources decoded with GDI+) shared by every control that shows them, and rectangles cut
// out of a sheet.

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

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

// A copy of the rectangle [left, right) x [top, bottom) of a sheet; null without a sheet.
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

// LoadResourceBitmap(id), loaded once and kept for the life of the process.
HBITMAP SharedResourceBitmap(int id);

// Built-in pictures decoded on a worker thread while the program does other work before its
// window shows: each id given here that names a "PNG" resource (and is not loaded yet) gets its
// bitmap at once, of the size the PNG's header gives, and SharedResourceBitmap returns it from
// then on; the worker fills in the pixels. FinishSharedPictures waits until all of them are in;
// every skinned window does so before it paints, so no picture is drawn half decoded. A picture
// that fails to decode stays black (a PNG built into the program always decodes). Needs GDI+
// started; prefetch from the user-interface thread (FinishSharedPictures may come from any).
void PrefetchSharedResourceBitmaps(std::span<const int> ids);
void FinishSharedPictures();

// Decodes picture bytes into bitmaps on one worker thread of its own (see above).
class CBackgroundDecoder {
public:
    CBackgroundDecoder() = default;
    CBackgroundDecoder(const CBackgroundDecoder&) = delete;
    CBackgroundDecoder& operator=(const CBackgroundDecoder&) = delete;
    ~CBackgroundDecoder() { Finish(); }
    // A bottom-up 24-bit DIB section of the PNG's size, zero-filled, that the worker fills as
    // BitmapFromPicture would; null (and nothing queued) when the bytes have no PNG header. The
    // bytes must stay valid until Finish returns. The caller owns the bitmap, but may only use
    // its pixels after Finish.
    HBITMAP Add(std::string_view bytes);
    // Waits until every picture added so far is filled; the worker thread then ends.
    void Finish();
    bool Pending() const { return worker_.joinable(); }

private:
    struct Job {
        std::string_view bytes;
        void* bits;
        int width, height;
    };
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closing_ = false;
    std::thread worker_;
};

// Size of a bitmap.
SIZE BitmapSize(HBITMAP bitmap);

// Copies a bitmap to a device context at (x, y), the bitmap's part starting at (sx, sy).
void BlitBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx = 0, int sy = 0);

} // namespace n640::win
