// The mappings panel as the streamer meets it: the cards' starting state, the pickers behind
// the selectors, mapping rows that follow the actions, and removal.
#include <QImage>
#include <QScrollArea>

#include "mappings_fixture.h"
#include "support/qt_wait.h"

using krv::MappingForm;

namespace {

// Both sides of a comparison go through RGBA8888, because QImage counts images of different
// formats as unequal.
QImage image_of(const QLabel* label) {
    return label->pixmap().toImage().convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

// Covers two refusals with different notices: no action at all, and a single action that is
// switched off. In both cases the selectors show the same placeholder, so only the notice tells
// them apart.
TEST_F(MappingsPanelTest, WithoutEnabledActionsTheSelectorsAreDisabledAndTheFormsRefuse) {
    build();
    EXPECT_EQ(panel().title_lbl->text(), "OLAY -> AKSİYON");
    EXPECT_EQ(panel().gift_select_btn->text(), "2026 (1)");  // first in catalogue order
    EXPECT_TRUE(panel().gift_select_btn->isEnabled());
    EXPECT_EQ(panel().gift_select_img->pixmap().size(), QSize(28, 28));
    EXPECT_EQ(panel().like_min_entry->text(), "100");
    for (MappingForm form : krv::MAPPING_FORMS) {
        EXPECT_EQ(selector(form)->text(), "Aksiyon Yok");
        EXPECT_FALSE(selector(form)->isEnabled());
        EXPECT_EQ(panel().map_btn(form)->text(), "EŞLEŞTİR");
    }
    EXPECT_NE(panel().findChild<QLabel*>("no_mappings_lbl"), nullptr);
    EXPECT_EQ(state.setting("gift_scope"), "Herkes");
    // click() does nothing on a disabled button, so the notice also proves that the map button
    // stays enabled beside its disabled selector.
    panel().map_btn(MappingForm::gift)->click();
    EXPECT_EQ(notice_line.text, "Önce aksiyon ekleyin.");

    // One action, switched off.
    given_actions(krv::Json::array({action("a1", "Gül", false)}));
    build();
    for (MappingForm form : krv::MAPPING_FORMS) {
        EXPECT_EQ(selector(form)->text(), "Aksiyon Yok");
        EXPECT_FALSE(selector(form)->isEnabled());
    }
    panel().map_btn(MappingForm::follow)->click();
    EXPECT_EQ(notice_line.text, "Aksiyon seçimi hatalı.");
    panel().map_btn(MappingForm::gift)->click();
    EXPECT_EQ(notice_line.text, "Aksiyon seçimi hatalı.");
    EXPECT_TRUE(state.read([](const auto& c) { return c.mappings.empty(); }));
}

TEST_F(MappingsPanelTest, AnActionAddedElsewhereIsOfferedAfterTheRebuild) {
    build();
    // The actions panel appends an action and rebuilds this panel.
    state.update([&](auto& c) { c.actions.push_back(action("a1", "Gül")); });
    build();
    for (MappingForm form : krv::MAPPING_FORMS) {
        EXPECT_EQ(selector(form)->text(), "Gül");
        EXPECT_TRUE(selector(form)->isEnabled());
    }
    state.update([&](auto& c) { c.actions.push_back(action("a2", "Kalp")); });
    build();
    selector(MappingForm::follow)->click();
    ASSERT_EQ(pickers.opened, std::vector<std::string>{"action"});
    // The choice goes only to the form whose selector opened the picker: follow turns to Kalp,
    // while share keeps the first action, Gül.
    pickers.pick("Kalp");
    EXPECT_EQ(selector(MappingForm::follow)->text(), "Kalp");
    EXPECT_EQ(controller.action_select_var(MappingForm::follow), "Kalp");
    EXPECT_EQ(selector(MappingForm::share)->text(), "Gül");
    // The click rebuilds the panel through the fixture's callback, so the new row is there without
    // a call to build() in the test.
    panel().map_btn(MappingForm::follow)->click();
    EXPECT_EQ(notice_line.text, "Takip eşleştirmesi eklendi.");
    EXPECT_EQ(rows(), QStringList{"Takip -> Kalp"});
}

TEST_F(MappingsPanelTest, PickingAGiftShowsItsImageAndMapsIt) {
    given_actions(krv::Json::array({action("a1", "Aslan")}));
    build();
    panel().gift_select_btn->click();
    ASSERT_EQ(pickers.opened, std::vector<std::string>{"gift"});
    pickers.pick("Lion (29999)");
    EXPECT_EQ(panel().gift_select_btn->text(), "Lion (29999)");
    const QPixmap* lion_pixmap = pixmaps.pixmap("Lion-29999-4fb89af2.png", 28, 28);
    ASSERT_NE(lion_pixmap, nullptr);
    const QImage lion = lion_pixmap->toImage().convertToFormat(QImage::Format_RGBA8888);
    // Two null images compare equal, so without this check the comparisons below could pass with
    // no image at all.
    ASSERT_FALSE(lion.isNull());
    EXPECT_EQ(image_of(panel().gift_select_img), lion);

    panel().map_btn(MappingForm::gift)->click();
    EXPECT_EQ(notice_line.text, "Hediye eşleştirmesi eklendi.");
    EXPECT_EQ(rows(), QStringList{"Lion (29999) -> Aslan"});
    auto* row_img = panel().findChild<QLabel*>("mapping_row_img");
    ASSERT_NE(row_img, nullptr);
    EXPECT_EQ(image_of(row_img), lion);
    // The rebuild puts the selector back to the first gift.
    EXPECT_EQ(panel().gift_select_btn->text(), "2026 (1)");
    // Read from the file and not from the state in memory: the mapping must be on disk once the
    // click has returned.
    const auto saved = krv::Json::parse(std::ifstream(dir / "launcher_config.json"));
    EXPECT_EQ(saved["mappings"][0]["gift_key"], "Lion|29999|4fb89af2|Lion-29999-4fb89af2.png");
    EXPECT_EQ(saved["mappings"][0]["gift_name"], "Lion (29999)");
}

// A mapping stores its action's id and no action name, so each build looks the name up. The id
// stays the same through the rename and the switch-off, which is why the row survives both.
TEST_F(MappingsPanelTest, RowsFollowTheActionByIdAndRemoveTheirMapping) {
    given_actions(
        krv::Json::array({action("a1", "Gül"), action("a2", "Takipçi")}),
        krv::Json::array({
            {{"id", "m1"},
             {"trigger_type", "Hediye"},
             {"gift_key", "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png"},
             {"gift_name", "Rose (1)"},
             {"action_id", "a1"}},
            {{"id", "m2"}, {"trigger_type", "Takip"}, {"gift_key", ""}, {"gift_name", ""}, {"action_id", "a2"}},
        }));
    build();
    EXPECT_EQ(rows(), (QStringList{"Rose (1) -> Gül", "Takip -> Takipçi"}));

    // The action is renamed (same id): the row shows the new name.
    state.update([](auto& c) { c.actions[0]["name"] = "Kırmızı Gül"; });
    build();
    EXPECT_EQ(rows(), (QStringList{"Rose (1) -> Kırmızı Gül", "Takip -> Takipçi"}));

    // Switched off: the row says so (cut to 18), the selectors no longer offer it.
    state.update([](auto& c) { c.actions[0]["enabled"] = false; });
    build();
    // The name part is cut to 15 characters plus three dots: "Kırmızı Gül" is 11, " • " makes 14,
    // and "D" is the fifteenth.
    EXPECT_EQ(rows(), (QStringList{"Rose (1) -> Kırmızı Gül • D...", "Takip -> Takipçi"}));
    for (MappingForm form : krv::MAPPING_FORMS) EXPECT_EQ(selector(form)->text(), "Takipçi");
    EXPECT_TRUE(selector(MappingForm::gift)->isEnabled());

    // KALDIR removes at once; the actions stay.
    auto removes = panel().findChildren<QPushButton*>("mapping_remove_btn");
    ASSERT_EQ(removes.size(), 2);
    EXPECT_EQ(removes[0]->text(), "KALDIR");
    removes[0]->click();
    EXPECT_EQ(rows(), QStringList{"Takip -> Takipçi"});
    EXPECT_EQ(state.read([](const auto& c) { return c.actions.size(); }), 2u);
    // Looked up again, because the first removal redrew the rows and the pointers in `removes` may
    // be gone.
    panel().findChildren<QPushButton*>("mapping_remove_btn")[0]->click();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_NE(panel().findChild<QLabel*>("no_mappings_lbl"), nullptr);
}

// The minimum is checked when the like form is mapped: 99 is one below the limit and gives a
// popup, while 250 with spaces around it is accepted, saved as a number and shown trimmed.
TEST_F(MappingsPanelTest, LikeMinimumIsReadFromTheEntryAndAnUnsavedEditIsLostOnRebuild) {
    given_actions(krv::Json::array({action("a1", "Beğeni")}));
    build();
    panel().like_min_entry->setText("99");
    panel().map_btn(MappingForm::like)->click();
    EXPECT_EQ(popups, std::vector<std::string>{"Uyarı: Minimum beğeni 100 olmalı."});
    panel().like_min_entry->setText(" 250 ");
    panel().map_btn(MappingForm::like)->click();
    EXPECT_EQ(state.setting("like_min"), 250);
    EXPECT_EQ(panel().like_min_entry->text(), "250");
    EXPECT_EQ(rows(), QStringList{"Beğeni (>=100) -> Beğeni"});
    panel().like_min_entry->setText("400");  // typed, never mapped
    build();
    // The entry is filled from the saved like_min, which the typed 400 never reached.
    EXPECT_EQ(panel().like_min_entry->text(), "250");
}

// A second controller with its own empty catalogue shares the fixture's state, notices and
// pickers, so what it reports can be read from the same members.
TEST_F(MappingsPanelTest, EmptyCatalogueOffersNoGift) {
    krv::GiftCatalogue none;
    krv::GiftImageCache no_images{none};
    krv::ui::GiftPixmaps no_pixmaps{no_images};
    krv::MappingsPanelController empty{
        {state, none, no_pixmaps, notices, pickers, logs, [](const std::string&, const std::string&) {}, [] {}}};
    // With an enabled action in place, the refusal at the end can only come from the missing gift.
    given_actions(krv::Json::array({action("a1", "Gül")}));
    empty.build(&frame);
    EXPECT_EQ(empty.panel()->gift_select_btn->text(), "Hediye Yok");
    EXPECT_FALSE(empty.panel()->gift_select_btn->isEnabled());
    EXPECT_TRUE(empty.panel()->gift_select_img->pixmap().isNull());
    // Called directly, because a click on the disabled selector would never get here.
    empty.open_gift_dropdown();
    EXPECT_TRUE(pickers.opened.empty());
    empty.panel()->map_btn(MappingForm::gift)->click();
    EXPECT_EQ(notice_line.text, "Hediye listesi bulunamadı.");
}
