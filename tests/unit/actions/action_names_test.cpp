/*
 * Checks, from tables and fixed records, when an action name is refused and how an action's row is
 * worded. A name goes through action_name_refusal() with the stored actions and the id to leave
 * out, and an empty answer means that it is accepted. The row test builds records directly and
 * compares their titles and subtitles.
 */
#include "state/action_names.h"

#include <gtest/gtest.h>

#include "state/action_rows.h"

namespace krv {
namespace {

std::string repeat(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

Json named(const std::string& id, const std::string& name) {
    return make_action_record(id, name, true, "", NO_SOUND, 80);
}

TEST(ActionNames, RulesOfTheFormAndTheEditWindow) {
    const Json actions = Json::array({named("1", "ISTANBUL"), named("2", "  Gül Yağmuru "), named("3", "ılık")});
    struct Case {
        std::string name;
        std::string skip_id;
        std::string refusal;
    };
    const Case cases[] = {
        {"", "", ACTION_NAME_REQUIRED},
        {repeat("a", 80), "", ""},
        {repeat("a", 81), "", ACTION_NAME_TOO_LONG},
        {repeat("ş", 80), "", ""},  // characters, not bytes
        {repeat("ş", 81), "", ACTION_NAME_TOO_LONG},
        {"istanbul", "", ACTION_NAME_TAKEN},  // full case folding: I -> i
        {"Istanbul", "", ACTION_NAME_TAKEN},
        {"gül yağmuru", "", ACTION_NAME_TAKEN},  // the stored name's blanks do not count
        {"ilik", "", ""},                        // dotless ı stays distinct from i
        {"ILIK", "", ""},
        {"istanbul", "1", ""},  // editing under its own name (a case variant of it)
        {"istanbul", "2", ACTION_NAME_TAKEN},
        {"Yeni", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(action_name_refusal(c.name, actions, c.skip_id), c.refusal) << c.name << " / " << c.skip_id;
    }
    EXPECT_EQ(fold_action_name("  ISTANBUL "), "istanbul");
    EXPECT_NE(fold_action_name("ılık"), fold_action_name("ilik"));
}

TEST(ActionRows, TitlesAndSubtitles) {
    Json off = make_action_record("1", "Kapalı Aksiyon", false, "", NO_SOUND, 80);
    Json long_keys = make_action_record("2", "Uzun", true, " ctrl+shift+alt+f12+f11+f10+f9 ", "Ses Yok", 80);
    Json long_sound = make_action_record("3", "Ses", true, "", "cok-uzun-bir-ses-dosyasi-adi.mp3", 80);
    Json both = make_action_record("4", repeat("Ç", 30), true, "ctrl+1", "kalp.mp3", 80);
    Json nameless = Json::object({{"id", "5"}, {"sound", "  "}});
    EXPECT_EQ(action_row_title(off), "Kapalı Aksiyon • DEVRE DIŞI");
    // A title of 30 letters is cut to 19 plus three dots. Ç takes two bytes in UTF-8, so the cut
    // has to count characters; 19 bytes would split a letter.
    EXPECT_EQ(action_row_title(both), repeat("Ç", 19) + "...");
    EXPECT_EQ(action_row_title(nameless), "Aksiyon");
    EXPECT_EQ(action_row_subtitle(off), "-");
    EXPECT_EQ(action_row_subtitle(long_keys), "Tuş: ctrl+shift+alt+f12+f11+f10+f9");
    // The sound name is cut to 17 characters plus dots, while the 29 characters of keys above stay
    // whole.
    EXPECT_EQ(action_row_subtitle(long_sound), "Ses: cok-uzun-bir-ses-...");
    EXPECT_EQ(action_row_subtitle(both), "Tuş: ctrl+1 | Ses: kalp.mp3");
    EXPECT_EQ(action_row_subtitle(nameless), "-");
}

}  // namespace
}  // namespace krv
