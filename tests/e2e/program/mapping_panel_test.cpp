// Mappings made in the window drive the live room: the streamer builds two actions in the
// actions panel, maps the Rose gift and follows to them in the mappings panel, connects, and
// a Rose combo and a follow press exactly the mapped keys in the focused window; a mapping made while connected takes
// effect with the next gift.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include "app/launcher_pickers.h"
#include "app/mappings_panel_controller.h"
#include "support/picker_finder.h"
#include "ui/actions_panel.h"

// clang-format off
#include "xvfb_room_fixture.h"  // last: Xlib's macros
// clang-format on

namespace {

using krv::MappingForm;
using krv::live::EventKind;
using krv::live::WireJson;
using F = krv::livesim::TimedFrame;

std::string rose(long long msg_id, const std::string& viewer, int count, bool streaking, int repeat_end) {
    WireJson user{{"user_id", "7" + viewer}, {"unique_id", viewer}, {"nickname", viewer}};
    WireJson gift{{"id", "eba3a9bb"}, {"name", "Rose"}, {"type", 1}, {"diamond_count", 1}, {"repeat_count", count}};
    return krv::livesim::event_message(EventKind::gift, WireJson{{"id", msg_id},
                                                                 {"user", user},
                                                                 {"gift", gift},
                                                                 {"repeat_count", count},
                                                                 {"streaking", streaking},
                                                                 {"repeat_end", repeat_end}});
}

std::string follow(long long msg_id, const std::string& viewer) {
    return krv::livesim::event_message(
        EventKind::follow,
        WireJson{{"id", msg_id}, {"user", {{"user_id", "9" + viewer}, {"unique_id", viewer}, {"nickname", viewer}}}});
}

std::vector<std::string> presses(std::initializer_list<std::pair<const char*, int>> runs) {
    std::vector<std::string> out;
    for (const auto& [key, times] : runs) {
        for (int i = 0; i < times; ++i) {
            out.insert(out.end(),
                       {"down:Control_L", std::string("down:") + key, std::string("up:") + key, "up:Control_L"});
        }
    }
    return out;
}

class MappingPanelRoomTest : public XvfbRoomTest {
protected:
    // Two actions and no mapping, written before start.
    void write_two_actions() {
        write_state(R"json({
  "actions": [
    {"id": "a1", "name": "Gül Yağmuru", "enabled": true, "keys": "ctrl+1", "sound": "Ses Yok"},
    {"id": "a2", "name": "Takipçi Selamı", "enabled": true, "keys": "ctrl+2", "sound": "Ses Yok"}
  ]
})json");
    }

    // The streamer's way: name, keys picked in the key picker, "AKSİYON EKLE".
    void add_action_in_form(const QString& name, const QString& keys) {
        auto* form = launcher->actions_ui().panel();
        ASSERT_NE(form, nullptr);
        form->new_action_name->setText(name);
        form->keys_toggle->setChecked(true);
        form->key_combo_btn->click();
        QWidget* picker = krv::testing::find_open_picker("key_picker");
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(picker).contains(keys); }));
        ASSERT_TRUE(krv::testing::click_picker_row(picker, keys));
        form->add_action_btn->click();
    }

    krv::MappingsPanelController& mappings() { return launcher->mappings_panel(); }
    void click_map(MappingForm form) { mappings().panel()->map_btn(form)->click(); }
    QString notice() const { return launcher->dashboard()->note_lbl->text(); }
    // In the picker window that is open: types the search text, waits for the choice's row
    // and clicks it.
    bool pick_in_window(const QString& search, const QString& choice) {
        QPointer<QWidget> window = dynamic_cast<krv::LauncherPickers&>(launcher->pickers()).open_window();
        if (!window) return false;
        if (!search.isEmpty()) window->findChild<QLineEdit*>("picker_search")->setText(search);
        QPushButton* row = nullptr;
        wait_for([&] {
            for (auto* b : window->findChildren<QPushButton*>("picker_choice")) {
                if (b->text() == choice) row = b;
            }
            return row != nullptr;
        });
        if (!row) return false;
        row->click();
        return wait_for([&] { return !window || !window->isVisible(); });
    }
    // Collects key events until `count` arrived or `seconds` passed, then a quiet while more.
    std::vector<std::string> keys_after(std::size_t count, int seconds) {
        std::vector<std::string> keys;
        wait_for(
            [&] {
                for (auto& k : receiver->take()) keys.push_back(std::move(k));
                return keys.size() >= count;
            },
            seconds);
        pump(3000);
        for (auto& k : receiver->take()) keys.push_back(std::move(k));
        return keys;
    }

    std::unique_ptr<krv::testing::KeyReceiver> receiver;
};

}  // namespace

TEST_F(MappingPanelRoomTest, GiftAndFollowMappedInThePanelPressTheirKeys) {
    // A combo of 5 Roses as running updates, then a follow.
    std::vector<F> frames{F{0.1, F::Action::send, krv::livesim::connect_message()}};
    for (int n = 1; n <= 5; ++n)
        frames.push_back(F{1.0 + 0.2 * n, F::Action::send, rose(100 + n, "ayse", n, n < 5, n == 5)});
    frames.push_back(F{4.0, F::Action::send, follow(200, "zeynep")});
    frames.push_back(F{120.0, F::Action::send, krv::livesim::end_message()});
    sim.add_scenario_room("panel", frames);
    write_state("{}");
    start();
    add_action_in_form("Gül Yağmuru", "ctrl+1");
    add_action_in_form("Takipçi Selamı", "ctrl+2");
    ASSERT_EQ(launcher->actions_ui().panel()->rows().size(), 2u);

    // The Rose, picked in the gift picker, to the first action.
    mappings().panel()->gift_select_btn->click();
    ASSERT_TRUE(pick_in_window("rose", "Rose (1)")) << diag.str();
    EXPECT_EQ(mappings().panel()->gift_select_btn->text(), "Rose (1)");
    EXPECT_FALSE(mappings().panel()->gift_select_img->pixmap().isNull());
    EXPECT_EQ(mappings().panel()->action_select_btn(MappingForm::gift)->text(), "Gül Yağmuru");
    click_map(MappingForm::gift);
    EXPECT_EQ(notice(), "Hediye eşleştirmesi eklendi.");
    // Follows, to the second action picked in the action picker.
    mappings().panel()->action_select_btn(MappingForm::follow)->click();
    ASSERT_TRUE(pick_in_window("", "Takipçi Selamı"));
    EXPECT_EQ(mappings().panel()->action_select_btn(MappingForm::follow)->text(), "Takipçi Selamı");
    click_map(MappingForm::follow);
    EXPECT_EQ(notice(), "Takip eşleştirmesi eklendi.");

    const auto saved = krv::Json::parse(std::ifstream(dir / "Korvane" / "launcher_config.json"));
    ASSERT_EQ(saved["mappings"].size(), 2u);
    EXPECT_EQ(saved["mappings"][0]["gift_key"], "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png");
    EXPECT_EQ(saved["mappings"][1]["trigger_type"], "Takip");

    receiver = std::make_unique<krv::testing::KeyReceiver>(x.display);
    connect_to("panel");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    EXPECT_EQ(keys_after(24, 30), presses({{"1", 5}, {"2", 1}})) << log_text(krv::EventLog::gift).toStdString();
    EXPECT_EQ(log_text(krv::EventLog::follow).trimmed().toStdString(), "zeynep: Takip x1");
    EXPECT_NE(log_text(krv::EventLog::gift).indexOf("Tetiklendi: Gül Yağmuru -> Rose x5"), -1);
}

TEST_F(MappingPanelRoomTest, AMappingMadeWhileConnectedFiresOnTheNextGift) {
    sim.add_scenario_room("sonra", {F{0.1, F::Action::send, krv::livesim::connect_message()},
                                    F{1.0, F::Action::send, rose(300, "mehmet", 1, false, 1)},
                                    F{7.0, F::Action::send, rose(301, "mehmet", 1, false, 1)},
                                    F{120.0, F::Action::send, krv::livesim::end_message()}});
    write_two_actions();
    start();
    receiver = std::make_unique<krv::testing::KeyReceiver>(x.display);
    connect_to("sonra");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    // The first Rose is counted with nothing mapped to it.
    ASSERT_TRUE(wait_for([&] { return log_text(krv::EventLog::gift).contains("mehmet: Rose x1"); }, 10));
    EXPECT_TRUE(receiver->take().empty());

    mappings().set_gift_select_var("Rose (1)");
    click_map(MappingForm::gift);
    ASSERT_EQ(notice(), "Hediye eşleştirmesi eklendi.");
    EXPECT_EQ(status(), "DURUM: BAĞLANDI");  // the connection is untouched
    EXPECT_EQ(keys_after(4, 15), presses({{"1", 1}}));
    EXPECT_EQ(log_text(krv::EventLog::gift).trimmed().toStdString(),
              "mehmet: Rose x1\nTetiklendi: Gül Yağmuru -> Rose x1 | Toplam:2 | Aksiyon:1 (+1)");
}
