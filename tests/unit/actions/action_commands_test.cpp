/*
 * Runs the commands that add, edit, toggle and delete actions against a real state store and
 * worker, and checks what ends up in the saved file, the queue, the popups and the notices. The
 * fixture takes its parts from ActionRig, so each test starts with its own store and worker. Tests
 * about queued runs first block the worker with a held sound, then queue more runs, issue the
 * command and release the worker afterwards.
 */
#include "triggers/action_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "action_rig.h"
#include "core/text_fold.h"

namespace krv {
namespace {

using namespace krv::testing;

Json mapping(const std::string& id, const std::string& trigger, const std::string& action_id,
             const std::string& gift_key = "") {
    return Json{
        {"id", id}, {"trigger_type", trigger}, {"gift_key", gift_key}, {"gift_name", ""}, {"action_id", action_id}};
}

// Parses the file anew on each call, so the checks see what was saved and not the copy in memory.
Json on_disk(const ActionRig& rig) {
    std::ifstream in(rig.state.state_file());
    return Json::parse(in);
}

class ActionCommandsTest : public ::testing::Test, public ActionRig {
protected:
    // A live run of "busy" holds the worker, so later runs wait in the queue.
    void hold_worker_busy() {
        // hold has to be set before the trigger, or the sound would finish at once and free the
        // worker.
        sound.hold = true;
        worker.trigger_action(action("busy"), "", 1, "");
        // Waiting until the sound plays proves that the worker has taken this run off the queue,
        // so queued() later lists just the runs added after it.
        ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    }
    void release_worker() {
        sound.hold = false;
        ASSERT_TRUE(idle());
    }
};

TEST_F(ActionCommandsTest, AddingStoresTheFormAsTheRecordTheFileKeeps) {
    struct Case {
        ActionForm form;
        Json want;  // every member but the id
    };
    // The first flag governs the keys and the second the sound. Text is trimmed, the volume loses
    // its fraction (55.9 becomes 55), and an unticked part is stored as empty keys or as "Ses
    // Yok". Neither flag affects enabled, which is true for a new action.
    const Case cases[] = {
        {{" Kalp ", true, "  ctrl+1 ", true, "kalp.mp3", 55.9},
         {{"name", "Kalp"},
          {"enabled", true},
          {"type", ""},
          {"keys", "ctrl+1"},
          {"sound", "kalp.mp3"},
          {"sound_volume", 55},
          {"tts_template", ""},
          {"tts_volume", 0}}},
        // "Tuş Simülasyonu" ticked with an empty entry; "Ses Çalma" unticked keeps the volume.
        {{"Boş", true, "   ", false, "kalp.mp3", 30},
         {{"name", "Boş"},
          {"enabled", true},
          {"type", ""},
          {"keys", ""},
          {"sound", "Ses Yok"},
          {"sound_volume", 30},
          {"tts_template", ""},
          {"tts_volume", 0}}},
        {{"Hiçbiri", false, "ctrl+2", false, "x.wav", 80},
         {{"name", "Hiçbiri"},
          {"enabled", true},
          {"type", ""},
          {"keys", ""},
          {"sound", "Ses Yok"},
          {"sound_volume", 80},
          {"tts_template", ""},
          {"tts_volume", 0}}},
    };
    for (const auto& c : cases) ASSERT_TRUE(commands.add_action_from_form(c.form));
    const Json saved = on_disk(*this)["actions"];
    ASSERT_EQ(saved.size(), 3u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        Json rest = saved[i];
        const std::string id = rest["id"].get<std::string>();
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        ids.insert(id);
        // Sorted keys would put enabled first, so id in front shows that the record keeps its
        // written order. It is then erased because want leaves it out.
        EXPECT_EQ(rest.begin().key(), "id");
        rest.erase("id");
        EXPECT_EQ(rest, cases[i].want);
    }
    // Three adds within one clock tick still get three ids.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(view.rebuilds, 3);
    EXPECT_TRUE(view.popups.empty());
    EXPECT_TRUE(notice_view.shown.empty());
}

TEST_F(ActionCommandsTest, RefusedNamesChangeNothing) {
    set(Json::array({make_action_record("1", "ISTANBUL", true, "", NO_SOUND, 80)}));
    state.save_state();
    const Json before = on_disk(*this);
    std::string long_name(81, 'a');
    // One name for each reason of refusal: blank after trimming, one character over the limit of
    // 80, and equal to ISTANBUL once trimmed and case-folded.
    for (const std::string& name : {std::string("   "), long_name, std::string(" istanbul ")}) {
        EXPECT_FALSE(commands.add_action_from_form({name}));
    }
    EXPECT_EQ(view.popups, (std::vector<std::string>{"Uyarı: Aksiyon adı zorunlu.",
                                                     "Uyarı: Aksiyon adı en fazla 80 karakter olabilir.",
                                                     "Uyarı: Bu aksiyon adı zaten kullanılıyor."}));
    EXPECT_EQ(on_disk(*this), before);
    EXPECT_EQ(view.rebuilds, 0);
}

TEST_F(ActionCommandsTest, EditingKeepsIdPlaceAndEnabledState) {
    set(Json::array({make_action_record("1", "Gül", true, "", NO_SOUND, 80),
                     Json{{"id", "2"}, {"name", "Aslan"}, {"enabled", "hayır"}, {"keys", "x"}},
                     make_action_record("3", "Kalp", true, "", NO_SOUND, 80)}));
    const Json lion = record("2");
    // "gül" folds to the same text as the name of action 1 and is refused, while "ASLAN" below is
    // accepted because a record is not compared with itself.
    EXPECT_FALSE(commands.save_action_edit(lion, {"gül"}));
    EXPECT_EQ(view.popups.back(), "Uyarı: Bu aksiyon adı zaten kullanılıyor.");
    ASSERT_TRUE(commands.save_action_edit(lion, {" ASLAN ", true, " ctrl+3 ", true, "kükreme.mp3", 64.7}));
    const Json saved = on_disk(*this)["actions"];
    // The id and the place in the list stay. The stored enabled value was the string "hayır" and
    // is written back as false, and the members missing from the old record are filled in.
    EXPECT_EQ(saved[1], (Json{{"id", "2"},
                              {"name", "ASLAN"},
                              {"enabled", false},
                              {"type", ""},
                              {"keys", "ctrl+3"},
                              {"sound", "kükreme.mp3"},
                              {"sound_volume", 64},
                              {"tts_template", ""},
                              {"tts_volume", 0}}));
    EXPECT_EQ(saved[0]["name"], "Gül");
    EXPECT_EQ(saved[2]["name"], "Kalp");
}

TEST_F(ActionCommandsTest, DisablingOnePurgesOnlyItsRunsAndDisablingAllEmptiesTheQueue) {
    set(Json::array({make_action_record("busy", "Meşgul", true, "", "uzun.mp3", 80),
                     make_action_record("a", "Gül", true, "ctrl+1", NO_SOUND, 80),
                     make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80)}));
    hold_worker_busy();
    // The runs of a stand on both sides of b, so the purge has to remove two separate entries and
    // leave the one between them.
    for (const char* id : {"a", "b", "a"}) worker.trigger_action(action(id), "", 1, "");
    commands.toggle_action_enabled(record("a"));
    EXPECT_EQ(queued(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(record("a")["enabled"], false);
    EXPECT_EQ(notice_view.shown.back(), "Gül devre dışı.");
    EXPECT_FALSE(sound.halted.load());  // "busy" plays on: only a's sound would be cut

    commands.toggle_action_enabled(record("a"));
    EXPECT_EQ(notice_view.shown.back(), "Gül aktif.");
    worker.trigger_action(action("a"), "", 1, "");
    commands.set_all_actions_enabled(false);
    EXPECT_TRUE(queued().empty());
    // The worker notices the halt on its own thread a moment later, hence the wait. hold is still
    // true, so the sound can't have ended by itself.
    EXPECT_TRUE(settle([&] { return !sound.playing.load(); }));  // every action sound is cut
    EXPECT_EQ(notice_view.shown.back(), "Tüm aksiyonlar devre dışı.");
    // The loop keeps the parsed file alive: a loop over a member of a temporary reads freed memory.
    const Json disabled = on_disk(*this);
    for (const Json& a : disabled["actions"]) EXPECT_EQ(a["enabled"], false);
    release_worker();
    // Neither ctrl+1 nor ctrl+2 appears, so the purged runs never reached the keyboard.
    EXPECT_EQ(keys.events(), (std::vector<std::string>{"sound:uzun.mp3", "cut:uzun.mp3"}));

    commands.set_all_actions_enabled(true);
    EXPECT_EQ(notice_view.shown.back(), "Tüm aksiyonlar aktif.");
    const Json enabled = on_disk(*this);
    for (const Json& a : enabled["actions"]) EXPECT_EQ(a["enabled"], true);
}

TEST_F(ActionCommandsTest, DeletingRemovesMappingsRunsAndFireCountAtOnce) {
    set(Json::array({make_action_record("busy", "Meşgul", true, "", "uzun.mp3", 80),
                     make_action_record("a", "Gül", true, "ctrl+1", NO_SOUND, 80),
                     make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80)}),
        Json::array(
            {mapping("m1", "Hediye", "a", "Rose-1-5655"), mapping("m2", "Takip", "b"), mapping("m3", "Takip", "a")}));
    hold_worker_busy();
    for (const char* id : {"a", "b", "a"}) worker.trigger_action(action(id), "", 1, "");
    // record() returns a copy, so the argument stays valid while the stored record is being
    // removed.
    commands.delete_action(record("a"));
    EXPECT_EQ(queued(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(worker.is_action_deleted("a"));
    EXPECT_EQ(forgotten, (std::vector<std::string>{"a"}));
    const Json saved = on_disk(*this);
    EXPECT_EQ(saved["actions"].size(), 2u);
    // m1 and m3 led to a and are gone; m2 leads to b and stays.
    ASSERT_EQ(saved["mappings"].size(), 1u);
    EXPECT_EQ(saved["mappings"][0]["id"], "m2");
    EXPECT_EQ(notice_view.shown.back(), ACTION_DELETED_NOTICE);
    EXPECT_EQ(view.rebuilds, 1);
    release_worker();

    // A new action never takes a deleted id, even when the clock says so.
    ns = 42;
    worker.deleted_action_ids().add("42");
    // The clock offers 42, which is on the deleted list, so the next number, 43, is taken.
    ASSERT_TRUE(commands.add_action_from_form({"Yeni"}));
    EXPECT_EQ(on_disk(*this)["actions"].back()["id"], "43");
    // A record without an id is left alone.
    commands.delete_action(Json{{"name", "Meşgul"}});
    EXPECT_EQ(on_disk(*this)["actions"].size(), 3u);
}

}  // namespace
}  // namespace krv
