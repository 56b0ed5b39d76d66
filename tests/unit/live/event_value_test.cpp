#include "live/event_value.h"

#include <gtest/gtest.h>

#include <string>

namespace krv::live {
namespace {

// Reads skip objects that cannot hold a name; this checks that no present name is skipped:
// more names than the object's summary has bits, names alike in length and end letters,
// the empty name, and names that are absent but look like present ones.
TEST(ValueRead, EveryPresentNameIsFoundAndNoAbsentOne) {
    Value::Members members;
    for (int i = 0; i < 150; ++i) members.emplace_back("n" + std::to_string(i) + "x", Value::integer(i));
    members.emplace_back("", Value::text("empty"));
    members.emplace_back("user_id", Value::text("first"));
    members.emplace_back("user_id", Value::text("second"));
    const Value object = Value::object(members);
    const Value map = Value::map(members);

    for (const Value* v : {&object, &map}) {
        for (int i = 0; i < 150; ++i) EXPECT_EQ(v->get("n" + std::to_string(i) + "x").to_int(), i) << i;
        EXPECT_EQ(v->get("").to_text(), "empty");
        EXPECT_EQ(v->get("user_id").to_text(), "first");  // the first of a repeated name
        for (const char* absent : {"n150x", "n1y", "m1x", "user", "userId", "user_iD", "x"}) {
            EXPECT_TRUE(v->get(absent).is_null()) << absent;
        }
    }
    EXPECT_TRUE(object.key("n1x").is_null());  // an object's attributes are not map entries
    EXPECT_TRUE(map.attr("n1x").is_null());

    const Value small = Value::object({{"id", Value::integer(7)}});
    EXPECT_EQ(small.attr("id").to_int(), 7);
    EXPECT_TRUE(small.attr("").is_null());
    EXPECT_TRUE(small.attr("ad").is_null());
    const Value copied = small;  // a copy reads the same
    EXPECT_EQ(copied.attr("id").to_int(), 7);
    EXPECT_EQ(Value::object({}, members).to_dict()->key("n7x").to_int(), 7);
}

// Names are compared in words of several bytes: a name that differs from a present one in a
// single byte, at any place and for any length, must read as absent.
TEST(ValueRead, NamesDifferingInOneByteAreTold) {
    for (std::size_t size = 1; size <= 24; ++size) {
        std::string name;
        for (std::size_t i = 0; i < size; ++i) name += static_cast<char>('a' + i);
        const Value object = Value::object({{name, Value::integer(1)}});
        EXPECT_EQ(object.attr(name).to_int(), 1) << name;
        for (std::size_t place = 0; place < size; ++place) {
            std::string other = name;
            other[place] = 'Z';
            const Value both = Value::map({{other, Value::integer(2)}, {name, Value::integer(1)}});
            EXPECT_EQ(both.key(name).to_int(), 1) << name << " " << place;
            EXPECT_EQ(both.key(other).to_int(), 2) << other;
            // With the same length and end letters the name bits cannot tell these apart.
            if (place != 0 && place != size - 1) {
                EXPECT_TRUE(object.attr(other).is_null()) << other;
            }
        }
    }
}

}  // namespace
}  // namespace krv::live
