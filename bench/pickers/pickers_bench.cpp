// One filter run of each picker over its whole list (key 315, gift 155, sound 600 names):
// the time from the change of the search entry until the first page of matches is in the
// window and painted. A UI-loop turn must stay within one 60 Hz frame (16.7 ms). The
// batch-rendered pickers wait their 1 ms batch timer before their first rows; that wait is
// part of the figure. The filter alone is measured as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/korvane_launcher.h"
#include "app/launcher_pickers.h"
#include "core/picker_filter.h"
#include "platform/keyboard.h"
#include "ui/picker_window.h"
#include "ui/sound_picker_window.h"
#include "ui/theme.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class NoMessages final : public sound::SoundMessages {
public:
    void show_popup(const std::string&, const std::string&) override {}
    void notify(const std::string&) override {}
};

std::vector<std::string> sound_names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("efekt_" + std::to_string(1000 + i) + ".mp3");
    return names;
}

// The program's pickers over the shipped gift images and 600 sound files of our own.
struct World {
    World() {
        fs::remove_all(dir);
        fs::create_directories(dir / "data" / "ses-efektler");
        for (const auto& n : sound_names(600)) std::ofstream(dir / "data" / "ses-efektler" / n) << "x";
    }
    ~World() { fs::remove_all(dir); }

    fs::path dir = fs::temp_directory_path() / ("krv-bench-pickers-" + std::to_string(::getpid()));
    QWidget main_window;
    QtUiTimers timers{&main_window};
    GiftCatalogue catalogue{{fs::path(KRV_BENCH_RESOURCE_DIR) / "gift_images"}};
    GiftImageCache gift_images{catalogue};
    ManualClock clock;
    StateStore state{dir / "launcher_config.json", clock};
    sound::SoundLibrary sounds{AppPaths::for_folders(dir / "program", dir / "resources", dir / "data"),
                               [this] { return dir / "cwd"; }};
    NoMessages messages;
    sound::SoundPreview preview{sounds, nullptr, nullptr, messages};
    LauncherPickers pickers{{&main_window, timers, catalogue, gift_images, state, sounds, preview}};
};

World& world() {
    static int argc = 1;
    static char arg0[] = "krv-bench-pickers";
    static char* argv[] = {arg0, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        ui::apply_theme(*a);
        return a;
    }();
    (void)app;
    static World* w = new World;
    return *w;
}

// Runs the event loop until the window holds at least `rows` rows.
void wait_rows(ui::PickerWindow& window, int rows) {
    while (window.row_count() < rows) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Alternates the entry between "" and " ": both filter to the whole list, so every run
// clears the rows and builds the first page afresh.
void bench_batch_picker(benchmark::State& state, ui::PickerWindow& window, int first_page, bool key_release) {
    wait_rows(window, first_page);
    bool blank = false;
    for (auto _ : state) {
        blank = !blank;
        window.search_entry()->setText(blank ? " " : "");
        if (key_release) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
            QApplication::sendEvent(window.search_entry(), &release);
        }
        wait_rows(window, first_page);
        window.repaint();
    }
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_KeyPickerFirstPage(benchmark::State& state) {
    World& w = world();
    w.pickers.open_key_picker_window([](const std::string&) {}, true);
    auto* window = dynamic_cast<ui::PickerWindow*>(w.pickers.open_window());
    bench_batch_picker(state, *window, 40, true);
}
BENCHMARK(BM_KeyPickerFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GiftPickerFirstPage(benchmark::State& state) {
    World& w = world();
    w.pickers.open_gift_picker_window([](const std::string&) {});
    auto* window = dynamic_cast<ui::PickerWindow*>(w.pickers.open_window());
    bench_batch_picker(state, *window, 30, false);
}
BENCHMARK(BM_GiftPickerFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundPickerFirstPage(benchmark::State& state) {
    World& w = world();
    w.pickers.open_sound_picker_window_for([](const std::string&) {});
    auto* window = dynamic_cast<ui::SoundPickerWindow*>(w.pickers.open_window());
    bool blank = false;
    for (auto _ : state) {
        blank = !blank;
        window->search_entry()->setText(blank ? " " : "");  // renders the page at once
        window->repaint();
    }
    if (window->row_count() != 40) state.SkipWithError("the first page is not 40 rows");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SoundPickerFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filter alone: lower-casing and substring search over the prepared choices.
void BM_FilterOnly(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    if (which == 0) texts = build_key_combos();
    if (which == 1) {
        for (const auto& e : world().catalogue.gift_entries()) texts.push_back(e.display);
    }
    if (which == 2) texts = sound_names(600);
    const PickerChoices choices(texts);
    const char* typed[] = {"F1", "ROSE", "EFEKT_15"};
    for (auto _ : state) benchmark::DoNotOptimize(choices.matching(picker_filter_text(typed[which])));
    state.SetLabel(std::to_string(texts.size()) + " choices");
}
BENCHMARK(BM_FilterOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace krv
