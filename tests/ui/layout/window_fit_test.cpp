// The other windows and screens show each text whole: the action editor, the four pickers and
// the profile-sharing window at their opening and their smallest size, the sign-in and offline
// screens at every common main-window size.
#include <QApplication>
#include <QGuiApplication>

#include "app/actions_panel_controller.h"
#include "app/profile_transfer_controller.h"
#include "app/screen_navigator.h"
#include "ui/action_row.h"
#include "ui/actions_panel.h"
#include "ui/layout/screen_rig.h"
#include "ui/layout/text_fit.h"

namespace {

class WindowFitTest : public ScreenTest {
protected:
    // One action with both sections of the editor open, a sound in the user's folder.
    std::unique_ptr<krv::KorvaneLauncher> dashboard() {
        write_state(R"json({"actions": [{"id": "a1", "name": "Galaksi Selamı", "enabled": true,
                                         "keys": "ctrl+shift+1", "sound": "Ses Yok"}]})json");
        return show_dashboard(1280, 780);
    }

    // The window opened over the main window.
    static QWidget* opened(const krv::KorvaneLauncher& l) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != &const_cast<krv::KorvaneLauncher&>(l).root()) return w;
        }
        return nullptr;
    }

    // The cut texts of `window` at its opening size and at its minimum, in one report.
    std::string cut_at_own_sizes(QWidget* window, const std::string& name) {
        std::string report;
        QList<QSize> sizes{window->size()};
        if (!window->minimumSize().isEmpty() && window->minimumSize() != window->size()) sizes << window->minimumSize();
        for (const QSize size : sizes) {
            window->resize(size);
            settle(150);
            const std::string at = name + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            keep(on_screen(window), at + scale_suffix() + ".png");
            for (const auto& cut : krv::testing::cut_texts(window)) report += "\n  " + at + ": " + cut;
            for (const auto& wide : krv::testing::sideways_scrolling(window)) report += "\n  " + at + ": " + wide;
        }
        window->close();
        settle(100);
        return report;
    }

    static std::string scale_suffix() {
        return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "@" + qgetenv("QT_SCALE_FACTOR").toStdString() : "";
    }
};

TEST_F(WindowFitTest, TheEditorAndEachPickerShowEveryTextWhole) {
    auto launcher = dashboard();
    auto nothing = [](const std::string&) {};
    std::string report;

    // With a sound, so the editor shows its sound card too.
    launcher->state().update([](krv::StateStore::Collections& c) { c.actions.at(0)["sound"] = "808-boom.mp3"; });
    launcher->screens().build_actions_panel();
    launcher->actions_ui().panel()->rows().at(0)->edit_btn->click();
    settle();
    ASSERT_NE(opened(*launcher), nullptr);
    report += cut_at_own_sizes(opened(*launcher), "action-editor");

    const std::pair<const char*, std::function<void()>> pickers[] = {
        {"gift-picker", [&] { launcher->pickers().open_gift_picker_window(nothing); }},
        {"action-picker", [&] { launcher->pickers().open_action_picker_window(nothing); }},
        {"key-picker", [&] { launcher->pickers().open_key_picker_window(nothing, true); }},
        {"sound-picker", [&] { launcher->pickers().open_sound_picker_window_for(nothing); }},
    };
    for (const auto& [name, open] : pickers) {
        open();
        settle(500);  // the batches of rows
        ASSERT_NE(opened(*launcher), nullptr) << name;
        report += cut_at_own_sizes(opened(*launcher), name);
    }

    launcher->profile_transfer().open_profile_transfer_modal();
    settle();
    ASSERT_NE(opened(*launcher), nullptr);
    report += cut_at_own_sizes(opened(*launcher), "profile-transfer");
    EXPECT_EQ(report, "");
}

TEST_F(WindowFitTest, TheSigninAndOfflineScreensShowEveryTextWholeAtEveryWindowSize) {
    auto launcher = dashboard();
    auto& root = launcher->root();
    std::vector<QSize> sizes{{1100, 700}, {1280, 780}, {1366, 768}, {1920, 1080}};
    if (!scale_suffix().empty()) {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        sizes = {QSize(std::min(1280, screen.width()), std::min(780, screen.height()))};
    }
    std::string report;
    const std::pair<const char*, std::function<void()>> screens[] = {
        {"signin", [&] { launcher->screens().logout(); }},
        {"offline", [&] { launcher->screens().show_offline_screen(); }},
    };
    for (const auto& [name, show] : screens) {
        show();
        for (const QSize size : sizes) {
            root.resize(size);
            settle(150);
            const std::string at =
                std::string(name) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            keep(on_screen(&root), at + scale_suffix() + ".png");
            for (const auto& cut : krv::testing::cut_texts(&root)) report += "\n  " + at + ": " + cut;
        }
    }
    EXPECT_EQ(report, "");
}

}  // namespace
