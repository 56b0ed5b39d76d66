/*
 * Checks the typed views of action and mapping records: reading must tolerate missing, null and
 * wrongly typed members, and writing must produce a fixed member order. Written text is compared
 * as a compact dump, so a reordered member fails the test as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include "state/record_types.h"

using krv::Action;
using krv::Json;
using krv::Mapping;

TEST(ActionRecordTest, ReadsOlderAndHandEditedRecordsTheWayEveryReaderDid) {
    const struct {
        const char* record;
        const char* id;
        const char* name;
        bool enabled;
        const char* keys;
        const char* sound;
        // Kept as raw JSON because the volume is passed on unconverted: "loud" stays text, and a
        // missing volume stays null.
        Json volume;
    } cases[] = {
        {R"({"id": 1700000000000, "name": "Eski", "keys": "f1"})", "1700000000000", "Eski", true, "f1", "Ses Yok",
         Json()},
        {R"({"id": "A", "enabled": "Hayır", "sound": null, "keys": null, "sound_volume": "loud"})", "A", "", false, "",
         "Ses Yok", "loud"},
        {R"({"name": 7, "enabled": 1, "sound": "zil.mp3", "sound_volume": 55})", "", "7", true, "", "zil.mp3", 55},
        {R"([1, 2])", "", "", false, "", "Ses Yok", Json()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // The last row is an array, so its members take their defaults, but enabled is false
        // there, whereas an object without that member reads as true.
        const Action a = Action::from_json(Json::parse(c.record));
        EXPECT_EQ(a.id, c.id);
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.enabled, c.enabled);
        EXPECT_EQ(a.keys, c.keys);
        EXPECT_EQ(a.sound, c.sound);
        EXPECT_EQ(a.sound_volume, c.volume);
    }
}

TEST(ActionRecordTest, WritesEveryMemberInTheFilesOrder) {
    const Json written = krv::make_action_record("9", "Zıpla", false, "space", "a.wav", 40);
    // type, tts_template and tts_volume are not passed in, yet they are written with the defaults
    // "", "" and 0.
    EXPECT_EQ(written.dump(),
              R"({"id":"9","name":"Zıpla","enabled":false,"type":"","keys":"space","sound":"a.wav","sound_volume":40,)"
              R"("tts_template":"","tts_volume":0})");
    const Action back = Action::from_json(written);
    EXPECT_EQ(back.to_json(), written);
}

TEST(MappingRecordTest, ReadsEachMemberAsTextAndWritesThemInOrder) {
    // The number 12 becomes "12", null and missing members become "", and the unknown member "x"
    // does no harm.
    const Mapping m = Mapping::from_json(Json::parse(R"({"action_id": 12, "gift_name": null, "id": "m1", "x": 1})"));
    EXPECT_EQ(m.id, "m1");
    EXPECT_EQ(m.trigger_type, "");
    EXPECT_EQ(m.action_id, "12");
    EXPECT_EQ(m.gift_name, "");
    const Mapping written{"1", "Takip", "", "", "A"};
    EXPECT_EQ(written.to_json().dump(),
              R"({"id":"1","trigger_type":"Takip","gift_key":"","gift_name":"","action_id":"A"})");
}
