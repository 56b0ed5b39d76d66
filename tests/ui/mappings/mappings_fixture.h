#pragma once
// The mappings panel with its controller over a real state, the shipped gift catalogue and
// pickers that record what they were asked to open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/mappings_panel_controller.h"
#include "ui/event_log_block.h"

namespace {

namespace fs = std::filesystem;

class RecordingPickers final : public krv::PickerWindows {
public:
    void open_gift_picker_window(OnPick on_pick) override {
        opened.push_back("gift");
        pick = std::move(on_pick);
    }
    void open_action_picker_window(OnPick on_pick) override {
        opened.push_back("action");
        pick = std::move(on_pick);
    }
    void open_key_picker_window(OnPick, bool) override { opened.push_back("key"); }
    void open_sound_picker_window_for(OnPick) override { opened.push_back("sound"); }

    std::vector<std::string> opened;
    OnPick pick;
};

class NoTimers final : public krv::UiTimers {
public:
    void call_later(int, std::function<void()>) override {}
};

class NoticeLine final : public krv::NoticeView {
public:
    void show_notice(const std::string& text, const std::string&) override { last = text; }
    std::string last;
};

class MappingsPanelTest : public ::testing::Test {
protected:
    static fs::path make_dir() {
        std::string pattern = (fs::temp_directory_path() / "krv-mappings-ui-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    void SetUp() override {
        notices.attach(&notice_line);
        frame.resize(520, 900);
        auto* layout = new QVBoxLayout(&frame);
        layout->addStretch(1);
    }
    void TearDown() override { fs::remove_all(dir); }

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

    fs::path dir = make_dir();
    krv::ManualClock clock;
    krv::StateStore state{dir / "launcher_config.json", clock};
    krv::GiftCatalogue catalogue{{fs::path(KRV_TEST_RESOURCES) / "gift_images"}};
    krv::GiftImageCache images{catalogue};
    krv::ui::GiftPixmaps pixmaps{images};
    NoTimers timers;
    krv::Notices notices{timers};
    NoticeLine notice_line;
    RecordingPickers pickers;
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
