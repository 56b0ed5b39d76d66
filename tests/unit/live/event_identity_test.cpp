/*
 * Checks how live events are recognised when they come again: first the ids and viewer keys read
 * from an event, then the timestamp caches that remember such keys, then the comment and
 * subscription checks built on both. Each call is given its time, so windows and ages are tested
 * at their exact edges without waiting. A random run compares the cache with a simple map that
 * follows the same rules. Last, resetting the intake has to forget what an earlier connection saw.
 */
#include "live/event_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "live/event_identity_intake.h"
#include "value_builders.h"

namespace krv::live {
namespace {

using namespace testing;

// Zero, the text "0", false and an empty text count as absent, so the search moves on instead of
// returning them. With id 0 on the event and msg_id "777" in common, the result is "777"; without
// this, unrelated events would share the id "0".
TEST(MessageId, FirstPresentOfEventThenCommonThenCommonsMap) {
    const struct {
        const char* name;
        Value event;
        std::string expected;
    } cases[] = {
        {"none", obj({}), ""},
        {"event id", obj({{"id", num(42)}, {"msg_id", txt("x")}}), "42"},
        {"id 0 falls to common msg_id", obj({{"id", num(0)}, {"common", obj({{"msg_id", txt("777")}})}}), "777"},
        {"text 0 is absent", obj({{"msg_id", txt("0")}, {"messageId", txt(" m1 ")}}), "m1"},
        {"false and empty are absent", obj({{"id", no()}, {"message_id", txt("")}, {"msgId", num(9)}}), "9"},
        {"common order: msg_id before id", obj({{"common", obj({{"id", num(1)}, {"msgId", num(2)}})}}), "2"},
        {"common's map form", obj({{"common", obj_with_dict({}, {{"message_id", num(31)}})}}), "31"},
        {"common's attributes before its map form",
         obj({{"common", obj_with_dict({{"id", num(5)}}, {{"msg_id", num(6)}})}}), "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_event_message_id(c.event), c.expected);
    }
}

// The last two cases differ: with no id at all the display id "user" is the key and the fallback
// isn't used, while an id of blanks is taken, trimmed to nothing and replaced by the fallback
// "fb".
TEST(StableUserKey, PrefersUserIdsOverTheDisplayId) {
    const struct {
        const char* name;
        Value event;
        std::string fallback;
        std::string expected;
    } cases[] = {
        {"event user_id first", obj({{"user_id", num(11)}, {"user", obj({{"unique_id", txt("u")}})}}), "d", "11"},
        {"sec_uid", obj({{"secUid", txt("S")}, {"user", obj({{"unique_id", txt("u")}})}}), "d", "S"},
        {"viewer object's unique_id before its user_id",
         obj({{"user", obj({{"user_id", num(99)}, {"unique_id", txt("uniq")}})}}), "d", "uniq"},
        {"viewer object's user_id", obj({{"user", obj({{"user_id", num(99)}})}}), "d", "99"},
        {"display id from a map", obj({{"user_info", map({{"nickname", txt("nick")}})}}), "d", "nick"},
        {"nothing: display id user", obj({}), "fb", "user"},
        {"blank id trims to the fallback", obj({{"user_id", txt("  ")}}), "fb", "fb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_stable_user_key(c.event, c.fallback), c.expected);
    }
}

// A timed script of checks: at time t, the check of key gives duplicate or not.
struct Step {
    double t;
    const char* key;
    bool duplicate;
};

TEST(TimestampCache, AcceptAndRecordKeepsTheFirstTimeSlidingRefreshes) {
    const double T0 = 1'700'000'000.0;
    // The policy gives the window, the size above which old entries are pruned and the age up to
    // which they are kept: 4 s, 2000 entries, 12 s.
    TimestampCache accept({4.0, 2000, 12.0});
    TimestampCache slide({4.0, 2000, 12.0});
    // Follows every 3 s: sliding keeps them all duplicates; accept-and-record lets the one
    // at 6 s through because its window counts from 0 s.
    const Step accept_steps[] = {{0, "v", false}, {3, "v", true}, {6, "v", false}, {9, "v", true}, {9, "w", false}};
    // Each repeat restarts the window, so 9 s is still a duplicate of 6 s. At 13.5 s the last one
    // is 4.5 s old, past the window of 4 s.
    const Step slide_steps[] = {{0, "v", false}, {3, "v", true}, {6, "v", true}, {9, "v", true}, {13.5, "v", false}};
    for (const auto& s : accept_steps) EXPECT_EQ(accept.accept_and_record(s.key, T0 + s.t), s.duplicate) << s.t;
    for (const auto& s : slide_steps) EXPECT_EQ(slide.sliding(s.key, T0 + s.t), s.duplicate) << s.t;
}

TEST(TimestampCache, PrunesOnlyOldEntriesOnceOverItsThreshold) {
    const double T0 = 1'700'000'000.0;
    TimestampCache cache({1.0, 3, 10.0});
    for (int i = 0; i < 4; ++i) cache.accept_and_record("old" + std::to_string(i), T0);
    EXPECT_EQ(cache.size(), 4u);  // over the threshold, but nothing is old yet
    cache.accept_and_record("at-keep-age", T0 + 5);
    cache.accept_and_record("new", T0 + 10);  // the first four are exactly 10 s old: kept
    EXPECT_EQ(cache.size(), 6u);
    // Now the first four are 10.5 s old and go, which leaves the entries of 5 s, 10 s and 10.5 s.
    cache.accept_and_record("newer", T0 + 10.5);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.contains("old0"));
    EXPECT_TRUE(cache.contains("at-keep-age"));
    EXPECT_EQ(cache.peak_size(), 7u);  // counted before the pass that pruned

    TimestampCache strict({5.0, 1, 10.0, true});  // keeps entries younger than 10 s only
    // The second entry exceeds the threshold of 1, and "a", exactly 10 s old, goes; without the
    // strict flag it would stay.
    strict.accept_and_record("a", T0);
    strict.accept_and_record("b", T0 + 10);
    EXPECT_FALSE(strict.contains("a"));

    TimestampCache back({1.0, 2, 10.0});  // the wall clock went back between recordings
    // "early" is recorded after "late" but carries an older time. At 21 s their ages are 21 s and
    // 1 s, so pruning must go by the stored time and not by the order of recording.
    back.accept_and_record("late", T0 + 20);
    back.accept_and_record("early", T0);
    back.accept_and_record("now", T0 + 21);
    EXPECT_FALSE(back.contains("early"));
    EXPECT_TRUE(back.contains("late"));

    TimestampCache recent({1.5, 2000, 0.0});  // seen_recent prunes to 3 x window = 4.5 s
    for (int i = 0; i < 2001; ++i) recent.seen_recent("k" + std::to_string(i), T0, 1.5);
    // The first 2001 keys are exactly 4.5 s old here and stay, which makes 2002. At 4.6 s they all
    // go, leaving "late" and "later".
    recent.seen_recent("late", T0 + 4.5, 1.5);
    EXPECT_EQ(recent.size(), 2002u);
    recent.seen_recent("later", T0 + 4.6, 1.5);
    EXPECT_EQ(recent.size(), 2u);
}

// What the cache must answer, kept the plain way: every key's last time, and pruning by
// age over the whole map.
class PlainCache {
public:
    explicit PlainCache(CachePolicy p) : _p(p) {}
    bool accept_and_record(const std::string& key, double now) {
        // A duplicate returns before anything is written: it neither refreshes its time nor
        // prunes.
        if (_recent(key, now, _p.window)) return true;
        _times[key] = now;
        _prune(now, _p.prune_above, _p.keep_age, _p.keep_strictly_younger);
        return false;
    }
    // The limits are arguments because seen_recent is modelled here too, with limits that don't
    // come from the policy.
    bool sliding(const std::string& key, double now, double window, std::size_t above, double keep, bool strict) {
        const bool seen = _recent(key, now, window);
        // Written before pruning, so the key just seen has age 0 and isn't dropped by the limits
        // used here.
        _times[key] = now;
        _prune(now, above, keep, strict);
        return seen;
    }
    const std::map<std::string, double>& times() const { return _times; }

private:
    bool _recent(const std::string& key, double now, double window) const {
        auto it = _times.find(key);
        // A stored time of 0 counts as never seen. After the clock has gone back the difference is
        // negative, which is below the window, so the key counts as recent.
        return it != _times.end() && it->second != 0.0 && now - it->second < window;
    }
    void _prune(double now, std::size_t above, double keep, bool strict) {
        // At or below the limit even old entries stay; they no longer count as duplicates but
        // still add to the size.
        if (_times.size() <= above) return;
        std::erase_if(_times, [&](const auto& e) { return strict ? now - e.second >= keep : now - e.second > keep; });
    }
    CachePolicy _p;
    std::map<std::string, double> _times;
};

// Random recordings over few keys, short and long, with repeated times and a clock that
// sometimes goes back, against the plain model: the same answers and the same keys remembered after every step.
TEST(TimestampCache, AnswersAndForgetsLikeThePlainModel) {
    // The fixed seed gives the same steps on every run, so a failing step number can be reached
    // again.
    std::mt19937 rng(7);
    // The last case holds thousands of keys, so the table grows and moves its keys.
    const std::pair<CachePolicy, unsigned> cases[] = {
        {{1.0, 8, 3.0}, 40}, {{2.0, 4, 2.0, true}, 40}, {{0.5, 30, 1.0}, 40}, {{1.0, 500, 2.0}, 3000}};
    for (const auto& [policy, keys] : cases) {
        TimestampCache cache(policy);
        PlainCache model(policy);
        double now = 1'700'000'000.0;
        for (int step = 0; step < 20'000; ++step) {
            const unsigned roll = rng() % 100;
            if (roll < 3) {
                now -= 0.5;  // the wall clock went back
            } else if (roll < 60) {
                // Steps of 0 to 0.75 s in quarters are exact in a double, so ages often land right
                // on a window or keep age, where < and <= differ.
                now += (rng() % 4) * 0.25;  // often the same time again
            }
            // Keys of 1 to 56 bytes: short ones, and ones on either side of what a recording holds inline.
            const unsigned n = rng() % keys;
            // The number at the end keeps keys distinct: 0 gives "0", and 1006 gives 52 letters
            // and four digits, the longest at 56 bytes.
            const std::string key = std::string(n % 53, 'x') + std::to_string(n);
            const int op = static_cast<int>(rng() % 3);
            bool got = false, want = false;
            if (op == 0) {
                got = cache.accept_and_record(key, now);
                want = model.accept_and_record(key, now);
            } else if (op == 1) {
                got = cache.sliding(key, now);
                want = model.sliding(key, now, policy.window, policy.prune_above, policy.keep_age,
                                     policy.keep_strictly_younger);
            } else {
                got = cache.seen_recent(key, now, 1.5);
                // seen_recent prunes above 2000 entries and keeps three times its window, 4.5 s,
                // whatever the cache's policy says.
                want = model.sliding(key, now, 1.5, 2000, 4.5, false);
            }
            ASSERT_EQ(got, want) << "step " << step;
            // Equal sizes together with every model key being found below mean that both hold the
            // same keys.
            ASSERT_EQ(cache.size(), model.times().size()) << "step " << step;
            // Looking up thousands of keys after each step would be slow, so the large case does
            // it every 500 steps; the answers and sizes are still compared each time.
            if (keys > 100 && step % 500 != 0) continue;
            for (const auto& [k, t] : model.times()) ASSERT_TRUE(cache.contains(k)) << k << " step " << step;
        }
    }
}

const double T0 = 1'700'000'000.0;

// An empty id gives an event without any message id, so that the check has only the viewer and the
// text to go by.
Value comment_event(const std::string& id) {
    return id.empty() ? obj({}) : obj({{"msg_id", txt(id)}});
}

// A repeated id counts for longer than a repeated text: the same id is still a duplicate after 10
// s but not after 61 s, the same text after 1.2 s but not after 2 s. Texts are compared folded, so
// "Çok güzel!!" matches "cok GUZEL".
TEST(CommentDuplicates, ByMessageIdThenByFoldedSignature) {
    const struct {
        const char* name;
        std::string id1, text1, id2, text2;
        double gap;
        bool duplicate;
    } cases[] = {
        {"same packet 10 s apart", "m1", "selam", "m1", "selam", 10, true},
        {"same packet 61 s apart", "m1", "selam", "m1", "selam", 61, false},
        {"same text, new id, 1 s", "m1", "selam", "m2", "selam", 1, true},
        {"same text, new id, 2 s", "m1", "selam", "m2", "selam", 2, false},
        {"folded texts match", "m1", "Çok güzel!!", "m2", "cok GUZEL", 1.2, true},
        {"different text", "m1", "selam", "m2", "merhaba", 0.1, false},
        {"no ids, same text", "", "selam", "", "selam", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New caches for each case, so no case sees another's records.
        IntakeCaches caches;
        EXPECT_FALSE(is_duplicate_comment_event(caches, comment_event(c.id1), "u1", c.text1, T0));
        EXPECT_EQ(is_duplicate_comment_event(caches, comment_event(c.id2), "u1", c.text2, T0 + c.gap), c.duplicate);
    }
    IntakeCaches caches;  // another viewer's identical text is not a duplicate
    EXPECT_FALSE(is_duplicate_comment_event(caches, obj({}), "u1", "selam", T0));
    EXPECT_FALSE(is_duplicate_comment_event(caches, obj({}), "u2", "selam", T0));
}

TEST(SubscriptionDuplicates, IdsFor120sSignaturesSlideFor1_5s) {
    IntakeCaches caches;
    const Value no_id = obj({{"sub_month", num(2)}, {"subscribeType", txt("t")}});
    const double gaps[] = {0, 1, 1, 1, 1};  // repeated every second: only the first passes
    double t = T0;
    for (std::size_t i = 0; i < std::size(gaps); ++i) {
        // The last repeat comes 4 s after the first, well past 1.5 s; it is a duplicate only
        // because each repeat restarts the window.
        t += gaps[i];
        EXPECT_EQ(is_duplicate_subscription_event(caches, no_id, "u1", t), i != 0) << i;
    }
    EXPECT_FALSE(is_duplicate_subscription_event(caches, no_id, "u1", t + 1.6));
    // Only 0.1 s after the one before, yet accepted: other attributes make another signature.
    EXPECT_FALSE(is_duplicate_subscription_event(caches, obj({{"sub_month", num(3)}}), "u1", t + 1.7));

    const Value with_id = obj({{"msg_id", txt("s1")}, {"sub_month", num(1)}});
    // The id alone decides, so another viewer and other attributes still make a duplicate.
    const Value same_id_other_attrs = obj({{"msg_id", txt("s1")}, {"sub_month", num(9)}, {"user_id", num(5)}});
    EXPECT_FALSE(is_duplicate_subscription_event(caches, with_id, "u1", T0));
    EXPECT_TRUE(is_duplicate_subscription_event(caches, same_id_other_attrs, "u9", T0 + 119));
    // The duplicate at 119 s didn't restart the window: counted from T0 this is 121 s, past the
    // limit, although only 2 s have gone by since the last sighting.
    EXPECT_FALSE(is_duplicate_subscription_event(caches, same_id_other_attrs, "u9", T0 + 121));
}

TEST(EventIntake, ResetForgetsWhatTheLastConnectionSaw) {
    EventIntake intake;
    const Value event = obj({{"msg_id", txt("m1")}});
    EXPECT_FALSE(intake.is_duplicate_comment_event(event, "u", "selam", T0));
    // Fills in state that the comment check doesn't touch, so the reset is tested for more than
    // the comment caches.
    intake.with_caches([](IntakeCaches& c) {
        c._sub_total_count = 3;
        c._gift_seen.try_emplace("u|5655").first->event = {T0, 2};
    });
    EXPECT_TRUE(intake.is_duplicate_comment_event(event, "u", "selam", T0 + 1));
    intake.reset();
    // Two seconds is well inside the window for ids, so only the reset can explain that the event
    // is new again.
    EXPECT_FALSE(intake.is_duplicate_comment_event(event, "u", "selam", T0 + 2));
    intake.with_caches([](IntakeCaches& c) {
        EXPECT_EQ(c._sub_total_count, 0);
        EXPECT_TRUE(c._gift_seen.empty());
    });
}

}  // namespace
}  // namespace krv::live
