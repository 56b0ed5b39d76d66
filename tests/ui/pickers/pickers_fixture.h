#pragma once
// The four pickers as the program builds them, over the shipped gift images, a state file
// and a sound folder of the test's own, with a recording mixer for the previews.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/korvane_launcher.h"
#include "app/launcher_pickers.h"
#include "support/picker_finder.h"
#include "support/qt_wait.h"
#include "unit/sound/fake_mixer.h"
#include "unit/sound/sound_fakes.h"

namespace fs = std::filesystem;

namespace {

using krv::testing::click_picker_row;
using krv::testing::find_open_picker;
using krv::testing::picker_rows;
using krv::testing::pump;
using krv::testing::type_into;
using krv::testing::wait_for;

}  // namespace

// Named outside the anonymous namespace: both test files share this one fixture class.
class PickersTest : public ::testing::Test {
protected:
    krv::sound::testing::TempDir dir;
    QWidget main_window;
    krv::QtUiTimers timers{&main_window};
    krv::GiftCatalogue catalogue{{fs::path(KRV_TEST_RESOURCES) / "gift_images"}};
    krv::GiftImageCache gift_images{catalogue};
    krv::ManualClock clock;
    krv::StateStore state{dir.path() / "launcher_config.json", clock};
    krv::sound::SoundLibrary sounds{
        krv::AppPaths::for_folders(dir.path() / "program", dir.path() / "resources", dir.path() / "data"),
        [this] { return dir.path() / "cwd"; }};
    krv::sound::testing::FakeMixer mixer;
    krv::sound::testing::RecordingMessages messages;
    krv::sound::SoundPreview preview{sounds, &mixer, nullptr, messages};
    krv::LauncherPickers pickers{{&main_window, timers, catalogue, gift_images, state, sounds, preview}};

    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) w->close();
        }
        pump(5);
    }

    // Files of that name in the user sound folder.
    void add_sounds(const std::vector<std::string>& names) {
        fs::create_directories(sounds.user_sound_dir());
        for (const auto& n : names) std::ofstream(sounds.user_sound_dir() / n) << "RIFF";
    }
    // Runs the event loop until the picker's rows stop changing.
    QStringList settled_rows(QWidget* picker) {
        QStringList last = picker_rows(picker);
        for (int quiet = 0; quiet < 5;) {
            pump(10);
            QStringList now = picker_rows(picker);
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return last;
    }
    // Waits until the window is gone (deleted after its close).
    static bool gone(QPointer<QWidget> w) {
        // The tests run outside the application's event loop, so deferred deletions are run by hand.
        return wait_for(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return w.isNull();
            },
            5);
    }
};
