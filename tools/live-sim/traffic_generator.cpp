/*
 * Produces made-up room traffic, one frame per call of next(). The connect message goes out first;
 * after that next() either runs _generate for the next action time or hands out the earliest
 * queued frame. An action may queue frames well after its own time, so _pending sorts them, and a
 * frame leaves only when no coming action can precede it. Random choices all draw from the one
 * _rng, so the order of the draws is part of the output: adding, removing or moving one changes
 * what follows for the same seed.
 */
#include "traffic_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "messages.h"
#include "state/blocked_terms.h"

namespace krv::livesim {

using live::EventKind;
using live::WireJson;

namespace {

constexpr std::array<std::string_view, 16> FIRST_NAMES = {"ayse",  "mehmet", "zeynep", "emre",  "elif", "burak",
                                                          "selin", "can",    "deniz",  "merve", "oguz", "busra",
                                                          "kerem", "ipek",   "tolga",  "cansu"};
constexpr std::array<std::string_view, 16> NICKNAMES = {
    "Ayşe 🌸",  "Mehmet Ali", "Zeynep ✨",  "Emre Gamer", "Elif",  "Burak 🇹🇷", "Selin ☕", "Can Baba",
    "Deniz 🌊", "Merve",      "Oğuz Kaan", "Büşra 💜",    "Kerem", "İpek",     "Tolga 🎮", "Cansu"};

constexpr std::array<std::string_view, 18> COMMENTS = {"Merhaba herkese 👋",       "Harika yayın 🔥🔥",
                                                       "Selam kanka nasılsın?",   "Çok güzel oldu 😍",
                                                       "Bu oyun efsane 🎮",        "İyi akşamlar 🌙",
                                                       "Ağzına sağlık 👏",         "Hahaha 😂😂",
                                                       "Şarkının adı ne?",        "Beni de selamla 🙏",
                                                       "Türkiye 🇹🇷❤️", "Kaçıncı bölüm bu?",
                                                       "Yayın donuyor mu?",       "Günaydın güzel insanlar ☀️",
                                                       "Sesin çok güzel 🎤",       "Takipteyim 💯",
                                                       "Öyle değil, böyle!",      "Işığı açar mısın?"};
// Texts that many viewers send, so that the same words arrive from different people.
constexpr std::array<std::string_view, 4> CHORUS = {"🔥🔥🔥", "❤️❤️", "Selam", "😂😂😂"};

struct GiftKind {
    std::string_view name;
    std::string_view id;
    int coins;
};
constexpr std::array<GiftKind, 4> STREAKABLE = {
    {{"Rose", "eba3a9bb", 1}, {"Love you", "c9ddd036", 1}, {"Perfume", "945acefe", 20}, {"Confetti", "f0e6f299", 100}}};
constexpr std::array<GiftKind, 4> NOT_STREAKABLE = {{{"Fireworks", "344b7eb3", 500},
                                                     {"Swan", "c4e629b1", 699},
                                                     {"Diamond", "db6de6d3", 1099},
                                                     {"Mystery Firework", "4a1351c4", 1999}}};

// The type is stored twice, at the top level and inside "info". Callers pass 1 for STREAKABLE
// gifts and 2 for NOT_STREAKABLE ones.
WireJson gift_record(const GiftKind& g, int type) {
    WireJson gift;
    gift["id"] = g.id;
    gift["name"] = g.name;
    gift["type"] = type;
    gift["diamond_count"] = g.coins;
    gift["info"] = WireJson{{"type", type}};
    return gift;
}

}  // namespace

TrafficGenerator::TrafficGenerator(GeneratorOptions options)
    : _options(options),
      _rng(options.seed),
      _next_msg_id(7300000000000000000LL + static_cast<long long>(options.seed % 1000) * 1000000000LL),
      _next_action_at(options.connect_delay_s + 0.2) {
    // There are 24 viewers for 16 names, so viewers 16 to 23 reuse the first eight names and
    // nicknames.
    for (std::size_t i = 0; i < 24; ++i) {
        Viewer v;
        std::size_t n = i % FIRST_NAMES.size();
        // The dot keeps ids distinct when a name is reused: viewer 0 may be "ayse57" and viewer 16
        // "ayse.57". The combo bookkeeping uses unique_id in its key and relies on this.
        v.unique_id =
            std::string(FIRST_NAMES[n]) + (i < FIRST_NAMES.size() ? "" : ".") + std::to_string(_between(1, 99));
        v.nickname = std::string(NICKNAMES[n]);
        v.user_id = 6800000000000000000LL + static_cast<long long>(_rng() % 100000000000000000ULL);
        v.sec_uid = "MS4wLjABAAAA" + std::to_string(_rng() % 1000000000000ULL);
        // Viewer 3 is among the regulars that _pick_viewer prefers, so one flagged moderator is
        // seen often; the other moderators turn up less.
        if (i == 3 || i == 11) v.role = Viewer::Role::moderator_flag;
        if (i == 7 || i == 19) v.role = Viewer::Role::moderator_badge;
        _viewers.push_back(std::move(v));
    }
}

std::optional<TimedFrame> TrafficGenerator::next() {
    if (!_connect_sent) {
        _connect_sent = true;
        return TimedFrame{_options.connect_delay_s, TimedFrame::Action::send, connect_message()};
    }
    std::optional<double> end_at;
    // The end counts from the connect message, not from zero: a delay of 0.5 and an end after 10
    // seconds give 10.5.
    if (_options.end_after_s) end_at = _options.connect_delay_s + *_options.end_after_s;
    for (;;) {
        bool may_generate = !end_at || _next_action_at <= *end_at;
        // A queued frame later than the next action has to wait, because that action could still
        // queue something earlier. Once the end is passed no more actions run, and the queue
        // simply drains.
        if (!_pending.empty() && (!may_generate || _pending.top().at <= _next_action_at)) {
            Pending p = _pending.top();
            _pending.pop();
            if (end_at && p.at > *end_at) continue;  // the room ended before it
            return TimedFrame{p.at, TimedFrame::Action::send, std::move(p.text)};
        }
        // Reached only with an empty queue, so the end message follows the last event frame. Every
        // later call returns nullopt.
        if (!may_generate) {
            if (_end_sent) return std::nullopt;
            _end_sent = true;
            return TimedFrame{*end_at, TimedFrame::Action::send, end_message()};
        }
        _generate(_next_action_at);
        // Exponentially distributed gaps make the actions arrive irregularly at roughly the given
        // rate. At 4 actions per second a draw of 0.5 gives 0.693 / 4, about 0.17 seconds. The cap
        // of 0.999 keeps the logarithm away from zero and limits the gap to about 1.73 seconds at
        // that rate. actions_per_s is a divisor and must be above zero.
        _next_action_at += -std::log(1.0 - _uniform(0.0, 0.999)) / _options.actions_per_s;
    }
}

// The event becomes text before it is queued, so a duplicate is identical to the first copy,
// including its message id if it has one.
void TrafficGenerator::_push(double at, EventKind kind, const WireJson& event) {
    std::string text = event_message(kind, event);
    if (_chance(_options.duplicate_share)) {
        // The same packet twice, or a re-delivery a few seconds later.
        double again = _chance(0.5) ? at : at + _uniform(2.0, 8.0);
        // This copy must be queued before the line below moves the text away. With equal times,
        // _order decides and the two frames come out back to back.
        _pending.push({again, _order++, text});
    }
    _pending.push({at, _order++, std::move(text)});
}

const TrafficGenerator::Viewer& TrafficGenerator::_pick_viewer() {
    // A few regulars do most of the talking.
    std::size_t n = _chance(0.6) ? static_cast<std::size_t>(_between(0, 5)) : static_cast<std::size_t>(_between(0, 23));
    // The reference stays valid while an action runs, since _viewers is filled only in the
    // constructor.
    return _viewers[n];
}

// Writes the user's fields twice, directly and again under "$dict". As user is copied from plain
// early on, a field added after that must be set on both.
WireJson TrafficGenerator::_user(const Viewer& v) {
    WireJson plain;
    plain["user_id"] = v.user_id;
    plain["unique_id"] = v.unique_id;
    plain["nickname"] = v.nickname;
    plain["sec_uid"] = v.sec_uid;
    WireJson user = plain;
    WireJson badges = WireJson::array();
    if (v.role == Viewer::Role::moderator_flag) {
        user["is_moderator"] = true;
        plain["is_moderator"] = true;
    } else if (v.role == Viewer::Role::moderator_badge) {
        // A badge moderator gets no is_moderator field; the role shows only in the badges, either
        // as plain strings or as a record with a badge_type.
        if (_chance(0.5))
            badges = WireJson::array({"Moderator", "Top Gifter"});
        else
            badges.push_back(WireJson{{"name", "Moderator"}, {"badge_type", "moderator_badge"}});
    }
    // The level badge is appended to whatever is there, so one array can mix strings and records:
    // "Moderator", "Top Gifter", {"name": "Level 12"}.
    if (_chance(0.3)) badges.push_back(WireJson{{"name", "Level " + std::to_string(_between(1, 40))}});
    user["badges"] = badges;
    plain["badges"] = badges;
    user["$dict"] = plain;
    return user;
}

// Builds the part that all events share: ids, user and sometimes user_info. Each call with with_id
// set takes a fresh message id; without it the event has neither "id" nor "common", and no id is
// used up.
WireJson TrafficGenerator::_base_event(const Viewer& v, bool with_id) {
    WireJson e;
    if (with_id) {
        long long id = _next_msg_id++;
        WireJson common{{"msg_id", id}, {"create_time", 1766000000000LL + id % 100000}};
        common["$dict"] = WireJson{{"msg_id", id}};
        if (_chance(0.1)) {
            // Some packets carry the id only in their common record, as text.
            e["id"] = 0;
            // Only this field turns into text; the copy under "$dict" keeps the number.
            common["msg_id"] = std::to_string(id);
        } else {
            e["id"] = id;
        }
        e["common"] = common;
    }
    e["user"] = _user(v);
    if (_chance(0.2)) {
        WireJson info{{"unique_id", v.unique_id}, {"nickname", v.nickname}};
        // The flag is repeated here only for flag moderators; a badge moderator's user_info gives
        // no hint of the role.
        if (v.role == Viewer::Role::moderator_flag) info["is_moderator"] = true;
        e["user_info"] = WireJson{{"$map", info}};
    }
    return e;
}

std::string TrafficGenerator::_comment_text() {
    // One draw picks the kind of text: 7 percent contain a blocked term, 3 percent look like a
    // gift announcement, 12 percent come from CHORUS and the other 78 percent from COMMENTS. A
    // draw of 0.08 gives something like "Rose x5".
    double r = _uniform(0.0, 1.0);
    if (r < 0.07) {
        const auto& terms = DEFAULT_TTS_BLOCKED_TERMS;
        std::string term(terms[static_cast<std::size_t>(_between(0, static_cast<int>(terms.size()) - 1))]);
        return _chance(0.5) ? "bu ne ya " + term : term + " 😡";
    }
    if (r < 0.10) {
        const auto& g = STREAKABLE[static_cast<std::size_t>(_between(0, 3))];
        return std::string(g.name) + " x" + std::to_string(_between(2, 10));
    }
    if (r < 0.22) return std::string(CHORUS[static_cast<std::size_t>(_between(0, 3))]);
    return std::string(COMMENTS[static_cast<std::size_t>(_between(0, static_cast<int>(COMMENTS.size()) - 1))]);
}

void TrafficGenerator::_comment(double t) {
    const Viewer& v = _pick_viewer();
    std::string text = _comment_text();
    WireJson e = _base_event(v);
    e["comment"] = text;
    _push(t, EventKind::comment, e);
    if (_chance(0.1)) {
        // The viewer sends the same words again right away, as a new message.
        WireJson again = _base_event(v);
        again["comment"] = text;
        _push(t + _uniform(0.3, 1.0), EventKind::comment, again);
    }
}

void TrafficGenerator::_gift_combo(double t) {
    const Viewer& v = _pick_viewer();
    const GiftKind& g = STREAKABLE[static_cast<std::size_t>(_between(0, 3))];
    int n = _between(1, 12);
    // A viewer runs one combo of a gift at a time; a new one starts after the last ended.
    double& busy_until = _combo_busy_until[v.unique_id + "|" + std::string(g.id)];
    // If the last combo of this gift ended at 12.0 and the action falls at 12.1, the new one
    // starts at 12.5. The key holds viewer and gift, so the same viewer's combos of different
    // gifts may overlap.
    double at = std::max(t, busy_until + 0.5);
    for (int count = 1; count <= n; ++count) {
        bool last = count == n;
        WireJson e = _base_event(v);
        WireJson gift = gift_record(g, 1);
        gift["repeat_count"] = count;
        e["gift"] = gift;
        e["repeat_count"] = count;
        // With n = 1 the first update is also the last, so the combo is a single frame that is
        // already not streaking.
        e["streaking"] = !last;
        if (last)
            e["repeat_end"] = _chance(0.5) ? WireJson(1) : WireJson(true);
        else
            e["repeat_end"] = 0;
        _push(at, EventKind::gift, e);
        // busy_until refers into the map, so this records the time of the latest update for the
        // next combo.
        busy_until = at;
        at += _uniform(0.2, 0.45);
    }
}

void TrafficGenerator::_gift_single(double t) {
    const Viewer& v = _pick_viewer();
    WireJson e = _base_event(v);
    const GiftKind& g = NOT_STREAKABLE[static_cast<std::size_t>(_between(0, 3))];
    WireJson gift = gift_record(g, 2);
    gift["repeat_count"] = 1;
    e["gift"] = gift;
    e["repeat_count"] = 1;
    e["streaking"] = false;
    e["repeat_end"] = 1;
    _push(t, EventKind::gift, e);
}

// Sends one event per gift: repeat_count stays 1 while total_count rises. For n = 3 the totals are
// 1, 2, 3 and repeat_end is false, false, true. Unlike the other gift events, these have no
// "streaking" and no top-level repeat_count.
void TrafficGenerator::_gift_with_totals(double t) {
    const Viewer& v = _pick_viewer();
    const GiftKind& g = NOT_STREAKABLE[static_cast<std::size_t>(_between(0, 3))];
    int n = _between(2, 5);
    double at = t;
    for (int total = 1; total <= n; ++total) {
        WireJson e = _base_event(v);
        WireJson gift = gift_record(g, 2);
        gift["repeat_count"] = 1;
        gift["total_count"] = total;
        e["gift"] = gift;
        e["repeat_end"] = total == n;
        _push(at, EventKind::gift, e);
        at += _uniform(0.25, 0.6);
    }
}

void TrafficGenerator::_likes(double t) {
    const Viewer& v = _pick_viewer();
    int batches = _between(1, 4);
    double at = t;
    for (int i = 0; i < batches; ++i) {
        int count = _between(1, 15);
        // The room total advances when a batch is generated, not when it is delivered. From 10
        // likes, batches of 4 and 7 carry the totals 14 and 21.
        _room_likes += count;
        WireJson e = _base_event(v);
        e["count"] = count;
        e["total"] = _room_likes;
        _push(at, EventKind::like, e);
        at += _uniform(0.2, 0.6);
    }
}

void TrafficGenerator::_follow(double t) {
    // Followers are drawn from outside the six regulars.
    const Viewer& v = _viewers[static_cast<std::size_t>(_between(6, 23))];
    WireJson e = _base_event(v);
    e["follow_count"] = _between(100, 5000);
    _push(t, EventKind::follow, e);
    if (_chance(0.25)) {
        // Follow, unfollow, follow again: the relay sees two follows seconds apart.
        WireJson again = _base_event(v);
        _push(t + _uniform(1.0, 3.0), EventKind::follow, again);
    }
}

void TrafficGenerator::_share(double t) {
    const Viewer& v = _pick_viewer();
    // Half of the shares have no message id, so a receiver cannot tell their duplicates by id.
    WireJson e = _base_event(v, _chance(0.5));
    e["share_type"] = _between(1, 3);
    _push(t, EventKind::share, e);
}

void TrafficGenerator::_subscription(double t) {
    const Viewer& v = _pick_viewer();
    int month = _between(1, 12);
    WireJson e = _base_event(v);
    e["sub_month"] = month;
    // Month 1 gives "new" with old status 0; month 5, for example, gives "renew" with old status
    // 1.
    e["subscribe_type"] = month == 1 ? "new" : "renew";
    e["old_subscribe_status"] = month == 1 ? 0 : 1;
    e["subscribing_status"] = 1;
    _push(t, EventKind::subscribe, e);
    if (_chance(0.5)) {
        // The notice describes the same subscription but has its own message id, so only month,
        // type and viewer connect the two.
        WireJson notice = _base_event(v);
        notice["sub_month"] = month;
        notice["subscribe_type"] = e["subscribe_type"];
        _push(t + _uniform(0.1, 1.0), EventKind::sub_notify, notice);
    }
}

void TrafficGenerator::_generate(double t) {
    // The limits are running percentages: 45 comments, 20 likes, 7 combos, 5 single gifts, 3 gifts
    // with totals, 8 follows, 7 shares and 5 subscriptions. A draw of 70 starts a combo.
    double r = _uniform(0.0, 100.0);
    if (r < 45)
        _comment(t);
    else if (r < 65)
        _likes(t);
    else if (r < 72)
        _gift_combo(t);
    else if (r < 77)
        _gift_single(t);
    else if (r < 80)
        _gift_with_totals(t);
    else if (r < 88)
        _follow(t);
    else if (r < 95)
        _share(t);
    else
        _subscription(t);
}

}  // namespace krv::livesim
