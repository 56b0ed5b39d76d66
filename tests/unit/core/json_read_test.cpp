/*
 * Checks the depth limit put on JSON text before it is trusted to a parser: json_nesting_exceeds
 * counts open brackets in the raw text, and parse_json_limited gives an empty optional for input
 * too deep or broken.
 */
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// nested(3) is "[[[]]]". Nested braces have no keys, so from two levels on they are deep but not
// valid JSON.
std::string nested(std::size_t levels, char open = '[', char close = ']') {
    return std::string(levels, open) + std::string(levels, close);
}

TEST(JsonRead, DepthLimitCountsOnlyStructureOutsideStrings) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool exceeds;
    };
    // The limit is inclusive: three levels pass a limit of 3, four exceed it.
    const Case cases[] = {
        {nested(3), 3, false},
        {nested(4), 3, true},
        {R"({"a":{"b":[1]}})", 3, false},
        {R"({"a":{"b":[[1]]}})", 3, true},
        {R"(["[[[[", "\"[[[["])", 1, false},  // brackets inside strings, escaped quote
        {R"("\\" [[)", 1, true},              // an escaped backslash ends the escape
        {"", 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(krv::json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text;
}

TEST(JsonRead, RefusesDeepOrBrokenInputWithoutThrowing) {
    EXPECT_FALSE(krv::parse_json_limited(nested(100000)).has_value());
    EXPECT_FALSE(krv::parse_json_limited(nested(100000, '{', '}')).has_value());
    EXPECT_FALSE(krv::parse_json_limited("{\"a\":").has_value());
    // JSON_MAX_DEPTH itself is accepted, one level more refused.
    EXPECT_TRUE(krv::parse_json_limited(nested(krv::JSON_MAX_DEPTH)).has_value());
    EXPECT_FALSE(krv::parse_json_limited(nested(krv::JSON_MAX_DEPTH + 1)).has_value());
    auto doc = krv::parse_json_limited<nlohmann::ordered_json>(R"({"b":1,"a":2})");
    ASSERT_TRUE(doc.has_value());
    // A plain nlohmann::json sorts its keys and would give "a" first.
    EXPECT_EQ(doc->begin().key(), "b");  // member order kept
}

}  // namespace
