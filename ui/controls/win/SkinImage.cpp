#include "ui/controls/win/SkinImage.h"

#include "ui/controls/BmpLayout.h"
#include "ui/controls/PngHeader.h"

#include <ole2.h>
#include <olectl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace n640::win {

namespace {

// A 24-bit BMP kept as a 24-bit DIB section: three quarters of the memory of the screen-format
// copy the general decoder makes, and the same pixels on the screen.
HBITMAP Bmp24Section(std::string_view bytes) {
    const std::optional<BmpLayout> l = Bmp24Layout(bytes);
    if (!l) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = l->width;
    info.bmiHeader.biHeight = l->topDown ? -l->height : l->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return nullptr;
    }
    // The section's rows have the file's order and padding.
    memcpy(bits, bytes.data() + l->pixelsOffset, l->stride * static_cast<size_t>(l->height));
    GdiFlush();
    return section;
}

} // namespace

SkinImage LoadSkinImage(const std::filesystem::path& path) {
    SkinImage out;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return out;
    // The whole file in one read (a sheet is a few MB; read a character at a time it costs
    // tens of milliseconds at start).
    const std::streamoff size = in.tellg();
    if (size <= 0) return out;
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return out;
    if (HBITMAP section = Bmp24Section(std::string_view(bytes.data(), bytes.size()))) {
        out.bitmap.Reset(section);
        const SIZE size = BitmapSize(section);
        out.width = size.cx;
        out.height = size.cy;
        return out;
    }
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!mem) return out;
    void* p = GlobalLock(mem);
    memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
        GlobalFree(mem);
        return out;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                                reinterpret_cast<void**>(&picture));
    stream->Release();
    if (FAILED(hr) || !picture) return out;
    OLE_HANDLE handle = 0;
    short type = 0;
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP &&
        SUCCEEDED(picture->get_Handle(&handle))) {
        // The picture owns its bitmap: keep a copy of our own.
        HBITMAP copy = static_cast<HBITMAP>(CopyImage(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)),
                                                      IMAGE_BITMAP, 0, 0, 0));
        if (copy) {
            out.bitmap.Reset(copy);
            const SIZE size = BitmapSize(copy);
            out.width = size.cx;
            out.height = size.cy;
        }
    }
    picture->Release();
    return out;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, bm.bmHeight};
}

HBITMAP CutBitmap(HBITMAP sheet, int left, int top, int right, int bottom) {
    if (!sheet || right <= left || bottom <= top) return nullptr;
    // 24 bits, like the sheets: the looks are opaque, and a screen-format copy takes a third more.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = right - left;
    info.bmiHeader.biHeight = bottom - top;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP out = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!out) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    HGDIOBJ oldSrc = SelectObject(src, sheet);
    HGDIOBJ oldDst = SelectObject(dst, out);
    BitBlt(dst, 0, 0, right - left, bottom - top, src, left, top, SRCCOPY);
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteDC(src);
    DeleteDC(dst);
    ReleaseDC(nullptr, screen);
    return out;
}

namespace {

// The bytes of a resource of the program of that id and type; empty when there is none.
std::string_view ResourceBytes(int id, const wchar_t* type) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const char*>(data), size};
}

// A picture decoded by GDI+ from bytes, as a 32-bit ARGB bitmap of its own; null when they do not
// decode.
std::unique_ptr<Gdiplus::Bitmap> DecodePicture(std::string_view bytes) {
    if (bytes.empty()) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!copy) return nullptr;
    std::memcpy(GlobalLock(copy), bytes.data(), bytes.size());
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    std::unique_ptr<Gdiplus::Bitmap> own;
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        // A copy of our own: the decoded picture keeps reading its stream.
        own.reset(decoded->Clone(0, 0, static_cast<INT>(decoded->GetWidth()), static_cast<INT>(decoded->GetHeight()),
                                 PixelFormat32bppARGB));
    }
    decoded.reset();
    stream->Release();
    if (own && own->GetLastStatus() != Gdiplus::Ok) own.reset();
    return own;
}

// An empty bottom-up 24-bit DIB section of that size (the layout LoadImage gives a 24-bit BITMAP
// resource, so every caller blits the same bytes either way); null when it cannot be made.
HBITMAP EmptySection24(int w, int h, void*& bits) {
    bits = nullptr;
    if (w <= 0 || h <= 0) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!out || !bits) {
        if (out) DeleteObject(out);
        bits = nullptr;
        return nullptr;
    }
    return out;
}

// Copies a decoded picture of size w x h into the pixels of such a section.
bool FillSection24(Gdiplus::Bitmap& picture, void* bits, int w, int h) {
    if (static_cast<int>(picture.GetWidth()) != w || static_cast<int>(picture.GetHeight()) != h) return false;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    const Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData locked{};
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &locked) != Gdiplus::Ok) return false;
    const auto* src = static_cast<const unsigned char*>(locked.Scan0);
    auto* dst = static_cast<unsigned char*>(bits);
    for (int y = 0; y < h; ++y) {
        // GDI+ rows run top-down (a negative stride too); the DIB's last row is the top one.
        const unsigned char* row = src + static_cast<ptrdiff_t>(y) * locked.Stride;
        std::memcpy(dst + static_cast<size_t>(h - 1 - y) * stride, row, static_cast<size_t>(w) * 3);
    }
    picture.UnlockBits(&locked);
    return true;
}

// The pixels of a decoded picture in a bottom-up 24-bit DIB section.
HBITMAP ToDibSection(Gdiplus::Bitmap& picture) {
    const int w = static_cast<int>(picture.GetWidth()), h = static_cast<int>(picture.GetHeight());
    void* bits = nullptr;
    HBITMAP out = EmptySection24(w, h, bits);
    if (!out) return nullptr;
    if (!FillSection24(picture, bits, w, h)) {
        DeleteObject(out);
        return nullptr;
    }
    GdiFlush();
    return out;
}

std::map<int, HBITMAP>& SharedCache() {
    static std::map<int, HBITMAP> cache;
    return cache;
}

CBackgroundDecoder& SharedDecoder() {
    static CBackgroundDecoder decoder;
    return decoder;
}

// Set while the shared decoder has pictures to finish: a paint looks at this flag only.
std::atomic<bool> sharedPending{false};
std::mutex sharedFinish;

} // namespace

std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(int id) { return DecodePicture(ResourceBytes(id, L"PNG")); }

HBITMAP BitmapFromPicture(std::string_view bytes) {
    std::unique_ptr<Gdiplus::Bitmap> picture = DecodePicture(bytes);
    return picture ? ToDibSection(*picture) : nullptr;
}

HBITMAP LoadResourceBitmap(int id) {
    if (HBITMAP png = BitmapFromPicture(ResourceBytes(id, L"PNG"))) return png;
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                           LR_CREATEDIBSECTION));
}

HBITMAP SharedResourceBitmap(int id) {
    std::map<int, HBITMAP>& cache = SharedCache();
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    HBITMAP bitmap = LoadResourceBitmap(id);
    cache[id] = bitmap;
    return bitmap;
}

void PrefetchSharedResourceBitmaps(std::span<const int> ids) {
    std::lock_guard<std::mutex> lock(sharedFinish);
    std::map<int, HBITMAP>& cache = SharedCache();
    for (int id : ids) {
        if (cache.count(id)) continue;
        // Resources stay mapped for the life of the process.
        if (HBITMAP bitmap = SharedDecoder().Add(ResourceBytes(id, L"PNG"))) cache[id] = bitmap;
    }
    sharedPending = SharedDecoder().Pending();
}

void FinishSharedPictures() {
    if (!sharedPending) return;
    std::lock_guard<std::mutex> lock(sharedFinish);
    SharedDecoder().Finish();
    sharedPending = false;
}

HBITMAP CBackgroundDecoder::Add(std::string_view bytes) {
    const std::optional<PngSize> size = PngHeaderSize(bytes);
    if (!size) return nullptr;
    void* bits = nullptr;
    HBITMAP out = EmptySection24(size->width, size->height, bits);
    if (!out) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{bytes, bits, size->width, size->height});
    }
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { Work(); });
    } else {
        wake_.notify_one();
    }
    return out;
}

void CBackgroundDecoder::Finish() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    worker_.join();
    closing_ = false;
}

void CBackgroundDecoder::Work() {
    for (;;) {
        Job job{};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        // A picture that does not decode keeps its zero (black) pixels.
        if (std::unique_ptr<Gdiplus::Bitmap> picture = DecodePicture(job.bytes))
            FillSection24(*picture, job.bits, job.width, job.height);
    }
}

void BlitBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy) {
    if (!bitmap) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

} // namespace n640::win
