// The blocked-terms policy, the transfer-code form, and applying a clean profile to the state.
#include <gtest/gtest.h>

#include "net/profile_import.h"
#include "net/profile_transfer.h"
#include "profile_test_data.h"
#include "state/blocked_terms.h"
#include "temp_folder.h"

namespace krv::net {
namespace {

namespace fs = std::filesystem;
using krv::testing::action;
using krv::testing::read_bytes;
using krv::testing::TempFolder;
using krv::testing::wav_bytes;
using krv::testing::write_bytes;

Json settings_with_terms(Json terms) {
    Json s = Json::object();
    s["tts_blocked_terms"] = std::move(terms);
    return s;
}

TEST(BlockedTermsPolicy, ImportsOnlyAStrictlyLongerListOfDistinctTerms) {
    // Two distinct local terms, so an incoming list needs at least three to replace them.
    const Json local = settings_with_terms(Json::array({"salak", "aptal"}));
    struct Case {
        const char* what;
        Json incoming;  // the incoming settings
        BlockedTermsPolicy outcome;
        Json after;  // the incoming list afterwards (null: removed)
    };
    // Terms are compared without regard to case, outer spaces or punctuation, and entries with
    // nothing left do not count. "Salak!" and "SALAK" are one term, so with "aptal" the third case
    // has 2, not more than the local 2. The last case has 3 and is imported with the first
    // spelling of each term, trimmed.
    const Case cases[] = {
        {"no list", Json::object(), BlockedTermsPolicy::none, Json()},
        {"not a list", settings_with_terms("salak"), BlockedTermsPolicy::none, Json()},
        {"as many distinct terms", settings_with_terms(Json::array({"Salak!", "SALAK", "  ", "aptal"})),
         BlockedTermsPolicy::kept, Json()},
        {"one more", settings_with_terms(Json::array({" salak ", "Salak", "aptal", "Gerizekalı", "", "???"})),
         BlockedTermsPolicy::imported, Json::array({"salak", "aptal", "Gerizekalı"})},
    };
    for (const auto& c : cases) {
        // The policy edits the settings in place, so each case works on its own copy.
        Json incoming = c.incoming;
        EXPECT_EQ(apply_profile_blocked_terms_policy(incoming, local), c.outcome) << c.what;
        const auto it = incoming.find("tts_blocked_terms");
        if (c.after.is_null()) {
            // The key is removed for none as well as for kept, so a later merge has nothing with
            // which to overwrite the local list.
            EXPECT_EQ(it, incoming.end()) << c.what;
        } else {
            ASSERT_NE(it, incoming.end()) << c.what;
            EXPECT_EQ(*it, c.after) << c.what;
        }
    }
    // An empty local list compares with the default list.
    Json incoming = settings_with_terms(Json::array({"a", "b", "c"}));
    // Three distinct terms would beat a truly empty list. They are refused here because the
    // default list takes its place.
    EXPECT_EQ(apply_profile_blocked_terms_policy(incoming, settings_with_terms(Json::array())),
              BlockedTermsPolicy::kept);
    Json longer = Json::array();
    for (auto t : DEFAULT_TTS_BLOCKED_TERMS) longer.push_back(std::string(t));
    longer.push_back("yepyeni");
    incoming = settings_with_terms(longer);
    // Settings without the key are treated like an empty list: the default list plus one term is
    // just long enough.
    EXPECT_EQ(apply_profile_blocked_terms_policy(incoming, Json::object()), BlockedTermsPolicy::imported);
}

TEST(TransferCode, OnlyTheServiceFormIsAccepted) {
    // Normalizing trims and changes to upper case. The last group takes L and 9 but not I, O, 0 or
    // 1. Two rejected texts have the 18 bytes of a real code: one has its dashes misplaced, and in
    // the other "Ç" takes two bytes and makes up for a missing character.
    const std::pair<const char*, bool> cases[] = {
        {"KRV-ABCD-EFGH-JK23", true},  {" krv-abcd-efgh-jk23 ", true}, {"KRV-ABCD-EFGH-JKL9", true},
        {"KRV-ABCD-EFGH-JKO2", false}, {"KRV-ABCD-EFGH-JKI2", false},  {"KRV-ABCD-EFGH-JK12", false},
        {"KRV-ABCD-EFGH-JK02", false}, {"KRV-ABCD-EFGH-JK2", false},   {"KRV-ABCD-EFGH-JK233", false},
        {"KRX-ABCD-EFGH-JK23", false}, {"KRV_ABCD-EFGH-JK23", false},  {"", false},
        {"KRV-ABCDEFGH-JK23-", false}, {"KRV-ABÇD-EFGH-JK2", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(is_transfer_code(normalize_transfer_code_input(text)), ok) << text;
}

TEST(ExportStatus, SaysHowManySoundsWereLeftOut) {
    EXPECT_EQ(export_done_status(0).text, "Kod hazır. Yalnız güvendiğiniz kullanıcıyla paylaşın.");
    EXPECT_EQ(export_done_status(0).colour, "#32d06d");
    EXPECT_EQ(export_done_status(1).text, "Kod hazır; 1 büyük özel ses boyut sınırı nedeniyle eklenmedi.");
    // Any omitted sound changes the colour along with the text, so a partial export does not look
    // like a complete one.
    EXPECT_EQ(export_done_status(1).colour, "#e0a84c");
}

// state uses tmp and clock, and ports refers to state, so the members have to stay in this order.
// The callbacks capture this, so a fixture must not be copied or moved. They only append to calls,
// which lets a test check both that they ran and in which order.
struct ImportFixture {
    TempFolder tmp;
    ManualClock clock;
    StateStore state{tmp.path / "launcher_config.json", clock};
    std::vector<std::string> calls;
    ProfileImportPorts ports{
        state, [this] { calls.push_back("stop"); }, [this] { calls.push_back("deleted ids"); },
        ProfileSoundFolders{tmp.path / "ses-efektler", [this](const std::string& n) -> std::optional<fs::path> {
                                const fs::path p = tmp.path / "ses-efektler" / n;
                                return fs::is_regular_file(p) ? std::optional<fs::path>(p) : std::nullopt;
                            }}};
};

TEST(ApplyProfileImport, ReplacesListsMergesSettingsInstallsSoundsAndSaves) {
    ImportFixture f;
    // Three local settings with different fates: tts_enabled is overwritten with false,
    // gift_from_chat_only survives, and like_min takes the incoming 150.
    f.state.update([](StateStore::Collections& c) {
        c.actions.push_back(action("old", "Eski"));
        c.settings["tts_enabled"] = true;
        c.settings["gift_from_chat_only"] = true;
        c.settings["like_min"] = 300;
    });
    // "gul.wav" gets its bytes below. "kayip.wav" has none and is in no folder, so it becomes the
    // one missing sound.
    Json p = krv::testing::payload(Json::array({action("a1", "Gül", "gul.wav"), action("a2", "Yok", "kayip.wav")}),
                                   Json::array({Json{{"id", "m1"}, {"trigger_type", "Takip"}, {"action_id", "a1"}}}));
    p["settings"]["like_min"] = 150;
    p["settings"]["tiktok_username"] = "@oda";
    p["sound_files"]["gul.wav"] = base64_encode(wav_bytes(30));
    auto clean = sanitize_profile_payload(p, f.clock);
    ASSERT_TRUE(clean.profile);

    const AppliedImport applied = apply_profile_import(*clean.profile, f.ports);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"stop", "deleted ids"}));
    EXPECT_EQ(applied.status.text, PROFILE_IMPORTED_MISSING_SOUNDS);
    EXPECT_EQ(applied.status.colour, "#e0a84c");
    EXPECT_EQ(applied.tiktok_username, "oda");
    EXPECT_EQ(applied.sounds.written, 1u);
    EXPECT_EQ(applied.sounds.missing, 1u);

    // What is on disk is what is in memory.
    StateStore reread(f.tmp.path / "launcher_config.json", f.clock);
    // A second store reads the same file, so the checks below see what was saved and not what the
    // first store holds in memory.
    ASSERT_EQ(reread.load_state(), StateStore::LoadOutcome::loaded);
    reread.read([&](const StateStore::Collections& c) {
        // ASSERT only returns from this lambda, but that is enough to protect the indexing that
        // follows.
        ASSERT_EQ(c.actions.size(), 2u);
        EXPECT_EQ(c.actions[0]["sound"], "gul.wav");
        EXPECT_EQ(c.actions[1]["sound"], "Ses Yok");
        EXPECT_EQ(c.mappings.size(), 1u);
        EXPECT_EQ(c.settings["like_min"], 150);
        // The payload never mentions tts_enabled. Sanitizing sets it to false, and the merge then
        // replaces the local true.
        EXPECT_EQ(c.settings["tts_enabled"], false);
        EXPECT_EQ(c.settings["gift_from_chat_only"], true);  // local keys that do not travel stay
        EXPECT_EQ(c.settings["tiktok_username"], "oda");
    });
    EXPECT_EQ(read_bytes(f.tmp.path / "ses-efektler" / "gul.wav"), wav_bytes(30));
}

TEST(ApplyProfileImport, TheStatusFollowsTheBlockedTermsOutcome) {
    // Against the two local terms set below, one incoming term is kept out and three are imported.
    // A null row means the payload carries no list.
    const std::pair<Json, const char*> cases[] = {
        {Json(), PROFILE_IMPORTED},
        {Json::array({"tek"}), PROFILE_IMPORTED_KEPT_TERMS},
        {Json::array({"bir", "iki", "üç"}), PROFILE_IMPORTED_TERMS},
    };
    for (const auto& [terms, text] : cases) {
        // A fresh fixture for each case, so a list imported by one case cannot become the local
        // list of the next.
        ImportFixture f;
        f.state.update([](StateStore::Collections& c) { c.settings["tts_blocked_terms"] = Json::array({"x", "y"}); });
        Json p = krv::testing::payload();
        if (!terms.is_null()) p["settings"]["tts_blocked_terms"] = terms;
        const AppliedImport applied = apply_profile_import(*sanitize_profile_payload(p, f.clock).profile, f.ports);
        EXPECT_EQ(applied.status.text, text);
        EXPECT_EQ(applied.status.colour, "#32d06d");
        const Json kept = f.state.setting("tts_blocked_terms");
        // text is wrapped in std::string so that the characters are compared and not the pointers.
        // In every other case the local list must be untouched.
        EXPECT_EQ(kept, std::string(text) == PROFILE_IMPORTED_TERMS ? terms : Json::array({"x", "y"}));
    }
}

}  // namespace
}  // namespace krv::net
