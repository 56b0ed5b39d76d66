/*
 * Pins down how upsert_mapping edits a mapping list in place and which outcome it reports. Gifts
 * and actions are paired one to one, so a request may add a record, change an existing one or
 * conflict with two of them, while the other trigger types accept several actions side by side.
 * New ids are derived from the clock in nanoseconds, so a ManualClock lets the tests state them in
 * full.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_fold.h"
#include "state/mapping_upsert.h"

using krv::Json;
using krv::UpsertOutcome;

namespace {

Json m(const char* id, const char* type, const char* gift_key, const char* action) {
    return Json{{"id", id}, {"trigger_type", type}, {"gift_key", gift_key}, {"gift_name", ""}, {"action_id", action}};
}

// "{id}:{type}/{gift_key}->{action}" per mapping, in list order.
std::vector<std::string> shape(const Json& list) {
    std::vector<std::string> out;
    for (const auto& x : list) {
        out.push_back(x["id"].get<std::string>() + ":" + x["trigger_type"].get<std::string>() + "/" +
                      x["gift_key"].get<std::string>() + "->" + x["action_id"].get<std::string>());
    }
    return out;
}

}  // namespace

TEST(UpsertMapping, EachOutcomeChangesTheListAsItSays) {
    // An update changes one record and keeps its id and position. Asking for B with X when X holds
    // A moves record 1 to B; asking for A with Y when Y holds nothing gives record 1 the action Y.
    // If Y already holds B, two records would have to change, so the result is a conflict and the
    // list stays as it was. Ids and keys are trimmed first, so " X " equals X and a blank one is
    // invalid.
    struct Case {
        const char* what;
        Json before;
        const char* type;
        const char* action;
        const char* gift;
        UpsertOutcome outcome;
        std::vector<std::string> after;  // "new" stands for the fresh id
    } cases[] = {
        {"a new gift mapping is appended",
         Json::array({m("1", "Takip", "", "X")}),
         "Hediye",
         "X",
         "A",
         UpsertOutcome::added,
         {"1:Takip/->X", "new:Hediye/A->X"}},
        {"the same gift and action again",
         Json::array({m("1", "Hediye", "A", "X")}),
         "Hediye",
         " X ",
         " A ",
         UpsertOutcome::exists,
         {"1:Hediye/A->X"}},
        {"the action's mapping moves to another gift",
         Json::array({m("1", "Hediye", "A", "X"), m("2", "Takip", "", "X")}),
         "Hediye",
         "X",
         "B",
         UpsertOutcome::updated,
         {"1:Hediye/B->X", "2:Takip/->X"}},
        {"the gift is rebound to an unbound action",
         Json::array({m("1", "Hediye", "A", "X")}),
         "Hediye",
         "Y",
         "A",
         UpsertOutcome::updated,
         {"1:Hediye/A->Y"}},
        {"gift and action each bound elsewhere",
         Json::array({m("1", "Hediye", "A", "X"), m("2", "Hediye", "B", "Y")}),
         "Hediye",
         "Y",
         "A",
         UpsertOutcome::conflict,
         {"1:Hediye/A->X", "2:Hediye/B->Y"}},
        {"a second action for the same event kind",
         Json::array({m("1", "Takip", "", "X")}),
         "Takip",
         "Y",
         "",
         UpsertOutcome::added,
         {"1:Takip/->X", "new:Takip/->Y"}},
        {"the same event kind and action again",
         Json::array({m("1", "Takip", "", "X")}),
         "Takip",
         "X",
         "",
         UpsertOutcome::exists,
         {"1:Takip/->X"}},
        {"any like label is the like type",
         Json::array(),
         "Beğeni (>=250)",
         "X",
         "",
         UpsertOutcome::added,
         {"new:Beğeni (>=100)/->X"}},
        {"a gift key given with another type is dropped",
         Json::array(),
         "Paylaş",
         "X",
         "A",
         UpsertOutcome::added,
         {"new:Paylaş/->X"}},
        {"no action id",
         Json::array({m("1", "Takip", "", "X")}),
         "Takip",
         "  ",
         "",
         UpsertOutcome::invalid,
         {"1:Takip/->X"}},
        {"an unknown trigger type", Json::array(), "Like", "X", "", UpsertOutcome::invalid, {}},
        {"a gift without a gift key", Json::array(), "Hediye", "X", " ", UpsertOutcome::invalid, {}},
    };
    for (auto& c : cases) {
        // The quarter second is exact in binary floating point, so the id is exactly
        // 1700000000250000000, with no rounding in the last digits.
        krv::ManualClock clock(1'700'000'000.25);
        Json list = c.before;
        EXPECT_EQ(krv::upsert_mapping(list, c.type, c.action, c.gift, "Rose (1)", clock), c.outcome) << c.what;
        std::vector<std::string> expected;
        // The search from position 0 tests for the prefix, and substr(4) drops it:
        // "new:Hediye/A->X" becomes "1700000000250000000:Hediye/A->X".
        for (auto e : c.after) expected.push_back(e.rfind("new:", 0) == 0 ? "1700000000250000000:" + e.substr(4) : e);
        EXPECT_EQ(shape(list), expected) << c.what;
    }
}

TEST(UpsertMapping, GiftNameIsCutForGiftsAndEmptyForOtherKinds) {
    krv::ManualClock clock;
    std::string long_name;
    // Each letter takes two bytes in UTF-8, so the name has 200 characters in 400 bytes. Keeping
    // 160 characters shows that the cut counts characters; a cut at 160 bytes would leave 80.
    for (int i = 0; i < 200; ++i) long_name += "ğ";
    Json list = Json::array();
    krv::upsert_mapping(list, "Hediye", "X", "A", long_name, clock);
    krv::upsert_mapping(list, "Takip", "X", "", "Rose (1)", clock);
    EXPECT_EQ(krv::utf8_length(list[0]["gift_name"].get<std::string>()), 160u);
    EXPECT_EQ(list[1]["gift_name"], "");
    // Member order is the file's.
    std::vector<std::string> keys;
    // This holds only while Json keeps insertion order; a type that sorts its keys would put
    // action_id first.
    for (auto& [k, v] : list[1].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "trigger_type", "gift_key", "gift_name", "action_id"}));
}

TEST(UpsertMapping, MappingsAddedWithinOneClockTickGetDistinctIds) {
    krv::ManualClock clock(1'700'000'000.0);
    Json list = Json::array();
    // The clock stands still during the loop, so the ids cannot differ by time alone. Each later
    // one is a nanosecond count raised by one.
    for (const char* a : {"X", "Y", "Z"}) krv::upsert_mapping(list, "Takip", a, "", "", clock);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "1700000000000000000");
    EXPECT_EQ(list[1]["id"], "1700000000000000001");
    EXPECT_EQ(list[2]["id"], "1700000000000000002");
}
