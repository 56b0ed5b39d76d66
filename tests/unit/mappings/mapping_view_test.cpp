/*
 * Checks how mappings are presented: which gift a display text selects, what a mapping row says
 * and which image it carries, and how action choices that are no longer offered get replaced. The
 * catalogue takes its entries from file names in a temporary folder. A display text goes through
 * the key map to a gift key, and the key leads to the catalogue entry. Display texts are not
 * unique, so the map can be smaller than the catalogue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"
#include "triggers/mapping_view.h"

using krv::Json;
namespace fs = std::filesystem;

namespace {

// A catalogue folder of empty files: the catalogue reads names only.
class CatalogueDir {
public:
    // The object must outlive the catalogue built on its folder, so it is declared first. A copy
    // would share the path, and whichever object was destroyed first would delete the folder under
    // the other.
    explicit CatalogueDir(std::initializer_list<const char*> files) {
        dir = krv::testing::make_temp_folder("mapview");
        for (const char* f : files) std::ofstream(dir / f) << "x";
    }
    ~CatalogueDir() { fs::remove_all(dir); }
    fs::path dir;
};

Json gift_mapping(const std::string& key, const Json& name, const char* action) {
    Json m{{"id", "m"}, {"trigger_type", "Hediye"}, {"gift_key", key}};
    // A null name leaves the member out altogether, while an empty string stores it empty. Row
    // text must treat both the same way.
    if (!name.is_null()) m["gift_name"] = name;
    m["action_id"] = action;
    return m;
}

}  // namespace

TEST(MappingView, SharedDisplayTextSelectsTheLaterCatalogueEntry) {
    CatalogueDir files{"Hand_Heart-100-aaaa1111.png", "Hand_Heart-100-bbbb2222.png", "Rose-1-eba3a9bb.png"};
    krv::GiftCatalogue catalogue({files.dir});
    const auto& entries = catalogue.gift_entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(krv::initial_gift_choice(entries), "Rose (1)");
    // With no entries the choice is a placeholder, which later has to select no entry.
    EXPECT_EQ(krv::initial_gift_choice({}), "Hediye Yok");

    const auto map = krv::build_gift_key_map(entries);
    EXPECT_EQ(map.size(), 2u);
    // Both hearts show "Hand Heart (100)"; the one listed later in the catalogue wins.
    EXPECT_EQ(map.at("Hand Heart (100)"), entries[2].key);
    const krv::GiftEntry* picked = krv::selected_gift_entry(catalogue, map, "Hand Heart (100)");
    ASSERT_NE(picked, nullptr);
    // The image is compared because the two hearts cannot be told apart by their text.
    EXPECT_EQ(picked->img, entries[2].img);
    EXPECT_EQ(krv::selected_gift_entry(catalogue, map, "Hediye Yok"), nullptr);
}

TEST(MappingView, RowTextNamesGiftOrKindAndTheActionByItsId) {
    CatalogueDir files{"Rose-1-eba3a9bb.png", "Level-up_Sparks-99-c6c5b0ef.png"};
    krv::GiftCatalogue catalogue({files.dir});
    const Json actions = Json::array({
        krv::make_action_record("a1", "Gül", true, "", "Ses Yok", 80),
        krv::make_action_record("a2", "Çok uzun aksiyon adı", false, "", "Ses Yok", 80),
        krv::make_action_record("a3", "Kapı", false, "", "Ses Yok", 80),
        Json{{"id", "a4"}, {"enabled", true}},
    });
    // The catalogue's name wins over the stored gift_name, which is used only when the key is not
    // in the catalogue; if that is missing or empty too, the row says "Bilinmeyen". Long parts
    // keep 15 characters plus three dots: "Level-up Sparks (99)" becomes "Level-up Sparks...". An
    // action without a name and an unknown action id both read "Aksiyon".
    struct Case {
        Json mapping;
        const char* text;
        const char* image;
    } cases[] = {
        {gift_mapping("Rose|1|eba3a9bb|Rose-1-eba3a9bb.png", "eski ad", "a1"), "Rose (1) -> Gül",
         "Rose-1-eba3a9bb.png"},
        {gift_mapping("Level-up Sparks|99|c6c5b0ef|Level-up_Sparks-99-c6c5b0ef.png", "", "a3"),
         "Level-up Sparks... -> Kapı • DEVRE DIŞI", "Level-up_Sparks-99-c6c5b0ef.png"},
        {gift_mapping("Gone|5|x|Gone-5-x.png", "Gone (5)", "a2"), "Gone (5) -> Çok uzun aksiyo...", ""},
        {gift_mapping("Gone|5|x|Gone-5-x.png", Json(), "a1"), "Bilinmeyen -> Gül", ""},
        {gift_mapping("Gone|5|x|Gone-5-x.png", "", "a1"), "Bilinmeyen -> Gül", ""},
        {Json{{"id", "m"}, {"trigger_type", "Beğeni (>=100)"}, {"gift_key", ""}, {"action_id", "a4"}},
         "Beğeni (>=100) -> Aksiyon", ""},
        {Json{{"id", "m"}, {"trigger_type", "Takip"}, {"gift_key", ""}, {"action_id", "gone"}}, "Takip -> Aksiyon", ""},
    };
    for (const auto& c : cases) {
        const auto row = krv::mapping_row_text(c.mapping, actions, catalogue);
        EXPECT_EQ(row.text, c.text) << c.mapping.dump();
        EXPECT_EQ(row.image_file, c.image) << c.mapping.dump();
    }
}

TEST(MappingView, ActionChoicesFallBackToTheFirstOfferedName) {
    // "Gül" is on offer and stays; the other four become "Ok", the first name offered. The second
    // call works on that result, and since it offers just the placeholder, all five change.
    std::array<std::string, 5> choices = {"Gül", "Silindi", "", "Aksiyon Yok", "Ok"};
    krv::ensure_action_choices(choices, {"Ok", "Gül"});
    EXPECT_EQ(choices, (std::array<std::string, 5>{"Gül", "Ok", "Ok", "Ok", "Ok"}));
    krv::ensure_action_choices(choices, {"Aksiyon Yok"});
    EXPECT_EQ(choices,
              (std::array<std::string, 5>{"Aksiyon Yok", "Aksiyon Yok", "Aksiyon Yok", "Aksiyon Yok", "Aksiyon Yok"}));
}
