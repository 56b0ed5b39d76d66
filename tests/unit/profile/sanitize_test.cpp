// Checking a received profile: every refusal, every limit at its edge, the clean values.
#include <gtest/gtest.h>

#include "core/json_read.h"
#include "net/profile_payload.h"
#include "profile_test_data.h"

namespace krv::net {
namespace {

using krv::testing::action;
using krv::testing::mp3_bytes;
using krv::testing::payload;
using krv::testing::wav_bytes;

// Shared by the tests of this file, none of which advances it.
ManualClock sanitize_clock;

// The limit cases fill the lists with the number 1, which is not a valid record. That 500 of them
// are accepted shows that bad entries are dropped one by one, while a list that is too long
// refuses the whole profile.
Json array_of(std::size_t n, const Json& element) {
    Json a = Json::array();
    for (std::size_t i = 0; i < n; ++i) a.push_back(element);
    return a;
}

// The names must differ, since a repeated key would overwrite the earlier entry and make the count
// too small.
Json sounds_of(std::size_t n) {
    Json s = Json::object();
    for (std::size_t i = 0; i < n; ++i) s["s" + std::to_string(i) + ".wav"] = base64_encode(wav_bytes(16));
    return s;
}

TEST(SanitizeProfile, EachRefusalHasItsTextAndEveryCountLimitHoldsAtItsEdge) {
    struct Case {
        const char* what;
        Json value;
        const char* error;  // "" when accepted
    };
    // Changes one member of an otherwise accepted payload, so a refusal can only come from that
    // member.
    auto with = [](const char* key, Json v) {
        Json p = payload();
        p[key] = std::move(v);
        return p;
    };
    Json no_schema = payload();
    // The with helper can only set a value, so the missing key needs its own payload.
    no_schema.erase("schema_version");
    // The schema is read as an integer: "1" and 1.7 both give 1, while 2 and empty text are
    // refused. For sound_files, null and an empty array mean no sounds, but an array with entries
    // is refused. Each count limit is tried at the last accepted value and one above it.
    const Case cases[] = {
        {"not an object", Json::array(), PROFILE_BAD_FORMAT},
        {"null", Json(), PROFILE_BAD_FORMAT},
        {"schema missing", no_schema, PROFILE_BAD_FORMAT},
        {"schema empty text", with("schema_version", ""), PROFILE_BAD_FORMAT},
        {"schema 2", with("schema_version", 2), PROFILE_BAD_FORMAT},
        {"schema text 1", with("schema_version", "1"), ""},
        {"schema 1.7 cut to 1", with("schema_version", 1.7), ""},
        {"actions an object", with("actions", Json::object()), PROFILE_BAD_ACTIONS},
        {"500 actions", with("actions", array_of(500, 1)), ""},
        {"501 actions", with("actions", array_of(501, 1)), PROFILE_BAD_ACTIONS},
        {"mappings a text", with("mappings", "x"), PROFILE_BAD_MAPPINGS},
        {"3000 mappings", with("mappings", array_of(3000, 1)), ""},
        {"3001 mappings", with("mappings", array_of(3001, 1)), PROFILE_BAD_MAPPINGS},
        {"settings an array", with("settings", Json::array()), PROFILE_BAD_SETTINGS},
        {"sound files null", with("sound_files", Json()), ""},
        {"sound files empty array", with("sound_files", Json::array()), ""},
        {"sound files a full array", with("sound_files", Json::array({1})), PROFILE_BAD_SOUNDS},
        {"sound files a text", with("sound_files", "a"), PROFILE_BAD_SOUNDS},
        {"32 sound files", with("sound_files", sounds_of(32)), ""},
        {"33 sound files", with("sound_files", sounds_of(33)), PROFILE_BAD_SOUNDS},
    };
    for (const auto& c : cases) {
        const auto r = sanitize_profile_payload(c.value, sanitize_clock);
        EXPECT_EQ(r.error, c.error) << c.what;
        // A profile is present exactly when the error is empty, so callers may test either one.
        EXPECT_EQ(r.profile.has_value(), std::string(c.error).empty()) << c.what;
    }
    // Missing lists count as empty.
    Json bare = Json::object();
    // The schema version is the only member a payload must have.
    bare["schema_version"] = 1;
    const auto r = sanitize_profile_payload(bare, sanitize_clock);
    ASSERT_TRUE(r.profile);
    EXPECT_TRUE(r.profile->actions.empty());
    EXPECT_TRUE(r.profile->sound_files.empty());
}

TEST(SanitizeProfile, ActionsAreCleanedAndDuplicatesDroppedWithTheirMappings) {
    Json actions = Json::array();
    // Trimming comes before the duplicate checks: this becomes "a1" and "Gül", which is why the
    // next two entries clash with it. The second clash also needs case folding that covers "Ü".
    actions.push_back(action(" a1 ", " Gül "));
    actions.push_back(action("a1", "Başka"));  // same id
    actions.push_back(action("a2", "GÜL"));    // same name but for case
    actions.push_back(action("", "Boş"));      // no id
    actions.push_back(action("a3", "   "));    // no name
    actions.push_back(1);                      // not a record
    // Id and name are cut from 90 to 80 characters. The sound has both kinds of separator, and
    // only the part after the last one remains.
    actions.push_back(action(std::string(90, 'i'), std::string(90, 'n'), "klasör/alt\\ses.mp3"));
    // Nothing follows the slash in "yol/", so the sound falls back to "Ses Yok".
    Json odd = action("a4", "Tuhaf", "yol/");
    odd["keys"] = std::string(200, 'k');
    // The word "Hayır" is read as false, although it is text that is not empty.
    odd["enabled"] = "Hayır";
    odd.erase("sound_volume");
    actions.push_back(odd);
    Json mappings = Json::array();
    mappings.push_back({{"id", "m1"}, {"trigger_type", "Takip"}, {"action_id", "a1"}});
    // "a2" was dropped for having the same name as "a1". Its mapping is dropped too and not moved
    // over to "a1".
    mappings.push_back({{"id", "m2"}, {"trigger_type", "Paylaş"}, {"action_id", "a2"}});  // dropped action
    mappings.push_back({{"id", "m3"}, {"trigger_type", "Abone"}, {"action_id", "yok"}});  // points nowhere
    mappings.push_back({{"id", "m4"}, {"trigger_type", "Abone"}, {"action_id", "a4"}});

    const auto r = sanitize_profile_payload(payload(actions, mappings), sanitize_clock);
    ASSERT_TRUE(r.profile);
    const Json& a = r.profile->actions;
    // Three of the eight entries survive: "a1", the one with the long id, and "a4".
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].dump(), make_action_record("a1", "Gül", true, "ctrl+1", "Ses Yok", 70).dump());
    EXPECT_EQ(a[1]["id"], std::string(80, 'i'));
    EXPECT_EQ(a[1]["name"], std::string(80, 'n'));
    EXPECT_EQ(a[1]["sound"], "ses.mp3");
    // Keys are cut from 200 to 160 characters, and the erased volume comes back as the default 80.
    EXPECT_EQ(a[2].dump(), make_action_record("a4", "Tuhaf", false, std::string(160, 'k'), "Ses Yok", 80).dump());
    ASSERT_EQ(r.profile->mappings.size(), 2u);
    EXPECT_EQ(r.profile->mappings[0]["id"], "m1");
    EXPECT_EQ(r.profile->mappings[1]["id"], "m4");
}

TEST(SanitizeProfile, ActionVolumeIsAnIntegerFrom0To100WithMissingZeroAndNonsenseAs80) {
    // Zero counts as not set and gives 80, but a negative number is clamped, so -5 gives 0.
    // Fractions are cut, not rounded: 55.9 gives 55. Text is read as a plain integer, so "70"
    // works while "-1e3" falls back to 80. The huge 1e300 must be clamped to 100 and not overflow
    // on its way to an integer.
    const std::pair<Json, int> cases[] = {
        {Json(), 80}, {0, 80},    {"", 80}, {"abc", 80},  {Json::array(), 80}, {true, 80}, {55.9, 55},
        {"70", 70},   {150, 100}, {-5, 0},  {1e300, 100}, {"-1e3", 80},        {100, 100}, {1, 1},
    };
    for (const auto& [volume, expected] : cases) {
        Json a = action("a", "A");
        // A null row stands for a missing key, so the field is erased instead of being set to
        // null.
        if (volume.is_null()) {
            a.erase("sound_volume");
        } else {
            a["sound_volume"] = volume;
        }
        const auto r = sanitize_profile_payload(payload(Json::array({a})), sanitize_clock);
        ASSERT_TRUE(r.profile);
        EXPECT_EQ(r.profile->actions[0]["sound_volume"], expected) << volume.dump();
    }
}

// Some keys ignore what was sent: gift_scope, engine, edge voice and voice id come back with fixed
// values, and tts_enabled is false even when true was sent. A key that does not travel, such as
// gift_from_chat_only, is left out. A missing flag like tts_spam_filter stays absent, while
// missing numbers such as tts_volume and like_min receive their default.
TEST(SanitizeProfile, SettingsAreCorrectedRowByRow) {
    struct Row {
        const char* key;
        Json in;   // null: the key is missing
        Json out;  // null: the key is absent afterwards
    };
    // Numbers are clamped to their range, but a zero can mean not set: tts_volume -2 becomes 0.0
    // while 0 becomes 0.8, and tts_rate 50 becomes 80 while 0 becomes 175. Flags follow
    // truthiness, so 1 and "evet" are true, and "" and an empty array are false. User names lose
    // each character outside the allowed set: "çağrı ü" leaves only "ar". In the term list blanks
    // and null are dropped, 5 becomes "5", and 90 letters are cut to 80.
    const Row rows[] = {
        {"gift_scope", "Moderatörler", "Herkes"},
        {"like_scope", Json(), "Herkes"},
        {"tts_scope", "Moderatörler", "Moderatörler"},
        {"tts_scope", "moderatörler", "Herkes"},
        {"tts_spam_filter", 1, true},
        {"tts_read_username", "", false},
        {"tts_native_tr_migrated", Json::array(), false},
        {"tts_profanity_filter_enabled", "evet", true},
        {"tts_spam_filter", Json(), Json()},
        {"tts_volume", 0.5, 0.5},
        {"tts_volume", "0.25", 0.25},
        {"tts_volume", 3, 1.0},
        {"tts_volume", -2, 0.0},
        {"tts_volume", 0, 0.8},
        {"tts_volume", "yüksek", 0.8},
        {"tts_volume", Json(), 0.8},
        {"tts_rate", 50, 80},
        {"tts_rate", 999, 400},
        {"tts_rate", 0, 175},
        {"tts_rate", "200", 200},
        {"tts_rate", 200.9, 200},
        {"tts_rate_percent", -80, -50},
        {"tts_rate_percent", 150, 100},
        {"tts_rate_percent", "x", 0},
        {"tts_pitch_hz", -300, -100},
        {"tts_pitch_hz", 40, 40},
        {"tts_pitch_hz", Json(), 0},
        {"tts_engine", "sapi", "edge"},
        {"tts_edge_voice", "en-US-Guy", "tr-TR-EmelNeural"},
        {"tts_voice_id", "v1", ""},
        {"tts_blocked_terms", "tek", Json()},
        {"tts_blocked_terms", Json::array({"a", "  ", "", std::string(90, 'b'), 5, Json()}),
         Json::array({"a", std::string(80, 'b'), "5"})},
        {"like_min", 20, 100},
        {"like_min", 0, 100},
        {"like_min", 5000000, 1000000},
        {"like_min", "150", 150},
        {"like_min", Json(), 100},
        {"tiktok_username", "@@yayin.ci_1!", "yayin.ci_1"},
        {"tiktok_username", "çağrı ü", "ar"},
        {"tiktok_username", "@" + std::string(70, 'x'), std::string(64, 'x')},
        {"tiktok_username", Json(), ""},
        {"tts_enabled", true, false},
        {"gift_from_chat_only", true, Json()},
    };
    for (const auto& row : rows) {
        Json in = Json::object();
        if (!row.in.is_null()) in[row.key] = row.in;
        // Each row is corrected alone, in an object with at most one key, so no row depends on
        // another setting.
        const Json out = correct_profile_settings(in);
        const auto it = out.find(row.key);
        if (row.out.is_null()) {
            EXPECT_EQ(it, out.end()) << row.key << " " << row.in.dump();
        } else {
            ASSERT_NE(it, out.end()) << row.key << " " << row.in.dump();
            EXPECT_EQ(*it, row.out) << row.key << " " << row.in.dump();
        }
    }
    Json many = Json::array();
    // The 600 terms are all different, so the drop to 500 comes from the limit and not from
    // removing duplicates.
    for (int i = 0; i < 600; ++i) many.push_back("t" + std::to_string(i));
    Json in = Json::object();
    in["tts_blocked_terms"] = many;
    EXPECT_EQ(correct_profile_settings(in)["tts_blocked_terms"].size(), 500u);
    EXPECT_EQ(correct_profile_settings(Json::object()).back(), false);  // tts_enabled comes last
}

TEST(SanitizeProfile, SoundFilesKeepOnlySafeNamesAndRealSoundBytes) {
    // 40 bytes are one more than a multiple of three, so this text ends in "==". The padding cases
    // below rely on that: taking one character off leaves one "=", and adding one makes three.
    const std::string wav = base64_encode(wav_bytes(40));
    struct Case {
        std::string name;
        Json value;
        const char* kept;  // the name it is kept under, "" when dropped
    };
    // A path is cut to its last part before the name is judged, so "klasör/iç.wav" is kept as
    // "iç.wav" while "a/.." leaves only "..". Device names are refused in any case and with an
    // extension, but only as the whole stem, so "console.wav" passes. The explicit length 9 keeps
    // the zero byte inside the name. Content must fit the extension: wav needs its RIFF header,
    // mp3 an ID3 tag or a frame sync (ff fb passes, ff 1b does not), and mpeg takes any bytes.
    const Case cases[] = {
        {"ses.wav", wav, "ses.wav"},
        {"Büyük.WAV", wav, "Büyük.WAV"},
        {"klasör/iç.wav", wav, "iç.wav"},
        {"..\\..\\kaçış.wav", wav, "kaçış.wav"},
        {"../../.bashrc", wav, ""},
        {"..", wav, ""},
        {"a/..", wav, ""},
        {std::string("nul\0x.wav", 9), wav, ""},
        {"CON.wav", wav, ""},
        {"com1.mp3", base64_encode(mp3_bytes(20)), ""},
        {"Lpt9.wav", wav, ""},
        {"console.wav", wav, "console.wav"},
        {"nokta.wav.", wav, ""},
        {"soru?.wav", wav, ""},
        {".wav", wav, ""},
        {"metin.txt", wav, ""},
        {"ses.ogg", wav, ""},
        {"sayi.wav", 5, ""},
        {"bos.wav", "", ""},
        {"dolgu-eksik.wav", wav.substr(0, wav.size() - 1), ""},
        {"dolgu-fazla.wav", wav + "=", ""},
        {"bosluk.wav", wav.substr(0, 4) + " " + wav.substr(4), ""},
        {"alfabe-disi.wav", "*" + wav.substr(1), ""},
        {"riff-yok.wav", base64_encode(mp3_bytes(40)), ""},
        {"id3.mp3", base64_encode(mp3_bytes(40)), "id3.mp3"},
        {"sync.mp3", base64_encode(std::string("\xff\xfb\x90\x00", 4)), "sync.mp3"},
        {"sync-yok.mp3", base64_encode(std::string("\xff\x1b\x90\x00", 4)), ""},
        {"her-sey.mpeg", base64_encode("anything"), "her-sey.mpeg"},
    };
    for (const auto& c : cases) {
        Json files = Json::object();
        files[c.name] = c.value;
        const auto r =
            sanitize_profile_payload(payload(Json::array(), Json::array(), Json::object(), files), sanitize_clock);
        // A bad sound file is dropped by itself. The profile is still accepted in every case.
        ASSERT_TRUE(r.profile) << c.name;
        const auto& kept = r.profile->sound_files;
        if (std::string(c.kept).empty()) {
            EXPECT_TRUE(kept.empty()) << c.name;
        } else {
            ASSERT_EQ(kept.size(), 1u) << c.name;
            EXPECT_EQ(kept[0].first, c.kept);
        }
    }
}

TEST(SanitizeProfile, SoundSizesHoldAtTheirEdges) {
    const std::size_t MiB = 1024 * 1024;
    // Returns the sizes of the files that survive, in order. The names "a.wav", "b.wav" and so on
    // keep the files in the given order even if the object sorts its keys.
    auto kept_sizes = [](std::vector<std::size_t> sizes) {
        Json files = Json::object();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // wav_bytes raises sizes below 12 to 12, so the 2 and the 1 used below both stand for
            // 12-byte files.
            files[std::string(1, static_cast<char>('a' + i)) + ".wav"] = base64_encode(wav_bytes(sizes[i]));
        }
        std::vector<std::size_t> kept;
        const auto r =
            sanitize_profile_payload(payload(Json::array(), Json::array(), Json::object(), files), sanitize_clock);
        for (const auto& [name, bytes] : r.profile->sound_files) {
            kept.push_back(bytes.size());
        }
        return kept;
    };
    using V = std::vector<std::size_t>;
    EXPECT_EQ(kept_sizes({2 * MiB}), V{2 * MiB});
    // The limit for one file is 2 MiB of decoded bytes, and a file of exactly that size is still
    // kept.
    EXPECT_EQ(kept_sizes({2 * MiB + 1}), V{});
    EXPECT_EQ(kept_sizes({2 * MiB, 2 * MiB}), (V{2 * MiB, 2 * MiB}));  // exactly 4 MiB in all
    // One byte past the total: the third and every later file is not looked at.
    EXPECT_EQ(kept_sizes({2 * MiB, 2 * MiB - 1, 2, 1}), (V{2 * MiB, 2 * MiB - 1}));
    // Two files of 1.5 MiB make 3 MiB, and a third would make 4.5. The last file of 100 bytes
    // would still fit, but it is not kept either: the first file over the total ends the list.
    EXPECT_EQ(kept_sizes({MiB + MiB / 2, MiB + MiB / 2, MiB + MiB / 2, 100}), (V{MiB + MiB / 2, MiB + MiB / 2}));
}

TEST(SanitizeProfile, OmittedSoundNamesAreCutToBareNamesAndAtMost32) {
    Json omitted = Json::array({"a/b.mp3", Json(), 7, std::string(200, 'x')});
    // With the four entries above this makes 44 names, of which the first 32 are kept.
    for (int i = 0; i < 40; ++i) omitted.push_back("n" + std::to_string(i));
    Json p = payload();
    p["omitted_sounds"] = omitted;
    const auto r = sanitize_profile_payload(p, sanitize_clock);
    ASSERT_TRUE(r.profile);
    ASSERT_EQ(r.profile->omitted_sounds.size(), 32u);
    EXPECT_EQ(r.profile->omitted_sounds[0], "b.mp3");
    // The null keeps its place as an empty name and is not skipped, so the later entries do not
    // move up.
    EXPECT_EQ(r.profile->omitted_sounds[1], "");
    EXPECT_EQ(r.profile->omitted_sounds[2], "7");
    EXPECT_EQ(r.profile->omitted_sounds[3], std::string(180, 'x'));
    // A value that is not a list counts as empty here and does not refuse the profile, unlike a
    // wrong type for actions or mappings.
    p["omitted_sounds"] = "a.mp3";
    EXPECT_TRUE(sanitize_profile_payload(p, sanitize_clock).profile->omitted_sounds.empty());
}

TEST(SanitizeProfile, DeepNestingIsRefusedBeforeParsingAndShallowOddValuesAreHarmless) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(parse_json_limited<Json>(deep));
    // Here the outer levels are ordinary and the depth sits inside settings, so the limit has to
    // hold for the whole text and not just its start.
    const std::string deep_profile =
        R"({"schema_version":1,"settings":{"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
    EXPECT_FALSE(parse_json_limited<Json>(deep_profile));
    // Nesting within the limit inside any member is ignored or refused, never followed.
    std::string nested = "1";
    // 200 levels are still accepted by the parser, so the sanitizer itself meets arrays where it
    // expects an action, a term and a number.
    for (int i = 0; i < 200; ++i) nested = "[" + nested + "]";
    auto value =
        parse_json_limited<Json>(R"({"schema_version":1,"actions":[)" + nested +
                                 R"(],"settings":{"tts_blocked_terms":)" + nested + R"(,"like_min":)" + nested + "}}");
    ASSERT_TRUE(value);
    const auto r = sanitize_profile_payload(*value, sanitize_clock);
    ASSERT_TRUE(r.profile);
    EXPECT_TRUE(r.profile->actions.empty());
    // An array is not a number, so like_min falls back to its default of 100.
    EXPECT_EQ(r.profile->settings["like_min"], 100);
}

TEST(ProfileBase64, EncodesWithPaddingAndDecodesOnlyStrictText) {
    // One, two and three input bytes cover the three possible endings: two padding signs, one, and
    // none.
    EXPECT_EQ(base64_encode("a"), "YQ==");
    EXPECT_EQ(base64_encode("ab"), "YWI=");
    EXPECT_EQ(base64_encode("abc"), "YWJj");
    EXPECT_EQ(base64_decode_strict("YQ=="), "a");
    // Besides wrong padding, spaces and newlines, this covers the URL alphabet with "-" and "_".
    // In "YR==" the R sets a bit that belongs to no output byte. "YQ==" already encodes "a", and
    // accepting both would let two texts stand for the same bytes.
    for (const char* bad : {"YQ=", "YQ", "YQ===", "Y===", "YR==", "YW I=", "YWI=\n", "YW-=", "YW_=", "=YWI"}) {
        EXPECT_FALSE(base64_decode_strict(bad)) << bad;
    }
}

}  // namespace
}  // namespace krv::net
