/*
 * Checks how a live comment becomes a log line, speech or a gift report, and how announcements
 * such as "Rose x5" are split into name and count. The fixture joins the handler to a real
 * settings store and chat gate, with recorders for logs, gifts and speech. Events go in through
 * on_comment(), and log lines are read after the UI queue has been drained. The parser is then
 * tested alone, by two tables and by comparison with a plain reference on random texts.
 */
#include "live/comment_handler.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <sstream>

#include "fakes/gift_names.h"
#include "speech/chat_gate.h"
#include "support/recording_logs.h"
#include "support/temp_folder.h"
#include "triggers/gift_catalogue.h"

namespace krv::live {
namespace {

Value txt(std::string s) {
    return Value::text(std::move(s));
}

// A comment event as the live client gives it.
Value comment_event(const std::string& user, const std::string& text, const std::string& msg_id = "",
                    bool moderator = false) {
    // The moderator member is added only when true, so ordinary comments also cover an event that
    // lacks it.
    Value::Members user_attrs = {{"unique_id", txt(user)}};
    if (moderator) user_attrs.push_back({"is_moderator", Value::boolean(true)});
    Value::Members attrs = {{"comment", txt(text)}, {"user", Value::object(std::move(user_attrs))}};
    // An empty id leaves the member out altogether instead of sending an empty text.
    if (!msg_id.empty()) attrs.push_back({"msg_id", txt(msg_id)});
    return Value::object(std::move(attrs));
}

// The catalogue's gift names for the announcements.
krv::testing::ListedGiftNames catalogue_names() {
    // "Max" ends in the separator letter itself and "Hand Heart" contains a blank, so both names
    // try the split where it could go wrong.
    return krv::testing::ListedGiftNames({"Rose", "Max", "Hand Heart"});
}

// Every name is a gift of its own: the announcement is the text's split into name and count.
class EveryNameIsAGift final : public GiftNameLookup {
public:
    // Normalising changes nothing and the lookup gives back what it was asked for, so no name is
    // refused for being unknown.
    std::string normalize_gift_name(std::string_view name) const override { return std::string(name); }
    std::vector<std::string> names_by_norm(const std::string& norm) const override { return {norm}; }
    std::vector<std::string> entry_names() const override { return {}; }
};

struct GiftReport {
    std::string name, user;
    long long count;
    double wait;
};
class RecordingGifts final : public ChatGiftReports {
public:
    void queue_chat_gift(const std::string& gift_name, const std::string& user_id, long long chat_count,
                         double wait_s) override {
        reports.push_back({gift_name, user_id, chat_count, wait_s});
    }
    std::vector<GiftReport> reports;
};

// The real gate; speech calls recorded.
class GateReader final : public CommentReader {
public:
    // The gate is held by reference and must outlive the reader; the fixture declares it earlier
    // for that reason.
    explicit GateReader(speech::ChatGate& gate) : _gate(gate) {}
    ChatReadingDecision evaluate(const std::string& user_id, const std::string& comment, const Value& user_obj,
                                 const RoleFlags& flags, double now, const std::string& key) override {
        auto r = _gate.evaluate_tts_message(user_id, comment, user_obj, flags, now, true, true, key);
        return {r.allowed, r.tts_text};
    }
    double tts_enabled_at() const override { return enabled_at; }
    void speak(const std::string& text, double volume, int rate) override { spoken.push_back({text, volume, rate}); }

    struct Spoken {
        std::string text;
        double volume;
        int rate;
    };
    // Zero lies before any comment the tests send. Setting it ahead of the clock makes a comment
    // count as received before reading was switched on.
    double enabled_at = 0.0;
    std::vector<Spoken> spoken;

private:
    speech::ChatGate& _gate;
};

using krv::testing::RecordingLogs;

class CommentHandlerTest : public ::testing::Test {
public:
    CommentHandlerTest()
        : dir(krv::testing::make_temp_folder("comment")),
          store(dir / "launcher_config.json", clock),
          ui(diagnostics),
          scopes(store),
          gate(store, scopes, clock),
          reader(gate),
          handler({store, clock, ui, logs, intake, catalogue, gifts, reader}, 1, attempt, listening) {
        store.set_setting("tts_enabled", true);
    }
    ~CommentHandlerTest() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> log_lines() {
        // Log lines arrive through the UI queue, so passes repeat until one runs nothing; only
        // then is the log complete.
        while (ui.drain_pass() > 0) {
        }
        return logs.texts(EventLog::comment);
    }

    // Members are built in the order declared here, whatever the constructor's list says. The
    // folder and clock must precede the store, the store the scopes and gate, and the handler
    // comes last because it is given nearly all of them.
    std::filesystem::path dir;
    ManualClock clock;
    StateStore store;
    std::ostringstream diagnostics;
    UiTaskQueue ui;
    RecordingLogs logs;
    EventIntake intake;
    krv::testing::ListedGiftNames catalogue = catalogue_names();
    RecordingGifts gifts;
    AudienceScopes scopes;
    speech::ChatGate gate;
    GateReader reader;
    // The handler was built for attempt 1 but sees later changes to this value and to the flag
    // below, so a test can make it stale after construction.
    std::atomic<long long> attempt{1};
    std::atomic<bool> listening{true};
    CommentHandler handler;
};

TEST_F(CommentHandlerTest, ReadableCommentIsLoggedOnceAndSpokenAtTheVolumeSetting) {
    store.set_setting("tts_volume", 0.35);
    store.set_setting("tts_rate", 190);
    const Value event = comment_event("ali", "selam gg", "m1");
    handler.on_comment(event);
    handler.on_comment(event);  // the same packet again
    // The clock moves on so that the third sending shows the message id being remembered, not just
    // two sendings close together being merged.
    clock.advance(5);
    handler.on_comment(event);  // still the same message id
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"ali: selam gg [Herkes] (OKUNUR)"}));
    ASSERT_EQ(reader.spoken.size(), 1u);
    // Only the spoken text has "gg" spelled out as "ge ge"; the log keeps what the user wrote.
    EXPECT_EQ(reader.spoken[0].text, "selam ge ge");
    EXPECT_DOUBLE_EQ(reader.spoken[0].volume, 0.35);
    EXPECT_EQ(reader.spoken[0].rate, 190);
}

TEST_F(CommentHandlerTest, RefusedCommentsAreLoggedNotRead) {
    // Four events are refused for four different reasons: reading switched off, the words
    // themselves, no text, and arrival too early. All of them still reach the log, in order.
    store.set_setting("tts_enabled", false);
    handler.on_comment(comment_event("ali", "merhaba"));
    store.set_setting("tts_enabled", true);
    handler.on_comment(comment_event("veli", "AMK!"));
    // With no comment member the text counts as empty, which leaves two blanks after the colon in
    // the log line.
    handler.on_comment(Value::object({{"user", Value::object({{"unique_id", txt("ayşe")}})}}));  // no text
    // Allowed by the gate but received before chat reading was switched on.
    reader.enabled_at = clock.now() + 1;
    handler.on_comment(comment_event("can", "naber"));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "ali: merhaba [Herkes] (OKUNMAZ)",
                               "veli: AMK! [Herkes] (OKUNMAZ)",
                               "ayşe:  [Herkes] (OKUNMAZ)",
                               "can: naber [Herkes] (OKUNMAZ)",
                           }));
    EXPECT_TRUE(reader.spoken.empty());
}

TEST_F(CommentHandlerTest, ModeratorCommentsCarryTheModTag) {
    handler.on_comment(comment_event("mod1", "herkese selam", "", true));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"mod1: herkese selam [Mod] (OKUNUR)"}));
}

TEST_F(CommentHandlerTest, GiftAnnouncementBecomesAGiftReportOnlyWhenAsked) {
    handler.on_comment(comment_event("ali", "Rose x5", "m1"));
    EXPECT_TRUE(gifts.reports.empty());
    EXPECT_EQ(catalogue.lookups, 0);  // not even looked for
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"ali: Rose x5 [Herkes] (OKUNUR)"}));
    EXPECT_EQ(reader.spoken.size(), 1u);

    store.set_setting("gift_from_chat_only", true);
    handler.on_comment(comment_event("veli", "rose X 3", "m2"));
    ASSERT_EQ(gifts.reports.size(), 1u);
    // The report carries the catalogue's spelling, although the user typed "rose".
    EXPECT_EQ(gifts.reports[0].name, "Rose");
    EXPECT_EQ(gifts.reports[0].user, "veli");
    EXPECT_EQ(gifts.reports[0].count, 3);
    EXPECT_DOUBLE_EQ(gifts.reports[0].wait, 1.2);
    EXPECT_EQ(log_lines().size(), 1u);    // not logged
    EXPECT_EQ(reader.spoken.size(), 1u);  // not read

    // A comment that names no catalogue gift stays a comment.
    handler.on_comment(comment_event("veli", "Kaktüs x3", "m3"));
    EXPECT_EQ(gifts.reports.size(), 1u);
    EXPECT_EQ(log_lines().size(), 2u);
}

TEST_F(CommentHandlerTest, StaleAttemptOrNotListeningDoesNothing) {
    // The two conditions are tried one at a time: first not listening with the right attempt, then
    // listening with the wrong one. Either is enough to drop the comment.
    listening = false;
    handler.on_comment(comment_event("ali", "selam"));
    listening = true;
    attempt = 2;
    handler.on_comment(comment_event("ali", "selam"));
    EXPECT_TRUE(log_lines().empty());
}

TEST(ParseGiftFromComment, AnnouncementTable) {
    krv::testing::ListedGiftNames catalogue = catalogue_names();
    catalogue.names.push_back("🌹 ");  // no letters to normalise: found by its lowered, trimmed name
    struct Case {
        const char* text;
        std::optional<GiftAnnouncement> expected;
    };
    // Names come back in the catalogue's own spelling, so "hand_heart" gives "Hand Heart". Leading
    // zeros are dropped (007 is 7), a count of zero is no announcement, and a count of twenty
    // nines is held at LLONG_MAX instead of overflowing.
    const std::vector<Case> cases = {
        {"Rose x5", GiftAnnouncement{"Rose", 5}},
        {"rose X 3", GiftAnnouncement{"Rose", 3}},
        {"Rose   x 3", GiftAnnouncement{"Rose", 3}},
        {"Rosex3", GiftAnnouncement{"Rose", 3}},
        {"  Rose x 12  ", GiftAnnouncement{"Rose", 12}},
        {"Rose x0", std::nullopt},
        {"Rose x", std::nullopt},
        {"x5", std::nullopt},
        {"xx5", std::nullopt},  // the name "x" is no gift
        {"Max x3", GiftAnnouncement{"Max", 3}},
        {"hand_heart x2", GiftAnnouncement{"Hand Heart", 2}},
        {"HAND HEART x2", GiftAnnouncement{"Hand Heart", 2}},
        {"Rose x\u0663", GiftAnnouncement{"Rose", 3}},  // Arabic-Indic digit three
        {"Rose x5 lütfen", std::nullopt},
        {"Rose\nx5", GiftAnnouncement{"Rose", 5}},
        {"Ro\nse x5", std::nullopt},
        {"", std::nullopt},
        // Digits, blanks and letters beyond ASCII read as before beside ASCII ones.
        {"ROSE X5", GiftAnnouncement{"Rose", 5}},
        {"Rose x\uFF15", GiftAnnouncement{"Rose", 5}},  // fullwidth five
        {"Rose x1\u0662", GiftAnnouncement{"Rose", 12}},
        {"Rose x 007", GiftAnnouncement{"Rose", 7}},
        {"Rose x00", std::nullopt},
        {"Rose x99999999999999999999", GiftAnnouncement{"Rose", LLONG_MAX}},
        {"\tRose\u3000x\u00a02 \u3000", GiftAnnouncement{"Rose", 2}},
        {"Rose x5 😀", std::nullopt},
        {"😀 x5", std::nullopt},
        {"İ x5", std::nullopt},
        {"ı x5", std::nullopt},
        {"Şeker x3", std::nullopt},
        {"🌹 x3", GiftAnnouncement{"🌹 ", 3}},
        {" \t ", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(_parse_gift_from_comment(c.text, catalogue), c.expected) << c.text;
}

TEST(ParseGiftFromComment, SplitTable) {
    const EveryNameIsAGift every;
    struct Case {
        std::string text;
        std::optional<GiftAnnouncement> expected;
    };
    // The runs are long enough to expose repeated scanning. On "x", 1000 blanks and "a", a parser
    // that rescans the blanks for each name length takes about 500,000 steps.
    const std::string spaces(1000, ' ');
    // A name grows until the rest fits. In "a x 1 x 2" the name "a" fails because more text
    // follows the 1, so the name becomes "a x 1" with count 2. A name needs at least one
    // character, so in "xx5" the first x is the name and the second the separator.
    const std::vector<Case> cases = {
        {"Rose x x5", GiftAnnouncement{"Rose x", 5}},  // the last x before the digits
        {"xx5", GiftAnnouncement{"x", 5}},
        {"x x5", GiftAnnouncement{"x", 5}},
        {"Maxx3", GiftAnnouncement{"Max", 3}},
        {"a x 1 x 2", GiftAnnouncement{"a x 1", 2}},
        {"Rose 5x5", GiftAnnouncement{"Rose 5", 5}},
        {"Rose x5x", std::nullopt},
        {"Rose x 5 5", std::nullopt},
        {"Rose x5 x", std::nullopt},
        {" x5", std::nullopt},
        {"Rose x 0001", GiftAnnouncement{"Rose", 1}},
        {"Rose x000", std::nullopt},
        {"Rose x" + std::string(30, '9'), GiftAnnouncement{"Rose", LLONG_MAX}},
        {"Rose x\u0661\u0662", GiftAnnouncement{"Rose", 12}},
        {"Rose x\U0001D7DB", GiftAnnouncement{"Rose", 3}},  // double-struck three, far into its run
        {"Rose x\u0968\u0966", GiftAnnouncement{"Rose", 20}},
        // Only a line feed ends a name; the x and the count may sit on later lines.
        {"Rose x\n5", GiftAnnouncement{"Rose", 5}},
        {"Rose \n\n x 5 \n", GiftAnnouncement{"Rose", 5}},
        {"R\n x5", GiftAnnouncement{"R", 5}},
        {"Ro\nse x5", std::nullopt},
        {"Ro\rse x5", GiftAnnouncement{"Ro\rse", 5}},
        {"Ro\u2028se x5", GiftAnnouncement{"Ro\u2028se", 5}},
        {"\u2028Rose\u2028x\u20285\u2028", GiftAnnouncement{"Rose", 5}},
        {"Rose\u0085x5", GiftAnnouncement{"Rose", 5}},
        {"Rose\x1F"
         "x5",
         GiftAnnouncement{"Rose", 5}},
        {"\xffRose x5", GiftAnnouncement{"\uFFFDRose", 5}},  // an invalid byte reads as U+FFFD
        {"Rose x5\xff", std::nullopt},
        // Long runs of blanks, where every shorter name is tried and refused.
        {"a" + spaces + "x" + spaces + "7", GiftAnnouncement{"a", 7}},
        {"a" + spaces + spaces + "x7", GiftAnnouncement{"a", 7}},
        {"x" + spaces + "a", std::nullopt},
        {"a" + spaces + "\n" + spaces + "x7", GiftAnnouncement{"a", 7}},
        {"a" + spaces + "b\n" + spaces + "x7", GiftAnnouncement{"a" + spaces + "b", 7}},
        {"a" + spaces + "b\nc" + spaces + "x7", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(_parse_gift_from_comment(c.text, every), c.expected) << c.text;
}

// The pattern read literally over characters of known class: trim, then try every name length,
// shortest first, against "blanks, x, blanks, digits, blanks, end".
struct Glyph {
    const char* utf8;
    // A line feed is kept apart from the other blanks: it may be skipped around the x and the
    // count like them, but it may not stand inside a name.
    enum Kind { other, blank, line_feed, x, digit } kind;
    // Has a meaning only for digits; the other kinds carry 0.
    int value;
};
// Capital and small x share one kind, and digits from several scripts carry their values, so the
// reference needs no knowledge of Unicode.
const std::vector<Glyph> GLYPHS = {
    {"R", Glyph::other, 0},      {"o", Glyph::other, 0},      {"_", Glyph::other, 0},
    {"İ", Glyph::other, 0},      {"😀", Glyph::other, 0},      {"\r", Glyph::blank, 0},
    {" ", Glyph::blank, 0},      {"\t", Glyph::blank, 0},     {"\u3000", Glyph::blank, 0},
    {"\u00A0", Glyph::blank, 0}, {"\u2028", Glyph::blank, 0}, {"\u0085", Glyph::blank, 0},
    {"\n", Glyph::line_feed, 0}, {"x", Glyph::x, 0},          {"X", Glyph::x, 0},
    {"0", Glyph::digit, 0},      {"5", Glyph::digit, 5},      {"9", Glyph::digit, 9},
    {"\u0663", Glyph::digit, 3}, {"\uFF15", Glyph::digit, 5}, {"\U0001D7DB", Glyph::digit, 3},
};

// Takes its own copy because trimming removes glyphs. For R, o, x, 5 the length 1 fails since "o"
// is no x; length 2 finds the x, reads 5, reaches the end and gives "Ro" with count 5.
std::optional<GiftAnnouncement> reference_split(std::vector<const Glyph*> g) {
    auto is_blank = [](const Glyph* c) { return c->kind == Glyph::blank || c->kind == Glyph::line_feed; };
    while (!g.empty() && is_blank(g.front())) g.erase(g.begin());
    while (!g.empty() && is_blank(g.back())) g.pop_back();
    // Starting at 1 rules out an empty name, and stopping below the size leaves at least one glyph
    // for the x.
    for (std::size_t len = 1; len < g.size(); ++len) {
        // Every longer name would contain this line feed too, so the search ends here. "Rose\nx5"
        // still matches, because length 4 is tried before the line feed could join the name.
        if (g[len - 1]->kind == Glyph::line_feed) return std::nullopt;
        std::size_t i = len;
        while (i < g.size() && is_blank(g[i])) ++i;
        if (i == g.size() || g[i]->kind != Glyph::x) continue;
        ++i;
        while (i < g.size() && is_blank(g[i])) ++i;
        long long count = 0;
        const std::size_t digits_at = i;
        for (; i < g.size() && g[i]->kind == Glyph::digit; ++i) {
            // The limit is tested before multiplying, since signed overflow is undefined. Once the
            // count reaches LLONG_MAX, further digits leave it there.
            count = count > (LLONG_MAX - g[i]->value) / 10 ? LLONG_MAX : count * 10 + g[i]->value;
        }
        if (i == digits_at) continue;
        while (i < g.size() && is_blank(g[i])) ++i;
        // Something follows the count, so this x was not the separator, but a longer name may
        // still reach a later one.
        if (i != g.size()) continue;
        std::size_t end = len;
        while (end > 0 && is_blank(g[end - 1])) --end;
        std::string name;
        for (std::size_t k = 0; k < end; ++k) name += g[k]->utf8;
        // A zero count refuses the whole text; no longer name is tried after the pattern has
        // matched.
        if (count == 0) return std::nullopt;
        return GiftAnnouncement{name, count};
    }
    return std::nullopt;
}

TEST(ParseGiftFromComment, AgreesWithThePatternOnRandomTexts) {
    const EveryNameIsAGift every;
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937 rng(30);
    std::uniform_int_distribution<std::size_t> length(0, 14);
    std::uniform_int_distribution<std::size_t> pick(0, GLYPHS.size() - 1);
    int announcements = 0;
    for (int round = 0; round < 50000; ++round) {
        std::vector<const Glyph*> glyphs;
        std::string text;
        for (std::size_t n = length(rng); n > 0; --n) {
            // The glyphs and the text are built side by side: the reference sees the known
            // classes, while the parser gets only the UTF-8 bytes and must work out the classes
            // itself.
            glyphs.push_back(&GLYPHS[pick(rng)]);
            text += glyphs.back()->utf8;
        }
        const auto expected = reference_split(glyphs);
        announcements += expected.has_value();
        // ASSERT stops at the first mismatch, which avoids up to 50,000 reports of one fault.
        ASSERT_EQ(_parse_gift_from_comment(text, every), expected) << text;
    }
    EXPECT_GT(announcements, 500);  // the texts reach the interesting cases
}

}  // namespace
}  // namespace krv::live
