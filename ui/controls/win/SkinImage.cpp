#include "ui/controls/win/SkinImage.h"

#include "ui/controls/BmpLayout.h"
#include "ui/controls/DecodeAhead.h"

#include <ole2.h>
#include <olectl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace n640::win {

namespace {

// A bottom-up 24-bit DIB section of w x h pixels (the program makes no other: CutBitmap relies
// on it); null (nothing left behind) when the system gives no section or no pixels.
HBITMAP Section24(int w, int h, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section && !bits) {
        DeleteObject(section);
        section = nullptr;
    }
    return section;
}

// A 24-bit BMP kept as a 24-bit DIB section: three quarters of the memory of the screen-format
// copy the general decoder makes, and the same pixels on the screen. Bottom-up like every section
// this program makes (CutBitmap copies rows on that knowledge: the system does not tell a
// section's row order), so a top-down file's rows are turned over.
HBITMAP Bmp24Section(std::string_view bytes) {
    const std::optional<BmpLayout> l = Bmp24Layout(bytes);
    if (!l) return nullptr;
    void* bits = nullptr;
    HBITMAP section = Section24(l->width, l->height, bits);
    if (!section) return nullptr;
    // The section's rows have the file's padding.
    const char* pixels = bytes.data() + l->pixelsOffset;
    if (l->topDown) {
        for (size_t y = 0; y < static_cast<size_t>(l->height); ++y)
            memcpy(static_cast<char*>(bits) + (static_cast<size_t>(l->height) - 1 - y) * l->stride, pixels + y * l->stride,
                   l->stride);
    } else {
        memcpy(bits, pixels, l->stride * static_cast<size_t>(l->height));
    }
    GdiFlush();
    return section;
}

} // namespace

SkinImage LoadSkinImage(const std::filesystem::path& path) {
    SkinImage out;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return out;
    // One buffer of the file's size: a buffer grown while reading leaves the heap holding the
    // largest steps it took, about a sheet's size each, after it is freed.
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

namespace {

// Copies the part of a bottom-up 24-bit DIB section sheet (the kind this program makes) inside
// left..right, top..bottom into a bottom-up 24-bit section of that size (zeroed before: what lies outside the sheet stays black, as a blit
// leaves it). The same bytes a blit between the two would give, without a device context. False
// when the sheet is no uncompressed 24-bit section.
bool CopyFromSection24(HBITMAP sheet, int left, int top, int right, int bottom, void* outBits) {
    DIBSECTION ds{};
    if (GetObjectW(sheet, sizeof ds, &ds) != static_cast<int>(sizeof ds) || !ds.dsBm.bmBits ||
        ds.dsBmih.biBitCount != 24 || ds.dsBmih.biCompression != BI_RGB)
        return false;
    GdiFlush();  // drawing still queued on the sheet comes first
    const int sheetW = ds.dsBm.bmWidth, sheetH = ds.dsBm.bmHeight;
    const size_t sheetStride = static_cast<size_t>(ds.dsBm.bmWidthBytes);
    const int w = right - left, h = bottom - top;
    const size_t outStride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    const int x0 = std::max(left, 0), x1 = std::min(right, sheetW);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, sheetH);
    if (x0 >= x1 || y0 >= y1) return true;
    const auto* src = static_cast<const unsigned char*>(ds.dsBm.bmBits);
    auto* dst = static_cast<unsigned char*>(outBits);
    const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
    for (int y = y0; y < y1; ++y) {
        const size_t sheetRow = static_cast<size_t>(sheetH - 1 - y);
        const size_t outRow = static_cast<size_t>(h - 1 - (y - top));
        std::memcpy(dst + outRow * outStride + static_cast<size_t>(x0 - left) * 3,
                    src + sheetRow * sheetStride + static_cast<size_t>(x0) * 3, bytes);
    }
    return true;
}

} // namespace

HBITMAP CutBitmap(HBITMAP sheet, int left, int top, int right, int bottom) {
    if (!sheet || right <= left || bottom <= top) return nullptr;
    // 24 bits, like the sheets: the looks are opaque, and a screen-format copy takes a third more.
    void* bits = nullptr;
    HBITMAP out = Section24(right - left, bottom - top, bits);
    if (!out) return nullptr;
    // Most sheets are 24-bit sections: their rows are copied. Others are drawn through the system.
    if (CopyFromSection24(sheet, left, top, right, bottom, bits)) return out;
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

// A GDI+ picture over a copy of bytes, handed to use: the picture reads its stream for as long as
// it lives, so both go together when use returns. Nothing is called when the bytes do not decode.
template <class Use>
void WithDecodedPicture(std::string_view bytes, Use use) {
    if (bytes.empty()) return;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!copy) return;
    std::memcpy(GlobalLock(copy), bytes.data(), bytes.size());
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return;
    }
    {
        std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
        if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) use(*decoded);
    }
    stream->Release();
}

// A picture decoded by GDI+ from bytes, as a 32-bit ARGB bitmap of its own; null when they do not
// decode.
std::unique_ptr<Gdiplus::Bitmap> DecodePicture(std::string_view bytes) {
    std::unique_ptr<Gdiplus::Bitmap> own;
    WithDecodedPicture(bytes, [&](Gdiplus::Bitmap& decoded) {
        own.reset(decoded.Clone(0, 0, static_cast<INT>(decoded.GetWidth()), static_cast<INT>(decoded.GetHeight()),
                                PixelFormat32bppARGB));
    });
    if (own && own->GetLastStatus() != Gdiplus::Ok) own.reset();
    return own;
}

// The pixels of a decoded picture in a bottom-up 24-bit DIB section, the layout LoadImage gives
// a 24-bit BITMAP resource, so every caller blits the same bytes either way. GDI+ converts them
// straight into the section (its last row first: a negative stride), with no copy in between.
HBITMAP ToDibSection(Gdiplus::Bitmap& picture) {
    const int w = static_cast<int>(picture.GetWidth()), h = static_cast<int>(picture.GetHeight());
    if (w <= 0 || h <= 0) return nullptr;
    void* bits = nullptr;
    HBITMAP out = Section24(w, h, bits);
    if (!out) return nullptr;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    const Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData into{};
    into.Width = static_cast<UINT>(w);
    into.Height = static_cast<UINT>(h);
    into.Stride = -static_cast<INT>(stride);
    into.PixelFormat = PixelFormat24bppRGB;
    into.Scan0 = static_cast<unsigned char*>(bits) + static_cast<size_t>(h - 1) * stride;
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat24bppRGB,
                         &into) != Gdiplus::Ok) {
        DeleteObject(out);
        return nullptr;
    }
    picture.UnlockBits(&into);
    GdiFlush();
    return out;
}

} // namespace

std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(int id) { return DecodePicture(ResourceBytes(id, L"PNG")); }

HBITMAP BitmapFromPicture(std::string_view bytes) {
    HBITMAP bitmap = nullptr;
    WithDecodedPicture(bytes, [&](Gdiplus::Bitmap& decoded) { bitmap = ToDibSection(decoded); });
    return bitmap;
}

HBITMAP LoadResourceBitmap(int id) {
    if (HBITMAP png = BitmapFromPicture(ResourceBytes(id, L"PNG"))) return png;
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                           LR_CREATEDIBSECTION));
}

HBITMAP SharedResourceBitmap(int id) {
    static std::map<int, HBITMAP> cache;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    HBITMAP bitmap = LoadResourceBitmap(id);
    cache[id] = bitmap;
    return bitmap;
}

namespace {

CDecodeAhead& Ahead() {
    static CDecodeAhead ahead([](int id) -> CDecodeAhead::Picture { return LoadResourceBitmap(id); },
                              [](CDecodeAhead::Picture p) { DeleteObject(static_cast<HBITMAP>(p)); });
    return ahead;
}

} // namespace

void DecodeAhead(std::span<const int> ids) { Ahead().Start(std::vector<int>(ids.begin(), ids.end())); }

void DropDecodedAhead() { Ahead().Drop(); }

HBITMAP CResourcePictures::Get(int id) {
    auto it = decoded_.find(id);
    if (it == decoded_.end()) {
        const std::optional<CDecodeAhead::Picture> ahead = Ahead().Take(id);
        HBITMAP bitmap = ahead ? static_cast<HBITMAP>(*ahead) : LoadResourceBitmap(id);
        it = decoded_.emplace(id, CBitmapHandle(bitmap)).first;
    }
    return it->second.Get();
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
