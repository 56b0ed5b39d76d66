/*
 * Pins down what the start-up step does to the stored blocked-terms list and which setting names a
 * profile carries. One test puts each stored value into a fresh copy of the defaults, runs
 * apply_start_settings on it and compares the result; the other compares the list of names with
 * one written out by hand. The settings are built in memory, so no state file is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/setting_keys.h"

using krv::Json;

TEST(SettingKeysTest, StartUpRestoresTheBlockedTermsOnlyWhenThereIsNoListOfTheUsers) {
    const Json defaults = krv::default_settings()["tts_blocked_terms"];
    // An empty array, a bare string and null all count as no list, so the defaults come back. A
    // list with one term stays as it is: the defaults are not merged into it.
    const struct {
        Json stored;
        Json after_start;
    } cases[] = {
        {Json::array(), defaults},
        {"küfür", defaults},
        {Json(), defaults},
        {Json::array({"tek"}), Json::array({"tek"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        Json settings = krv::default_settings();
        settings["tts_blocked_terms"] = c.stored;
        krv::apply_start_settings(settings);
        EXPECT_EQ(settings["tts_blocked_terms"], c.after_start);
    }
    // A missing member is tried apart from a null one, since here the step has to add the key
    // again.
    Json without = krv::default_settings();
    without.erase("tts_blocked_terms");
    krv::apply_start_settings(without);
    EXPECT_EQ(without["tts_blocked_terms"], defaults);
}

TEST(SettingKeysTest, AProfileCarriesTheSeventeenSharedSettingsInOrder) {
    const std::vector<std::string> expected = {"tiktok_username",
                                               "gift_scope",
                                               "like_scope",
                                               "like_min",
                                               "tts_scope",
                                               "tts_volume",
                                               "tts_rate",
                                               "tts_voice_id",
                                               "tts_spam_filter",
                                               "tts_engine",
                                               "tts_edge_voice",
                                               "tts_rate_percent",
                                               "tts_pitch_hz",
                                               "tts_read_username",
                                               "tts_native_tr_migrated",
                                               "tts_profanity_filter_enabled",
                                               "tts_blocked_terms"};
    EXPECT_EQ(std::vector<std::string>(krv::PROFILE_SETTING_NAMES.begin(), krv::PROFILE_SETTING_NAMES.end()), expected);
    EXPECT_FALSE(krv::default_settings().contains("gift_from_chat_only")) << "absent until a file sets it";
}
