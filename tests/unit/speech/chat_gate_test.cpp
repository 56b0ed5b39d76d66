/*
 * Checks the gate that decides whether a chat comment is read aloud, and the list of blocked terms
 * behind it. A comment passes the checks in a fixed order (empty, switched off, audience scope,
 * unreadable, spam, blocked term), and the first one that refuses gives the reason; a comment that
 * passes them all comes back with the text to speak. The tests share the fixture's settings store,
 * which the gate reads on each call, so changing a setting takes effect at once. The last tests
 * follow the term list from the text box through parsing and the state file back to the gate.
 */
#include "speech/chat_gate.h"

#include <gtest/gtest.h>

#include "core/notices.h"
#include "speech/blocked_terms_filter.h"
#include "speech/tts_text.h"
#include "speech_fixture.h"
#include "state/blocked_terms.h"

namespace krv::speech {
namespace {

using testing::SpeechFixture;

class ChatGateTest : public SpeechFixture {
protected:
    // Members are initialised in declaration order, so scopes must stay declared above gate, which
    // is built from it. Reading is switched on here because otherwise the switched-off refusal
    // would hide the later checks.
    ChatGateTest() : scopes(store), gate(store, scopes, clock) { set("tts_enabled", true); }

    // Takes the role flags before the user object, the reverse of evaluate_tts_message, because
    // more tests need flags than a user object. The arguments left out here keep the gate's own
    // defaults.
    TtsEvaluation eval(const std::string& user, const std::string& comment,
                       std::optional<live::RoleFlags> flags = std::nullopt, const live::Value& user_obj = {}) {
        return gate.evaluate_tts_message(user, comment, user_obj, flags);
    }

    live::AudienceScopes scopes;
    ChatGate gate;
};

TEST_F(ChatGateTest, RefusalsComeInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(ChatGateTest&)> setup;
        std::string comment;
        std::optional<live::RoleFlags> flags;
        const char* reason;
    };
    const live::RoleFlags viewer{};
    const std::vector<Case> cases = {
        // Empty beats switched-off, switched-off beats the scope, and so on down the table.
        {"empty while off", [](auto& t) { t.set("tts_enabled", false); }, "   ", viewer, REASON_EMPTY},
        {"off", [](auto& t) { t.set("tts_enabled", false); }, "merhaba", viewer, REASON_DISABLED},
        {"scope before unreadable", [](auto& t) { t.set("tts_scope", "Moderatörler"); }, "!!!", viewer, REASON_SCOPE},
        {"punctuation only", [](auto&) {}, "?!...", viewer, REASON_UNREADABLE},
        {"emoji only", [](auto&) {}, "\U0001F600\U0001F389", viewer, REASON_UNREADABLE},
        {"heart with variation selector", [](auto&) {}, "\u2764\uFE0F", viewer, REASON_UNREADABLE},
        {"blocked word", [](auto&) {}, "AMK!", viewer, REASON_PROFANITY},
        {"moderator passes the scope", [](auto& t) { t.set("tts_scope", "Moderatörler"); }, "selam",
         live::RoleFlags{true, false}, REASON_OK},
        {"plain comment", [](auto&) {}, "selam millet", viewer, REASON_OK},
    };
    // The cases share one store, so both settings are put back before each setup runs. Without
    // that, the "off" row would leave reading disabled and the row after it would be refused for
    // the wrong reason.
    for (const auto& c : cases) {
        set("tts_enabled", true);
        set("tts_scope", "Herkes");
        c.setup(*this);
        TtsEvaluation r = eval("ali", c.comment, c.flags);
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // The expected reason is a plain char pointer; wrapping it in std::string makes this
        // compare the text and not the address.
        EXPECT_EQ(r.allowed, std::string(c.reason) == REASON_OK) << c.name;
        if (!r.allowed) {
            EXPECT_EQ(r.tts_text, "") << c.name;
        }
    }
}

TEST_F(ChatGateTest, SpamCountsBeforeBlockedTermsAndOnlyReadableComments) {
    set("tts_spam_filter", true);
    // A blocked comment is still counted: the fourth copy is refused as spam.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(eval("ali", "amk").reason, REASON_PROFANITY);
    // The three refusals above left the count at 3, so this copy reaches 4. The reason changes
    // only because the spam check runs before the term check.
    EXPECT_EQ(eval("ali", "amk").reason, REASON_SPAM);
    // Unreadable comments never reach the tracker.
    const std::size_t before = gate.spam_tracker_size();
    for (int i = 0; i < 5; ++i) eval("ali", "!!!");
    EXPECT_EQ(gate.spam_tracker_size(), before);
}

TEST_F(ChatGateTest, SpamFilterReadsThreeCopiesPerViewerAndFoldedText) {
    set("tts_spam_filter", true);
    // Case, punctuation and outer spaces are folded away before counting, so these three spellings
    // are copies 1, 2 and 3 of one text and the next one is refused.
    EXPECT_TRUE(eval("ali", "Selam!").allowed);
    EXPECT_TRUE(eval("ali", "selam").allowed);
    EXPECT_TRUE(eval("ali", "SELAM ...").allowed);
    EXPECT_EQ(eval("ali", "selam").reason, REASON_SPAM);
    EXPECT_TRUE(eval("veli", "selam").allowed);  // another viewer starts at one
    EXPECT_TRUE(eval("ali", "selam dostum").allowed);

    // The live handler's stable user key wins over the display id.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(
            gate.evaluate_tts_message("x", "naber", {}, std::nullopt, std::nullopt, true, true, "key-1").allowed);
    }
    // The display id changes from x to y but the key does not, so this is the fourth copy under
    // key-1.
    EXPECT_EQ(gate.evaluate_tts_message("y", "naber", {}, std::nullopt, std::nullopt, true, true, "key-1").reason,
              REASON_SPAM);

    gate.clear_spam_tracker();
    EXPECT_TRUE(eval("ali", "selam").allowed);
}

TEST_F(ChatGateTest, SpamFilterOffCountsNothing) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(eval("ali", "selam").allowed);
    EXPECT_EQ(gate.spam_tracker_size(), 0u);
}

TEST_F(ChatGateTest, SpamTrackerKeepsTheNewestFiveThousandKeys) {
    set("tts_spam_filter", true);
    for (int i = 0; i < 3; ++i) gate.is_tts_spam("early", "kelime", 0);  // the oldest key, count 3
    for (int i = 0; i < 9999; ++i) gate.is_tts_spam("u" + std::to_string(i), "mesaj", 0);
    // One early key plus 9999 numbered ones makes exactly 10000, which is still allowed. The next
    // new key, the 10001st, triggers the cut to 5000.
    EXPECT_EQ(gate.spam_tracker_size(), 10000u);
    gate.is_tts_spam("u9998", "mesaj", 0);  // a count update, no new key: no cut
    EXPECT_EQ(gate.spam_tracker_size(), 10000u);
    gate.is_tts_spam("last", "mesaj", 0);
    EXPECT_EQ(gate.spam_tracker_size(), 5000u);
    // The dropped key starts again from one, a kept one goes on counting.
    EXPECT_FALSE(gate.is_tts_spam("early", "kelime", 0));
    EXPECT_FALSE(gate.is_tts_spam("u9998", "mesaj", 0));  // 3rd reading
    EXPECT_TRUE(gate.is_tts_spam("u9998", "mesaj", 0));   // 4th
}

TEST_F(ChatGateTest, BlockedTermsMatchWholeWordsAndPhrasesOnFoldedText) {
    struct Case {
        const char* text;
        bool blocked;
    };
    // A single word must match a whole word, so "hamka" passes although the blocked word sits
    // inside it. A term with a space is searched for anywhere in the folded text, and "siktirgit"
    // lacks that space.
    const std::vector<Case> cases = {
        {"AMK!", true},
        {"ne diyorsun amk", true},
        {"hamka", false},
        {"amkx", false},
        {"ŞEREFSİZ", true},
        {"Amına Koyayım!!", true},
        {"asiktir gitmek", true},  // a phrase blocks inside longer
                                   // words
        {"siktirgit", false},
        {"güzel yayın", false},
        {"...", false},
    };
    for (const auto& c : cases) EXPECT_EQ(gate.tts_text_blocked(c.text), c.blocked) << c.text;

    set("tts_profanity_filter_enabled", false);
    EXPECT_FALSE(gate.tts_text_blocked("AMK!"));
    EXPECT_EQ(eval("ali", "amk").reason, REASON_OK);
}

TEST_F(ChatGateTest, MissingOrEmptyListMeansTheDefaultList) {
    // Null, an empty array, a string and an object all fall back to the default list; a bare
    // string is not taken as a list of one term.
    for (Json stored : {Json(nullptr), Json::array(), Json("amk"), Json::object()}) {
        set("tts_blocked_terms", stored);
        auto terms = gate.get_tts_filter_terms();
        ASSERT_EQ(terms.size(), DEFAULT_TTS_BLOCKED_TERMS.size());
        EXPECT_EQ(terms.front(), "amk");
        // The fallback is also written into the store, so after the read the setting itself has
        // the default list's length.
        EXPECT_EQ(store.setting("tts_blocked_terms").size(), DEFAULT_TTS_BLOCKED_TERMS.size());
    }
    set("tts_blocked_terms", Json::array({" kötü ", "  ", 7}));
    // Blank entries are dropped and the number 7 becomes text, but the spaces around a kept term
    // stay. Matching still works because it compares folded forms.
    EXPECT_EQ(gate.get_tts_filter_terms(), (std::vector<std::string>{" kötü ", "7"}));
    EXPECT_TRUE(gate.tts_text_blocked("çok KÖTÜ"));
    // A stored list replaces the defaults and does not add to them.
    EXPECT_FALSE(gate.tts_text_blocked("amk"));
}

TEST_F(ChatGateTest, UserNamePrefixAndFallbackId) {
    set("tts_read_username", true);
    EXPECT_EQ(eval("ali", "selam").tts_text, "ali. selam");
    EXPECT_EQ(eval("   ", "selam").tts_text, "Kullanıcı. selam");
    // The underscore is read as a space and "gg" is spelled out, so both the name and the comment
    // are rewritten for speech.
    EXPECT_EQ(eval("ali_42", "gg").tts_text, "ali 42. ge ge");
    set("tts_read_username", false);
    EXPECT_EQ(eval("ali", "  selam @veli  ").tts_text, "selam et veli");
}

TEST(BlockedTermsParse, KeepsTheFirstFormOfEachFoldedTerm) {
    EXPECT_EQ(parse_tts_blocked_terms("Salak\nsalak\nSALAK;aptal"), (std::vector<std::string>{"Salak", "aptal"}));
    // Commas, semicolons and line breaks all separate terms. "serefsiz" folds to the same form as
    // the spelling before it and is dropped, and "!!!" folds to nothing.
    EXPECT_EQ(parse_tts_blocked_terms(" siktir git , ŞEREFSİZ;serefsiz\n\n!!!\n"),
              (std::vector<std::string>{"siktir git", "ŞEREFSİZ"}));
    EXPECT_TRUE(parse_tts_blocked_terms("").empty());
}

class RecordingNotices final : public NoticeView, public UiTimers {
public:
    void show_notice(const std::string& text, const std::string&) override { shown.push_back(text); }
    // Drops the callback, so nothing scheduled by Notices runs during the test.
    void call_later(int, std::function<void()>) override {}
    std::vector<std::string> shown;
};

TEST_F(ChatGateTest, SavingTheTextBoxStoresTheListAndReportsItsSize) {
    RecordingNotices view;
    Notices notices(view);
    notices.attach(&view);

    save_tts_blocked_terms_from_ui(nullptr, store, notices);  // no text box: nothing happens
    EXPECT_TRUE(view.shown.empty());

    const std::string box = "  Salak\nsalak\nSALAK;aptal\n";
    save_tts_blocked_terms_from_ui(&box, store, notices);
    EXPECT_EQ(store.setting("tts_blocked_terms"), Json::array({"Salak", "aptal"}));
    EXPECT_EQ(view.shown.back(), "Küfür listesi kaydedildi: 2 ifade");
    EXPECT_NE(store.serialize().find("aptal"), std::string::npos);
    // A second store on the same file shows that the list was written to disk and not just held in
    // memory.
    StateStore reread(store.state_file(), clock);
    reread.load_state();
    EXPECT_EQ(reread.setting("tts_blocked_terms"), Json::array({"Salak", "aptal"}));

    const std::string empty = "   ";
    save_tts_blocked_terms_from_ui(&empty, store, notices);
    EXPECT_EQ(store.setting("tts_blocked_terms"), Json::array());
    // The notice counts the stored terms, so it reports 0 even though the gate then uses the
    // default list.
    EXPECT_EQ(view.shown.back(), "Küfür listesi kaydedildi: 0 ifade");
    EXPECT_EQ(eval("ali", "amk").reason, REASON_PROFANITY);  // the default list is back in use
}

}  // namespace
}  // namespace krv::speech
