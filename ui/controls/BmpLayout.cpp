/*
 * Reads the little-endian file and info headers and rejects anything that is not a one-plane,
 * 24-bit, uncompressed bitmap of a bounded size. It then returns where the rows start, how long
 * each is and which way they run, after checking that every row lies inside the file.
 */
#include "ui/controls/BmpLayout.h"

namespace n640 {

namespace {

// Every offset read here is below 54, which the size check in Bmp24Layout guarantees is inside the
// file.
uint32_t U32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr size_t kFileHeader = 14, kInfoHeader = 40;
constexpr int64_t kMaxSide = 1 << 15;

} // namespace

std::optional<BmpLayout> Bmp24Layout(std::string_view bytes) {
    if (bytes.size() < kFileHeader + kInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const uint32_t infoSize = U32(bytes, 14);
    const auto width = static_cast<int32_t>(U32(bytes, 18));
    const auto height = static_cast<int32_t>(U32(bytes, 22));
    // The subtraction cannot wrap, because the file is at least 54 bytes long.
    if (infoSize < kInfoHeader || infoSize > bytes.size() - kFileHeader) return std::nullopt;
    if (U16(bytes, 26) != 1 || U16(bytes, 28) != 24 || U32(bytes, 30) != 0 /* BI_RGB */) return std::nullopt;
    // Widening to 64 bits before negating makes INT32_MIN become 2^31, which the kMaxSide check
    // rejects.
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide) return std::nullopt;
    BmpLayout l;
    l.width = width;
    l.height = static_cast<int>(rows);
    l.topDown = height < 0;
    l.pixelsOffset = U32(bytes, 10);
    // Rows are padded to 4 bytes: a width of 925 gives 2775 bytes, and (2775 + 3) & ~3 is 2776.
    l.stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (l.pixelsOffset < kFileHeader + infoSize || l.pixelsOffset > bytes.size()) return std::nullopt;
    if (l.stride * static_cast<size_t>(rows) > bytes.size() - l.pixelsOffset) return std::nullopt;
    return l;
}

} // namespace n640
