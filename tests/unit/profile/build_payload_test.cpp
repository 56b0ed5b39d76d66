// Building an export: what travels, in which order, and which sounds are embedded.
#include <gtest/gtest.h>

#include "net/profile_payload.h"
#include "profile_test_data.h"
#include "temp_folder.h"

namespace krv::net {
namespace {

namespace fs = std::filesystem;
using krv::testing::action;
using krv::testing::read_bytes;
using krv::testing::TempFolder;
using krv::testing::write_bytes;

constexpr std::size_t MiB = 1024 * 1024;
// Shared by the tests here, none of which sets or advances it.
ManualClock clock_;

// Own sounds in one folder, shipped ones in another; names resolve in the shipped one first.
struct Sounds {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    TempFolder tmp;
    fs::path own = tmp.path / "own";
    fs::path shipped = tmp.path / "resources" / "KRV vantro sesler";

    // The lambda holds this, so the Sounds object must outlive the source it returns.
    ProfileSoundSource source() const {
        return {[this](const std::string& name) -> std::optional<fs::path> {
                    for (const auto& dir : {shipped, own}) {
                        // exists() is also true for a folder, so a folder named like a sound
                        // resolves, and the builder has to turn it down itself.
                        if (fs::exists(dir / name)) return dir / name;
                    }
                    return std::nullopt;
                },
                {shipped, tmp.path / "resources" / "ses-efektler"}};
    }
};

// Makes one action per name, so the sound at index 2 belongs to action "a2" named "A2".
BuiltPayload build_with_sounds(const Sounds& s, const std::vector<std::string>& names) {
    ProfileSnapshot snap;
    for (std::size_t i = 0; i < names.size(); ++i) {
        snap.actions.push_back(action("a" + std::to_string(i), "A" + std::to_string(i), names[i]));
    }
    return build_profile_payload(snap, s.source(), clock_, "1.1.13");
}

// Keeps the order in which the object is walked, so comparing the result checks the order of the
// members as well as their names.
std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (const auto& [k, v] : obj.items()) out.push_back(k);
    return out;
}

TEST(BuildProfilePayload, CarriesTheRecordsSettingsAndMembersInTheirOrder) {
    ProfileSnapshot snap;
    // The id is expected without its spaces, and the sound as the bare file name "yok.mp3", so no
    // folder of the user's machine travels.
    Json quiet = action("  a1 ", "Sessiz", "C:\\Users\\x\\ses-efektler\\yok.mp3");
    quiet["sound_volume"] = 0;
    snap.actions.push_back(quiet);
    snap.actions.push_back(action("a2", " "));  // no name: not exported
    // A plain string among the actions is skipped without failing the export.
    snap.actions.push_back("kayıt değil");
    Json disabled = action("a3", "Kapalı");
    disabled["enabled"] = "pasif";
    disabled["tts_template"] = "x";
    snap.actions.push_back(disabled);
    // m2 points at a2, which has no name and is not exported, so this mapping must be dropped as
    // well.
    snap.mappings = Json::array({Json{{"id", "m1"}, {"trigger_type", "Takip"}, {"action_id", "a1"}},
                                 Json{{"id", "m2"}, {"trigger_type", "Abone"}, {"action_id", "a2"}},
                                 Json{{"id", "m3"}, {"trigger_type", "Paylaş"}, {"action_id", "a3"}}});
    snap.settings = default_settings();
    snap.settings["tts_enabled"] = true;
    snap.settings["gift_from_chat_only"] = true;
    snap.settings["like_min"] = 250;

    Sounds s;
    const BuiltPayload built = build_profile_payload(snap, s.source(), clock_, "1.1.13");
    const Json& p = built.payload;
    EXPECT_EQ(keys_of(p), (std::vector<std::string>{"schema_version", "app_version", "actions", "mappings", "settings",
                                                    "sound_files", "omitted_sounds"}));
    EXPECT_EQ(p["schema_version"], 1);
    EXPECT_EQ(p["app_version"], "1.1.13");
    ASSERT_EQ(p["actions"].size(), 2u);
    // Comparing the dumped text also fixes the members' order and types, and shows that extras
    // such as tts_template do not travel.
    EXPECT_EQ(p["actions"][0].dump(), make_action_record("a1", "Sessiz", true, "ctrl+1", "yok.mp3", 80).dump());
    EXPECT_EQ(p["actions"][1].dump(), make_action_record("a3", "Kapalı", false, "ctrl+1", "Ses Yok", 70).dump());
    ASSERT_EQ(p["mappings"].size(), 2u);
    EXPECT_EQ(p["mappings"][0]["id"], "m1");
    EXPECT_EQ(p["mappings"][1]["id"], "m3");
    std::vector<std::string> expected_keys;
    for (const char* k : PROFILE_SETTINGS_KEYS) expected_keys.emplace_back(k);
    // Expected last, after the listed settings keys.
    expected_keys.emplace_back("tts_enabled");
    EXPECT_EQ(keys_of(p["settings"]), expected_keys);
    // Exported as false although the snapshot has it switched on.
    EXPECT_EQ(p["settings"]["tts_enabled"], false);
    EXPECT_EQ(p["settings"]["like_min"], 250);
    // Named by a1 but found in neither folder. a3, which has no sound, adds nothing to this list.
    EXPECT_EQ(p["omitted_sounds"], Json::array({"yok.mp3"}));
    EXPECT_EQ(built.omitted_count, 1u);
}

TEST(BuildProfilePayload, ConsidersTheFirst500ActionsAndOnlyMappingsToThem) {
    ProfileSnapshot snap;
    // Ids run from a0 to a500; only the first 500 count, so a500 is the one left out.
    for (int i = 0; i < 501; ++i) snap.actions.push_back(action("a" + std::to_string(i), "A" + std::to_string(i)));
    // Every trigger type for every action: 2505 mappings, five of them to the 501st action.
    const char* types[] = {"Hediye", "Takip", "Abone", "Paylaş", "Beğeni (>=100)"};
    for (int i = 0; i < 501; ++i) {
        for (const char* t : types) {
            snap.mappings.push_back({{"id", std::string(t) + std::to_string(i)},
                                     {"trigger_type", t},
                                     {"gift_key", "g" + std::to_string(i)},
                                     {"action_id", "a" + std::to_string(i)}});
        }
    }
    Sounds s;
    const Json p = build_profile_payload(snap, s.source(), clock_, "1.1.13").payload;
    EXPECT_EQ(p["actions"].size(), 500u);
    EXPECT_EQ(p["actions"].back()["id"], "a499");
    // 500 exported actions with five trigger types each; the five mappings to a500 go with it.
    EXPECT_EQ(p["mappings"].size(), 2500u);
    EXPECT_EQ(p["mappings"].back()["action_id"], "a499");
}

TEST(BuildProfilePayload, ChoosesWhichOwnSoundsAreEmbeddedAtTheLimits) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::size_t>> own;  // name, size (file written)
        std::vector<std::string> embedded;
        std::vector<std::string> omitted;
    };
    // A file may have up to 2 MiB and all of them together 4 MiB. In the case one byte over the
    // total, a and b take 4 MiB less one byte, so the two bytes of c do not fit but the single
    // byte of d does: a refused file does not end the search for others.
    const Case cases[] = {
        {"three of 1.5 MiB: the total stops the third",
         {{"a.wav", MiB + MiB / 2}, {"b.wav", MiB + MiB / 2}, {"c.wav", MiB + MiB / 2}},
         {"a.wav", "b.wav"},
         {"c.wav"}},
        {"exactly 2 MiB, twice: 4 MiB in all", {{"a.wav", 2 * MiB}, {"b.wav", 2 * MiB}}, {"a.wav", "b.wav"}, {}},
        {"one byte over 2 MiB", {{"a.wav", 2 * MiB + 1}, {"b.wav", 10}}, {"b.wav"}, {"a.wav"}},
        {"one byte over the total",
         {{"a.wav", 2 * MiB}, {"b.wav", 2 * MiB - 1}, {"c.wav", 2}, {"d.wav", 1}},
         {"a.wav", "b.wav", "d.wav"},
         {"c.wav"}},
        {"an empty file", {{"a.wav", 0}}, {}, {"a.wav"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that files of the same name from an earlier one cannot be
        // found.
        Sounds s;
        std::vector<std::string> names;
        for (const auto& [name, size] : c.own) {
            write_bytes(s.own / name, std::string(size, 'x'));
            names.push_back(name);
        }
        const BuiltPayload built = build_with_sounds(s, names);
        EXPECT_EQ(keys_of(built.payload["sound_files"]), c.embedded) << c.what;
        EXPECT_EQ(built.payload["omitted_sounds"].get<std::vector<std::string>>(), c.omitted) << c.what;
        EXPECT_EQ(built.omitted_count, c.omitted.size()) << c.what;
    }
}

TEST(BuildProfilePayload, EmbedsAtMost32FilesSortedByCodePointAndLeavesShippedSoundsOut) {
    Sounds s;
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) {
        // The leading zero makes sorting by text agree with the numbers; without it s10 would come
        // before s2.
        const std::string name = "s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav";
        write_bytes(s.own / name, "bytes of " + name);
        names.push_back(name);
    }
    write_bytes(s.shipped / "coin.mp3", "shipped");
    write_bytes(s.own / "Z.wav", "upper case sorts first");
    // A folder with a sound's name: it exists, but there are no file bytes to embed.
    fs::create_directories(s.own / "klasör.wav");
    // Put in front and out of order, so the sorted result cannot come from the order of the
    // actions.
    names.insert(names.begin(), {"coin.mp3", "Z.wav", "klasör.wav", "hiç-yok.mp3"});
    const BuiltPayload built = build_with_sounds(s, names);
    const Json& files = built.payload["sound_files"];
    ASSERT_EQ(files.size(), 32u);
    EXPECT_EQ(keys_of(files).front(), "Z.wav");
    // 34 own files could be embedded, Z.wav and s00 to s32. The limit of 32 takes Z.wav and s00 to
    // s30, which leaves s31 and s32 out.
    EXPECT_EQ(keys_of(files).back(), "s30.wav");
    EXPECT_EQ(base64_decode_strict(files["Z.wav"].get<std::string>()), "upper case sorts first");
    // coin.mp3 is neither embedded nor listed here, because it resolves to the shipped folder.
    EXPECT_EQ(built.payload["omitted_sounds"], Json::array({"hiç-yok.mp3", "klasör.wav", "s31.wav", "s32.wav"}));
}

}  // namespace
}  // namespace krv::net
