/*
 * Lets a test seed the state, call build() and then work the panel's widgets, reading the outcome
 * from the rows, the notice line, the popups or the state. The controller gets build() as its last
 * callback, so a change made through the panel can rebuild it in the same frame. panel(),
 * selector() and rows() therefore ask the controller afresh on each call, and a widget pointer
 * kept across a rebuild should not be used.
 */
#pragma once
// The mappings panel with its controller over a real state, the shipped gift catalogue and
// pickers that record what they were asked to open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/mappings_panel_controller.h"
#include "support/notice_line.h"
#include "support/recording_pickers.h"
#include "support/temp_folder.h"
#include "ui/event_log_block.h"

namespace {

namespace fs = std::filesystem;

class NoTimers final : public krv::UiTimers {
public:
    // Callbacks are dropped, so nothing scheduled through these timers runs behind a test's back.
    void call_later(int, std::function<void()>) override {}
};

class MappingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        notices.attach(&notice_line);
        frame.resize(520, 900);
        auto* layout = new QVBoxLayout(&frame);
        layout->addStretch(1);
    }
    void given_actions(krv::Json actions, krv::Json mappings = krv::Json::array()) {
        state.update([&](krv::StateStore::Collections& c) {
            c.actions = std::move(actions);
            c.mappings = std::move(mappings);
        });
    }
    static krv::Json action(const char* id, const char* name, bool enabled = true) {
        return krv::make_action_record(id, name, enabled, "ctrl+1", "Ses Yok", 80);
    }
    void build() { controller.build(&frame); }
    krv::ui::MappingsPanel& panel() { return *controller.panel(); }
    QPushButton* selector(krv::MappingForm form) { return panel().action_select_btn(form); }
    // The texts of the mapping rows, in order.
    QStringList rows() {
        QStringList out;
        for (auto* l : panel().findChildren<QLabel*>("mapping_row_lbl")) out << l->text();
        return out;
    }

    // Order matters: members are initialised from the top down and later ones are built from
    // earlier ones; the controller comes last and so is destroyed first.
    krv::testing::TempFolder dir{"mappings-ui"};
    krv::ManualClock clock;
    krv::StateStore state{dir / "launcher_config.json", clock};
    krv::GiftCatalogue catalogue{{fs::path(KRV_TEST_RESOURCES) / "gift_images"}};
    krv::GiftImageCache images{catalogue};
    krv::ui::GiftPixmaps pixmaps{images};
    NoTimers timers;
    krv::Notices notices{timers};
    krv::testing::RecordingNoticeLine notice_line;
    krv::testing::RecordingPickers pickers;
    krv::ui::QtEventLogs logs;
    std::vector<std::string> popups;
    QWidget frame;
    krv::MappingsPanelController controller{{
        state,
        catalogue,
        pixmaps,
        notices,
        pickers,
        logs,
        [this](const std::string& title, const std::string& text) { popups.push_back(title + ": " + text); },
        [this] { build(); },
    }};
};

}  // namespace
