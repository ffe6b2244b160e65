/*
 * Reads a PNG's width and height from its first 24 bytes. It checks the signature and that the
 * first chunk is a 13-byte IHDR, then reads two big-endian fields, refusing zero or anything above
 * INT_MAX.
 */
#include "ui/controls/PngHeader.h"

#include <cstdint>
#include <limits>

namespace n640 {
namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, then the IHDR chunk: length 13, type, width, height (big-endian 32-bit each).
constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;

uint32_t BigEndian32(std::string_view b, size_t at) {
    uint32_t v = 0;
    // Most significant byte first, so bytes 00 01 00 00 give 0x10000.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

std::optional<PngSize> PngHeaderSize(std::string_view bytes) {
    if (bytes.size() < kHeaderEnd) return std::nullopt;
    for (size_t i = 0; i < sizeof kSignature; ++i) {
        if (static_cast<unsigned char>(bytes[i]) != kSignature[i]) return std::nullopt;
    }
    if (BigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    // The fields are unsigned 32-bit, so values above INT_MAX are refused before the cast to int.
    constexpr uint32_t kMax = static_cast<uint32_t>(std::numeric_limits<int>::max());
    if (w == 0 || h == 0 || w > kMax || h > kMax) return std::nullopt;
    return PngSize{static_cast<int>(w), static_cast<int>(h)};
}

} // namespace n640
