// JSON text of n640ctl's --json: strings escape what JSON requires and turn bytes that are not
// UTF-8 into U+FFFD; commas and nesting come out right.

#include "cli/Json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace n640::cli {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\t\n\r\x01\x1f\x7f", "\"\\t\\n\\r\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\""},
        {"a\xff" "b", "\"a\\ufffdb\""},                  // not a lead byte
        {"end\xc3", "\"end\\ufffd\""},                   // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},              // over-long '/'
        {"\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\""},   // over-long, three bytes
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},   // a surrogate
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
}

TEST(Json, WriterPutsCommasBetweenMembersAndElements) {
    std::ostringstream out;
    {
        CJsonWriter json(out);
        json.BeginObject().Field("a", 1).Key("b").BeginArray();
        json.Number(-2).Null().Bool(false).BeginObject().EndObject().BeginArray().EndArray();
        json.EndArray().Field("c", "x").Key("d").BeginObject().Field("e", true).EndObject().EndObject();
    }
    EXPECT_EQ(out.str(), "{\"a\":1,\"b\":[-2,null,false,{},[]],\"c\":\"x\",\"d\":{\"e\":true}}\n");
}

} // namespace
} // namespace n640::cli
