/*
 * Runs MappingCommands against a real StateStore that saves into a temporary folder, and records
 * what the commands do to the outside: notices, popups and requests to rebuild the list. Each
 * scenario begins with given(), which installs the records, saves them and resets the recorders.
 * After the commands have run, the tests compare the recorders, the mappings in memory and the
 * saved file, because a change has to reach all of them and a refused mapping must not alter the
 * list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "state/mapping_commands.h"
#include "support/temp_folder.h"

using krv::Json;
namespace fs = std::filesystem;

namespace {

// Only the id, the name and the enabled flag vary, since no test here looks at the other fields.
Json action(const char* id, const char* name, bool enabled = true) {
    return krv::make_action_record(id, name, enabled, "ctrl+1", "Ses Yok", 80);
}

class MappingCommandsTest : public ::testing::Test {
protected:
    // Replaces the actions and mappings but leaves the settings alone, so a value such as like_min
    // survives from one call to the next within a test.
    void given(Json actions, Json mappings = Json::array()) {
        state.update([&](krv::StateStore::Collections& c) {
            c.actions = std::move(actions);
            c.mappings = std::move(mappings);
        });
        state.save_state();
        // Read back after the save, so it is the exact text that a refused command has to leave on
        // disk.
        saved_before = file();
        notices.clear();
        popups.clear();
        rebuilds = 0;
    }
    // Opens the file anew on each call, so the result shows what was saved and not what memory
    // holds. A file that cannot be opened gives an empty string.
    std::string file() const {
        std::ifstream in(dir / "launcher_config.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Returns a copy, so a list obtained before a command is not altered by it.
    Json mappings() const {
        return state.read([](const krv::StateStore::Collections& c) { return c.mappings; });
    }
    // The list as "type/gift->action" in order.
    std::string shape() const {
        // The id is left out, which keeps the expected strings independent of the clock.
        std::string s;
        for (const auto& m : mappings()) {
            s += m["trigger_type"].get<std::string>() + "/" + m["gift_key"].get<std::string>() + "->" +
                 m["action_id"].get<std::string>() + ";";
        }
        return s;
    }

    // The order of these members matters. They are constructed from top to bottom, so the folder
    // and the clock must exist before the store that uses them, and the store before the commands.
    // Destruction runs the other way, so the folder outlives the store.
    krv::testing::TempFolder dir{"mapcmd"};
    krv::ManualClock clock;
    krv::StateStore state{dir / "launcher_config.json", clock};
    std::vector<std::string> notices;
    std::vector<std::string> popups;
    int rebuilds = 0;
    std::string saved_before;
    // Maps the text shown in the form to the stored gift key. A mapping keeps both, the text as
    // gift_name and the key as gift_key.
    const std::map<std::string, std::string> gifts{{"Rose (1)", "Rose|1|a|Rose-1-a.png"},
                                                   {"Lion (29999)", "Lion|29999|b|Lion-29999-b.png"}};
    // Title and text are joined into one string, so a single comparison covers both parts of a
    // popup.
    krv::MappingCommands commands{
        {state, [this](const std::string& t) { notices.push_back(t); },
         [this](const std::string& title, const std::string& text) { popups.push_back(title + ": " + text); },
         [this] { ++rebuilds; }}};
};

}  // namespace

TEST_F(MappingCommandsTest, GiftFormRefusesWithTheRightNoticeAndChangesNothing) {
    // The notice for having no actions is meant for an empty list: when records exist but all are
    // disabled, the answer is the bad action notice. Names must match exactly, including case. An
    // enabled action whose name matches but which has no id gets a notice of its own.
    struct Case {
        const char* what;
        Json actions;
        bool catalogue;
        const char* gift;
        const char* action_name;
        const char* notice;
    } cases[] = {
        {"empty catalogue", Json::array({action("a1", "Gül")}), false, "Hediye Yok", "Gül", krv::MAPPING_NO_GIFTS},
        {"no action at all", Json::array(), true, "Rose (1)", "Aksiyon Yok", krv::MAPPING_NO_ACTIONS},
        {"gift not in the catalogue", Json::array({action("a1", "Gül")}), true, "Tulip (5)", "Gül",
         krv::MAPPING_BAD_GIFT},
        {"every action disabled", Json::array({action("a1", "Gül", false)}), true, "Rose (1)", "Aksiyon Yok",
         krv::MAPPING_BAD_ACTION},
        {"the name of a disabled action", Json::array({action("a1", "Gül", false), action("a2", "Ok")}), true,
         "Rose (1)", "Gül", krv::MAPPING_BAD_ACTION},
        {"a name that differs in case", Json::array({action("a1", "Gül")}), true, "Rose (1)", "gül",
         krv::MAPPING_BAD_ACTION},
        {"an action record without an id", Json::array({Json{{"name", "Gül"}, {"enabled", true}}}), true, "Rose (1)",
         "Gül", krv::MAPPING_ACTION_WITHOUT_ID},
    };
    for (const auto& c : cases) {
        given(c.actions);
        commands.add_mapping_gift(c.catalogue ? gifts : std::map<std::string, std::string>{}, c.gift, c.action_name);
        EXPECT_EQ(notices, std::vector<std::string>{c.notice}) << c.what;
        EXPECT_TRUE(popups.empty()) << c.what;
        EXPECT_EQ(rebuilds, 0) << c.what;
        EXPECT_TRUE(mappings().empty()) << c.what;
        EXPECT_EQ(file(), saved_before) << c.what;
    }
}

TEST_F(MappingCommandsTest, GiftMappingsAreAddedMovedRefusedOnConflictAndSaved) {
    given(Json::array({action("a1", "Gül"), action("a2", "Aslan"), action("a3", "Boş")}));
    // Clears the messages so that each check sees just the latest step. The rebuild counter is not
    // cleared and keeps adding up through the test.
    auto step = [&](const char* gift, const char* name) {
        notices.clear();
        popups.clear();
        commands.add_mapping_gift(gifts, gift, name);
    };

    step("Rose (1)", "Gül");
    EXPECT_EQ(notices, std::vector<std::string>{krv::MAPPING_GIFT_ADDED});
    EXPECT_EQ(shape(), "Hediye/Rose|1|a|Rose-1-a.png->a1;");
    EXPECT_EQ(mappings()[0]["gift_name"], "Rose (1)");
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(krv::Json::parse(file())["mappings"], mappings());  // saved at once

    // Repeating the same pair is reported but must not store a second record.
    step("Rose (1)", "Gül");
    EXPECT_EQ(notices, std::vector<std::string>{krv::MAPPING_GIFT_EXISTS});
    EXPECT_EQ(mappings().size(), 1u);

    step("Lion (29999)", "Gül");  // the action's mapping moves to the lion
    EXPECT_EQ(notices, std::vector<std::string>{krv::MAPPING_GIFT_UPDATED});
    EXPECT_EQ(shape(), "Hediye/Lion|29999|b|Lion-29999-b.png->a1;");
    EXPECT_EQ(mappings()[0]["gift_name"], "Lion (29999)");

    step("Rose (1)", "Aslan");
    // Before this step the list is lion to a1 and rose to a2. Since a3 has no gift yet, the lion's
    // record changes its action in place and keeps the first position, which leaves a1 without a
    // gift.
    step("Lion (29999)", "Boş");  // the lion is rebound to the unbound action
    EXPECT_EQ(notices, std::vector<std::string>{krv::MAPPING_GIFT_UPDATED});
    EXPECT_EQ(shape(), "Hediye/Lion|29999|b|Lion-29999-b.png->a3;Hediye/Rose|1|a|Rose-1-a.png->a2;");

    // Both are captured just before the refused step, because the earlier steps have already
    // changed the file and the counter.
    const std::string before = file();
    const int rebuilt = rebuilds;
    step("Rose (1)", "Boş");  // rose is a2's, Boş has the lion
    EXPECT_EQ(popups,
              std::vector<std::string>{std::string(krv::MAPPING_CONFLICT_TITLE) + ": " + krv::MAPPING_CONFLICT_TEXT});
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(rebuilds, rebuilt);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(shape(), "Hediye/Lion|29999|b|Lion-29999-b.png->a3;Hediye/Rose|1|a|Rose-1-a.png->a2;");
}

TEST_F(MappingCommandsTest, LikeMinimumIsCheckedThenStoredWhateverTheActionGives) {
    // The typed minimum is handled before the action is looked up, so "150" is stored even though
    // the disabled action is then refused. Spaces around the number and a plus sign are accepted,
    // so " +250 " gives 250, while inner spaces, as in "1 5 0", are not. Twenty nines do not fit
    // and count as not a number, whereas -150 is a number and is too low. The label keeps its 100
    // even when 250 is stored.
    struct Case {
        const char* typed;
        bool action_enabled;
        const char* popup;   // empty: none
        Json stored;         // like_min afterwards
        const char* notice;  // empty: none
    } cases[] = {
        {"abc", true, krv::LIKE_MIN_NOT_NUMBER, 100, ""},
        {"", true, krv::LIKE_MIN_NOT_NUMBER, 100, ""},
        {"1 5 0", true, krv::LIKE_MIN_NOT_NUMBER, 100, ""},
        {"99999999999999999999", true, krv::LIKE_MIN_NOT_NUMBER, 100, ""},
        {"0", true, krv::LIKE_MIN_TOO_LOW, 100, ""},
        {"99", true, krv::LIKE_MIN_TOO_LOW, 100, ""},
        {"-150", true, krv::LIKE_MIN_TOO_LOW, 100, ""},
        {"100", true, "", 100, "Beğeni (>=100) eşleştirmesi eklendi."},
        {" +250 ", true, "", 250, "Beğeni (>=100) eşleştirmesi eklendi."},
        {"150", false, "", 150, krv::MAPPING_BAD_ACTION},
    };
    for (const auto& c : cases) {
        given(Json::array({action("a1", "Beğeni", c.action_enabled), action("a2", "Yedek", false)}));
        // Needed in each round, because given() does not reset settings and an accepted value
        // would carry over into the next case.
        state.set_setting("like_min", 100);
        commands.add_mapping_simple("Beğeni (>=100)", "Beğeni", c.typed);
        EXPECT_EQ(popups,
                  *c.popup ? std::vector<std::string>{std::string("Uyarı: ") + c.popup} : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(notices, *c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{}) << c.typed;
        EXPECT_EQ(state.setting("like_min"), c.stored) << c.typed;
        // The file is checked besides the memory, since an accepted minimum must be saved even
        // when no mapping is added.
        EXPECT_EQ(krv::Json::parse(file())["settings"]["like_min"], *c.popup ? Json(100) : c.stored) << c.typed;
        // The expected count follows from the notice: a text containing "eklendi" means that one
        // mapping was added, and any other outcome means none.
        EXPECT_EQ(mappings().size(), std::string(c.notice).find("eklendi") != std::string::npos ? 1u : 0u) << c.typed;
    }
}

TEST_F(MappingCommandsTest, SimpleTriggersAddBesideEachOtherAndSayWhenAlreadyMapped) {
    // Unlike a gift, a simple trigger may have several actions, so the second call adds a record
    // beside the first. Only the same trigger with the same action counts as a repeat.
    given(Json::array({action("a1", "X"), action("a2", "Y")}));
    commands.add_mapping_simple("Takip", "X");
    commands.add_mapping_simple("Takip", "Y");
    commands.add_mapping_simple("Takip", "X");
    commands.add_mapping_simple("Paylaş", "X");
    EXPECT_EQ(notices,
              (std::vector<std::string>{"Takip eşleştirmesi eklendi.", "Takip eşleştirmesi eklendi.",
                                        "Takip için bu aksiyon zaten eşleştirilmiş.", "Paylaş eşleştirmesi eklendi."}));
    EXPECT_EQ(shape(), "Takip/->a1;Takip/->a2;Paylaş/->a1;");
    // Four calls give four rebuilds although one of them added nothing, so the view is rebuilt on
    // a repeat as well.
    EXPECT_EQ(rebuilds, 4);

    given(Json::array());
    commands.add_mapping_simple("Abone", "Aksiyon Yok");
    commands.add_mapping_simple("Beğeni (>=100)", "Aksiyon Yok", "abc");  // checked before the minimum
    EXPECT_EQ(notices, (std::vector<std::string>{krv::MAPPING_NO_ACTIONS, krv::MAPPING_NO_ACTIONS}));
    EXPECT_TRUE(popups.empty());
}

TEST_F(MappingCommandsTest, DeletingRemovesThatMappingOnlyAndKeepsTheActions) {
    given(Json::array({action("a1", "X"), action("a2", "Y")}));
    commands.add_mapping_simple("Takip", "X");
    commands.add_mapping_simple("Abone", "Y");
    notices.clear();
    // The command receives the mapping record itself, not a position in the list.
    const Json first = mappings()[0];
    commands.delete_mapping(first);
    EXPECT_EQ(shape(), "Abone/->a2;");
    EXPECT_EQ(krv::Json::parse(file())["mappings"].size(), 1u);
    EXPECT_EQ(krv::Json::parse(file())["actions"].size(), 2u);
    EXPECT_TRUE(notices.empty());
    // Two additions and one deletion, counted since given().
    EXPECT_EQ(rebuilds, 3);
}
