#include "cli/Json.h"

#include <cstdio>

namespace n640::cli {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    uint32_t code = 0;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they can only start an over-long two-byte form; C0 AF
    // would decode to '/', which fits in one byte.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; code = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; code = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; code = c & 0x07; }
    else return 0;
    // A sequence cut short by the end of the text is invalid: for "end\xC3" at i=3, n=2 and 3+2 >
    // 4.
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six low bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
        code = (code << 6) | (d & 0x3F);
    }
    // Over-long forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return n;
}

} // namespace

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

// Every document ends with a newline, written when the writer goes out of scope.
CJsonWriter::~CJsonWriter() { out_ << "\n"; }

// With no container open, nothing is written. Otherwise the top flag decides the comma and turns
// false, so the second and later items of that container get one.
void CJsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ << ",";
        first_.back() = false;
    }
}

CJsonWriter& CJsonWriter::BeginObject() {
    BeforeValue();
    out_ << "{";
    first_.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::EndObject() {
    out_ << "}";
    first_.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray() {
    BeforeValue();
    out_ << "[";
    first_.push_back(true);
    return *this;
}

CJsonWriter& CJsonWriter::EndArray() {
    out_ << "]";
    first_.pop_back();
    return *this;
}

// A key takes its comma through BeforeValue, and afterKey_ makes the value after it skip that
// step, so "a":1 stays together.
CJsonWriter& CJsonWriter::Key(std::string_view key) {
    BeforeValue();
    out_ << JsonQuoted(key) << ":";
    afterKey_ = true;
    return *this;
}

CJsonWriter& CJsonWriter::String(std::string_view text) {
    BeforeValue();
    out_ << JsonQuoted(text);
    return *this;
}

CJsonWriter& CJsonWriter::Number(long long value) {
    BeforeValue();
    out_ << value;
    return *this;
}

CJsonWriter& CJsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
    return *this;
}

CJsonWriter& CJsonWriter::Null() {
    BeforeValue();
    out_ << "null";
    return *this;
}

} // namespace n640::cli
