/*
 * Checks how loosely typed JSON from saved or hand-edited settings is brought into one shape:
 * trigger texts, lists of gift and event mappings, and the enabled flag of actions. The mapping
 * tests build input with a small helper, normalise it with a manual clock that makes fresh ids
 * predictable, and compare survivors, their order and their rewritten members.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"
#include "state/records.h"

using krv::Json;

namespace {

// A null argument leaves the member out, while "" writes it empty, so tests can tell a missing
// member from a blank one. gift_name is present in either case.
Json mapping(const char* id, const char* type, const char* gift_key, const char* action) {
    Json m = Json::object();
    if (id) m["id"] = id;
    if (type) m["trigger_type"] = type;
    if (gift_key) m["gift_key"] = gift_key;
    m["gift_name"] = "";
    if (action) m["action_id"] = action;
    return m;
}

}  // namespace

TEST(TriggerType, NormalisesTheKnownTextsOnly) {
    struct Case {
        Json in;
        const char* out;
    } cases[] = {
        {"Hediye", "Hediye"},
        {" Takip ", "Takip"},
        {"Abone", "Abone"},
        {"Paylaş", "Paylaş"},
        {"Beğeni (>=50)", "Beğeni (>=100)"},
        {"Beğeni", "Beğeni (>=100)"},
        {"Like", ""},
        {"hediye", ""},
        {Json(), ""},
        {5, ""},
        {"", ""},
    };
    // Outer spaces are trimmed but case matters: " Takip " is accepted and "hediye" is not. A like
    // trigger comes out with the threshold 100, even if it named 50 or none. Unknown text and
    // non-text values give "".
    for (const auto& c : cases) EXPECT_EQ(krv::normalize_trigger_type(c.in), c.out) << c.in.dump();
}

TEST(NormalizeMappings, KeepsTheLastOfConflictingMappingsInInputOrder) {
    krv::ManualClock clock(1'700'000'000.5);
    Json in = Json::array({
        mapping("1", "Takip", "", "A"),
        mapping("2", "Takip", "", "A"),  // same type+action: only this one survives
        mapping("3", "Hediye", "Rose-1-5655", "B"),
        mapping("4", "Hediye", "Rose-1-5655", "C"),  // same gift key: only this one survives
        mapping("5", "Beğeni (>=50)", "", "A"),
        mapping("6", "Like", "", "A"),                // unknown type: dropped
        mapping("7", nullptr, "", "A"),               // no type reads as gift, no gift key: dropped
        mapping("8", nullptr, "TikTok-1-5269", "D"),  // no type, with a key: a gift mapping
        mapping("9", "Paylaş", "Rose-1-5655", "E"),   // non-gift keeps no gift key
        mapping("10", "Abone", "", "  "),             // empty action: dropped
        Json("not an object"),
    });
    Json out = krv::normalize_mappings(in, clock);
    std::vector<std::string> ids;
    for (auto& m : out) ids.push_back(m["id"]);
    // Eleven entries go in and five come out: 1 loses to 2, 3 loses to 4, and 6, 7, 10 and the
    // plain string are dropped. Entry 9 names the same gift key as 4 but does not conflict with
    // it, because it is not a gift mapping.
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "4", "5", "8", "9"}));
    EXPECT_EQ(out[2]["trigger_type"], "Beğeni (>=100)");
    EXPECT_EQ(out[3]["trigger_type"], "Hediye");
    EXPECT_EQ(out[4]["gift_key"], "");
    // Member order is part of the file format.
    std::vector<std::string> keys;
    for (auto& [k, v] : out[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "trigger_type", "gift_key", "gift_name", "action_id"}));
}

TEST(NormalizeMappings, GivesMissingIdsDistinctFreshIdsAndCutsLongNames) {
    // In milliseconds this time is 1700000000000, the id that c already holds. Fresh ids for a and
    // b must avoid it although c comes later in the list, and must differ from each other under a
    // clock that stands still.
    krv::ManualClock clock(1'700'000'000.0);
    Json a = mapping(nullptr, "Takip", "", "A");
    Json b = mapping("", "Abone", "", "A");
    Json c = mapping("1700000000000", "Paylaş", "", "A");  // already holds the clock's value
    std::string long_name;
    // "ğ" takes two bytes in UTF-8, so the limit of 160 is shown to count characters: 320 bytes
    // are kept and no letter is split.
    for (int i = 0; i < 200; ++i) long_name += "ğ";
    a["gift_name"] = long_name;
    Json out = krv::normalize_mappings(Json::array({a, b, c}), clock);
    ASSERT_EQ(out.size(), 3u);
    const std::string id_a = out[0]["id"], id_b = out[1]["id"];
    EXPECT_FALSE(id_a.empty());
    EXPECT_NE(id_a, id_b);
    EXPECT_NE(id_a, "1700000000000");
    EXPECT_NE(id_b, "1700000000000");
    std::string expected;
    for (int i = 0; i < 160; ++i) expected += "ğ";
    EXPECT_EQ(out[0]["gift_name"], expected);
}

TEST(NormalizeMappings, NumericIdsAreReadAsText) {
    krv::ManualClock clock;
    Json m = Json::object({{"id", 17}, {"trigger_type", "Takip"}, {"action_id", 42}});
    Json out = krv::normalize_mappings(Json::array({m}), clock);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["id"], "17");
    EXPECT_EQ(out[0]["action_id"], "42");
    // Input that is not an array gives an empty array instead of an error.
    EXPECT_EQ(krv::normalize_mappings(Json::object(), clock), Json::array());
}

TEST(ActionEnabled, ReadsEveryKindOfValue) {
    // present separates a missing member from an explicit null: the first row omits "enabled" and
    // reads as on, while a stored null reads as off.
    struct Case {
        Json value;
        bool present;
        bool enabled;
    } cases[] = {
        {Json(), false, true},
        {"Hayır", true, false},
        {" Pasif ", true, false},
        {"HAYIR", true, false},
        {"FALSE", true, false},
        {"0", true, false},
        {"", true, false},
        {"off", true, false},
        {"Disabled", true, false},
        {"hayir", true, false},
        {"evet", true, true},
        {"1", true, true},
        {"true", true, true},
        {Json(), true, false},
        {0, true, false},
        {1, true, true},
        {false, true, false},
        {true, true, true},
        {Json::array(), true, false},
        {0.0, true, false},
        {Json::array({1}), true, true},
    };
    for (const auto& c : cases) {
        Json action = Json::object({{"id", "1"}});
        if (c.present) action["enabled"] = c.value;
        // Off-words match regardless of case and outer spaces, and "HAYIR", "Hayır" and "hayir"
        // agree despite the dotted and dotless i. Empty text, zero and an empty array are off too;
        // other text such as "evet" is on.
        EXPECT_EQ(krv::is_action_enabled(action), c.enabled) << action.dump();
    }
}
