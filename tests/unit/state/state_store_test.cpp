/*
 * Runs a StateStore against a real file in a temporary folder: what loading makes of missing, odd
 * and broken content, and what saving writes back. Most tests write a text, load it, look at the
 * collections in memory, then save and read the file again. The load comes first because it
 * decides whether memory holds the file's content or the defaults, and a later save writes
 * whatever memory holds.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "state/state_store.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using krv::Json;

namespace {

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("state");
        file = dir / "launcher_config.json";
    }
    // Full rights are given back first, so that a folder whose rights were narrowed can still be
    // emptied. The error_code overloads keep a failed clean-up from throwing out of the fixture.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir, file;
    krv::ManualClock clock{1'765'000'000.0};
};

}  // namespace

TEST_F(StateFileTest, MissingFileKeepsDefaultsAndSaveWritesEveryDefaultKey) {
    krv::StateStore store(file, clock);
    EXPECT_EQ(store.load_state(), krv::StateStore::LoadOutcome::missing);
    ASSERT_TRUE(store.save_state());
    Json saved = Json::parse(read(file));
    EXPECT_EQ(saved["settings"], krv::default_settings());
    EXPECT_EQ(saved["settings"]["tts_enabled"], false);
    EXPECT_EQ(saved["settings"]["tts_blocked_terms"].size(), 53u);
    // With no actions stored the name list is not empty: it holds the single entry "Aksiyon Yok".
    EXPECT_EQ(store.get_action_names(), std::vector<std::string>{"Aksiyon Yok"});
    EXPECT_TRUE(store.get_runnable_mappings().empty());
}

TEST_F(StateFileTest, SavedFileIsByteExactAndSurvivesARoundTrip) {
    // The file a previous save wrote: loading and saving it again changes no byte.
    const std::string text = R"json({
  "actions": [
    {
      "id": "1700000000000",
      "name": "Gül şöleni",
      "enabled": true,
      "type": "",
      "keys": "ctrl+1",
      "sound": "Ses Yok",
      "sound_volume": 80,
      "tts_template": "",
      "tts_volume": 0
    }
  ],
  "mappings": [
    {
      "id": "1",
      "trigger_type": "Hediye",
      "gift_key": "Rose-1-5655",
      "gift_name": "Rose (1 coin)",
      "action_id": "1700000000000"
    }
  ],
  "settings": {
    "tiktok_username": "yayinci",
    "gift_scope": "Herkes",
    "like_scope": "Moderatörler",
    "like_min": "150",
    "tts_scope": "Herkes",
    "tts_enabled": false,
    "tts_volume": 0.8,
    "tts_rate": 175,
    "tts_voice_id": "",
    "tts_spam_filter": false,
    "tts_engine": "edge",
    "tts_edge_voice": "tr-TR-EmelNeural",
    "tts_rate_percent": 0,
    "tts_pitch_hz": 0,
    "tts_read_username": false,
    "tts_native_tr_migrated": false,
    "tts_profanity_filter_enabled": true,
    "tts_blocked_terms": [
      "salak",
      "çüş"
    ],
    "my_custom_key": {
      "nested": []
    }
  }
})json";
    // The comparison covers indentation, member order, unescaped Turkish letters and the absence
    // of a final newline. The custom member must also stay behind the known settings.
    write(text);
    krv::StateStore store(file, clock);
    EXPECT_EQ(store.load_state(), krv::StateStore::LoadOutcome::loaded);
    EXPECT_EQ(store.setting("like_min"), "150");  // kept as text; readers convert
    ASSERT_TRUE(store.save_state());
    EXPECT_EQ(read(file), text);
}

TEST_F(StateFileTest, LoadsMalformedEntriesAndKeepsUnknownSettings) {
    write(R"({"settings": {"zzz_unknown": 1, "like_min": 300},
             "mappings": [{"trigger_type": "Takip", "action_id": "a1"}],
             "actions": [{"id": 5, "name": "A", "enabled": " Pasif "}, 7, {"id": "a1", "name": "", "enabled": "evet"}]})");
    krv::StateStore store(file, clock);
    ASSERT_EQ(store.load_state(), krv::StateStore::LoadOutcome::loaded);
    // Of the three action entries the bare 7 is dropped, which leaves two. The number 5 becomes
    // the text "5", " Pasif " is read as false despite its spaces, and "evet" as true.
    store.read([](const krv::StateStore::Collections& c) {
        ASSERT_EQ(c.actions.size(), 2u);
        EXPECT_EQ(c.actions[0]["enabled"], false);
        EXPECT_EQ(c.actions[0]["id"], "5");
        EXPECT_EQ(c.actions[1]["enabled"], true);
        // Unknown keys come after the defaults, known ones keep the defaults' place.
        EXPECT_EQ(c.settings.back(), 1);
        EXPECT_EQ(c.settings["like_min"], 300);
        EXPECT_EQ(c.settings.begin().key(), "tiktok_username");
    });
    // The disabled "A" is left out, and the empty name of a1 is shown as "Aksiyon".
    EXPECT_EQ(store.get_action_names(), std::vector<std::string>{"Aksiyon"});
    EXPECT_FALSE(store.get_action_by_id("5").has_value());  // disabled
    EXPECT_TRUE(store.get_action_by_id("a1").has_value());
    // The mapping has no id and no gift key, yet it counts as runnable: its action a1 exists and
    // is enabled.
    EXPECT_EQ(store.get_runnable_mappings().size(), 1u);
}

TEST_F(StateFileTest, SettingsThatAreNotAnObjectLeaveDefaultsButKeepActions) {
    write(R"({"actions": [{"id": "x", "name": "X"}], "settings": [1, 2]})");
    krv::StateStore store(file, clock);
    ASSERT_EQ(store.load_state(), krv::StateStore::LoadOutcome::loaded);
    EXPECT_EQ(store.setting("like_min"), 100);
    // An action without an "enabled" member counts as enabled.
    EXPECT_EQ(store.get_runnable_actions().size(), 1u);
}

TEST_F(StateFileTest, UnreadableFileIsPreservedBeforeTheStartUpSave) {
    // The last: a file nested far deeper than any state file, read without exhausting the stack.
    const std::string deep = "{\"actions\": " + std::string(20000, '[') + std::string(20000, ']') + "}";
    // The first text is broken syntax, the second is valid JSON whose top level is not an object,
    // and the third starts with bytes that are not UTF-8. Each must come out as unreadable, with
    // its exact bytes kept in a file beside the original.
    for (const std::string& bad : {std::string("{ not json"), std::string("[1, 2]"), std::string("\xff\xfe{}"), deep}) {
        write(bad);
        krv::StateStore store(file, clock);
        EXPECT_EQ(store.load_state(), krv::StateStore::LoadOutcome::unreadable);
        ASSERT_FALSE(store.preserved_path().empty());
        EXPECT_EQ(store.preserved_path().parent_path(), dir);
        EXPECT_EQ(read(store.preserved_path()), bad);
        ASSERT_TRUE(store.save_state());
        EXPECT_EQ(Json::parse(read(file))["settings"], krv::default_settings());
        fs::remove(store.preserved_path());
        clock.advance(1);
    }
}

TEST_F(StateFileTest, FailedSaveLeavesTheOldFileAndMemoryIntact) {
#ifdef _WIN32
    GTEST_SKIP() << "needs the POSIX file size limit (RLIMIT_FSIZE) to make a save fail half way";
#else
    // Declared before the store, which gets a pointer to it, so it is still there when the store
    // is destroyed.
    struct Outcomes : krv::SaveStatusSink {
        std::vector<bool> saved;
        void state_saved(bool ok) override { saved.push_back(ok); }
    } outcomes;
    write(R"({"actions": [], "mappings": [], "settings": {}})");
    const std::string before = read(file);
    krv::StateStore store(file, clock, &outcomes);
    store.load_state();
    store.set_setting("tiktok_username", "yeni");
    // The file size limit cuts the write short, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with an error; by default the signal
    // would end the whole test program.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowering just the soft limit lets the process raise it again without special rights. Sixteen
    // bytes is far less than the settings need, so the write has to fail.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = store.save_state();
    // The limit applies to the whole process, so it is lifted before the checks below; a failed
    // check must not leave it in force for other tests.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(file), before);
    EXPECT_EQ(store.setting("tiktok_username"), "yeni");
    // Each outcome is reported; the next save that works writes what memory kept.
    ASSERT_TRUE(store.save_state());
    EXPECT_EQ(Json::parse(read(file))["settings"]["tiktok_username"], "yeni");
    EXPECT_EQ(outcomes.saved, (std::vector<bool>{false, true}));
#endif
}
