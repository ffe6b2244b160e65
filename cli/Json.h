#pragma once
// A small writer of JSON text for n640ctl's --json output: one document on one line, keys in
// the order written. Strings are UTF-8; a byte sequence that is not UTF-8 (a file name can hold
// one) is written as U+FFFD, so the output always parses.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace n640::cli {

class CJsonWriter {
public:
    explicit CJsonWriter(std::ostream& out) : out_(out) {}
    // Ends the document with a newline.
    ~CJsonWriter();

    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    // The key of the next value inside an object.
    CJsonWriter& Key(std::string_view key);
    CJsonWriter& String(std::string_view text);
    CJsonWriter& Number(long long value);
    CJsonWriter& Bool(bool value);
    CJsonWriter& Null();

    // Key and value together.
    CJsonWriter& Field(std::string_view key, std::string_view text) { return Key(key).String(text); }
    CJsonWriter& Field(std::string_view key, const char* text) { return Key(key).String(text); }
    CJsonWriter& Field(std::string_view key, const std::string& text) { return Key(key).String(text); }
    CJsonWriter& Field(std::string_view key, long long value) { return Key(key).Number(value); }
    CJsonWriter& Field(std::string_view key, int value) { return Key(key).Number(value); }
    CJsonWriter& Field(std::string_view key, unsigned value) { return Key(key).Number(value); }
    CJsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }

private:
    void BeforeValue();

    std::ostream& out_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonQuoted(std::string_view text);

} // namespace n640::cli
