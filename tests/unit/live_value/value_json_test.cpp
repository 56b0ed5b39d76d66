/*
 * Checks the JSON encoding of Value in both directions. A plain object decodes to an object read
 * with attr, an object whose one member $map holds an object decodes to a map read with key, and a
 * $dict member is set aside as the conversion that to_dict returns. The tests cover each shape,
 * the way back to JSON, text that is refused, and documents nested past the depth limit.
 */
#include <gtest/gtest.h>

#include <functional>

#include "live/value_json.h"

#include "core/json_read.h"

namespace krv::live {
namespace {

// The expectation is a function because each shape is probed through different accessors. A failed
// ASSERT inside it leaves only that function, so the loop still runs the remaining cases.
struct DecodeCase {
    const char* json;
    std::function<void(const Value&)> check;
};

TEST(ValueJson, DecodesEachShapeOfTheEncoding) {
    // The large integers sit on both sides of the signed 64-bit limit, 9223372036854775807.
    // 7300000000000000001 is below it and must come back exactly, which a double could not do, as
    // it has 53 bits of precision. 18446744073709551615 is above it and becomes a real.
    const DecodeCase cases[] = {
        {R"({"b": 1, "a": "x"})",
         [](const Value& v) {
             ASSERT_TRUE(v.is_object());
             ASSERT_EQ(v.members().size(), 2u);
             EXPECT_EQ(v.members()[0].first, "b");  // arrival order kept
             EXPECT_EQ(v.attr("b").to_int(), 1);
             EXPECT_EQ(v.attr("a").to_text(), "x");
             EXPECT_FALSE(v.to_dict().has_value());
         }},
        {R"({"$map": {"k": 1}})",
         [](const Value& v) {
             ASSERT_TRUE(v.is_map());
             EXPECT_EQ(v.key("k").to_int(), 1);
             // Asking a map through attr gives null, not an error, so using the wrong accessor
             // loses the value silently.
             EXPECT_TRUE(v.attr("k").is_null());
         }},
        {R"({"$map": {"k": 1}, "x": 2})",  // not alone: an ordinary attribute
         [](const Value& v) {
             ASSERT_TRUE(v.is_object());
             EXPECT_TRUE(v.attr("$map").is_object());
             EXPECT_EQ(v.attr("x").to_int(), 2);
         }},
        {R"({"$map": 3})",
         [](const Value& v) {
             ASSERT_TRUE(v.is_object());
             EXPECT_EQ(v.attr("$map").to_int(), 3);
         }},
        {R"({"unique_id": "ayse", "$dict": {"unique_id": "ayse", "is_moderator": true}})",
         [](const Value& v) {
             ASSERT_TRUE(v.is_object());
             EXPECT_EQ(v.members().size(), 1u);
             EXPECT_TRUE(v.attr("$dict").is_null());
             // The flag is present only in the $dict part, so it must not appear among the
             // attributes.
             EXPECT_TRUE(v.attr("is_moderator").is_null());
             auto dict = v.to_dict();
             ASSERT_TRUE(dict.has_value());
             EXPECT_TRUE(dict->is_map());
             EXPECT_TRUE(dict->key("is_moderator").as_bool());
         }},
        {R"({"a": 1, "$dict": 5})",  // a broken conversion is offered as none and is no attribute
         [](const Value& v) {
             EXPECT_EQ(v.members().size(), 1u);
             EXPECT_TRUE(v.attr("$dict").is_null());
             EXPECT_FALSE(v.to_dict().has_value());
         }},
        {R"([1, "two", [3], {"$map": {}}])",
         [](const Value& v) {
             ASSERT_TRUE(v.is_list());
             ASSERT_EQ(v.items().size(), 4u);
             EXPECT_EQ(v.at(1).to_text(), "two");
             EXPECT_EQ(v.at(2).at(0).to_int(), 3);
             EXPECT_TRUE(v.at(3).is_map());
             // An index past the end reads as null instead of throwing.
             EXPECT_TRUE(v.at(9).is_null());
         }},
        {R"({"gift": {"info": {"type": 1}}, "common": {"$dict": {"msg_id": "777"}}, "id": 0})",
         [](const Value& v) {
             EXPECT_EQ(v.attr("gift").attr("info").attr("type").to_int(), 1);
             EXPECT_EQ(v.attr("common").to_dict()->key("msg_id").to_text(), "777");
             // Zero keeps its integer kind yet does not count as present, so present() cannot tell
             // whether the member was in the JSON.
             EXPECT_EQ(v.attr("id").kind(), Value::Kind::integer);
             EXPECT_FALSE(v.attr("id").present());
         }},
        {"true", [](const Value& v) { EXPECT_TRUE(v.is_bool() && v.as_bool()); }},
        {"null", [](const Value& v) { EXPECT_TRUE(v.is_null()); }},
        {"-5", [](const Value& v) { EXPECT_EQ(v.to_int(), -5); }},
        {"7300000000000000001", [](const Value& v) { EXPECT_EQ(v.to_int(), 7300000000000000001LL); }},
        {"18446744073709551615",  // beyond a signed integer: kept as a real
         [](const Value& v) { EXPECT_EQ(v.kind(), Value::Kind::real); }},
        {"2.5", [](const Value& v) { EXPECT_EQ(v.to_real(), 2.5); }},
        {R"("Merhaba 👋")", [](const Value& v) { EXPECT_EQ(v.to_text(), "Merhaba 👋"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(value_from_json_text(c.json));
    }
}

TEST(ValueJson, EncodingRoundTrips) {
    // An empty map and an empty object both appear in the second text, because they must stay
    // distinct after a round trip.
    const char* texts[] = {
        R"({"user":{"unique_id":"a","$dict":{"unique_id":"a","badges":["Moderator"]}},"user_info":{"$map":{"k":[1,2.5,null,false]}}})",
        R"([{"$map":{}},{},"x",-1])",
        R"({"$map":{"nested":{"$map":{"a":"b"}}}})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto original = WireJson::parse(text);
        EXPECT_EQ(value_to_json(value_from_json(original)), original);
    }
}

TEST(ValueJson, TextThatIsNotJsonThrows) {
    EXPECT_THROW(value_from_json_text("{"), nlohmann::json::parse_error);
    // The brackets balance, so this is valid JSON refused for its depth, and with a different
    // exception type than broken syntax. A caller that catches just one of the two types misses
    // the other.
    EXPECT_THROW(value_from_json_text(std::string(20000, '[') + std::string(20000, ']')), std::invalid_argument);
}

// A parsed document nested deeper than the reader's limit (built in memory, never from a
// frame) is decoded without recursing past the limit: the deep part reads as null.
TEST(ValueJson, DecodingStopsAtTheDepthLimit) {
    // One size is far past the limit and the other exceeds it by a single level, which catches a
    // bound that is off by one.
    for (const std::size_t levels : {std::size_t{100000}, krv::JSON_MAX_DEPTH + 1}) {
        WireJson doc = WireJson::array();
        // Starts at 1 because the innermost array already exists, so the document ends up with
        // exactly the wanted number of levels. Moving it into each new outer array avoids copying
        // the whole nest every time.
        for (std::size_t i = 1; i < levels; ++i) {
            WireJson outer = WireJson::array();
            outer.push_back(std::move(doc));
            doc = std::move(outer);
        }
        const Value v = value_from_json(doc);
        const Value* at = &v;
        std::size_t depth = 0;
        // Walks down the first elements until something is not a list. The null that replaces the
        // cut part ends the walk, so depth counts just the lists that were kept.
        while (at->is_list()) {
            at = &at->at(0);
            ++depth;
        }
        EXPECT_EQ(depth, krv::JSON_MAX_DEPTH) << levels;
        EXPECT_TRUE(at->is_null());
    }
}

}  // namespace
}  // namespace krv::live
