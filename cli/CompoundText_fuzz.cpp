// libFuzzer target: any bytes as COMPOUND_TEXT. Besides the sanitizers, checks that the result is
// UTF-8 and that ASCII text without escapes comes out as it went in.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/CompoundText.h"
#include "platform/Text.h"
#include "testing/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace n640;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = cli::CompoundTextToUtf8(bytes);
    testing::FuzzCheck(Utf16ToUtf8(Utf8ToUtf16(text)) == text);
    bool plain = true;
    for (const unsigned char c : bytes) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) testing::FuzzCheck(text == bytes);
    return 0;
}
