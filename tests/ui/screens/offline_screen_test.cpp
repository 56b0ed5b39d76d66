/*
 * Builds the offline screen in a plain window and checks its look, then drives its retry button
 * through a real connectivity monitor. A click calls the monitor, the probe's answer comes back as
 * a task in the UI queue, and draining that queue calls the view, which updates the screen or
 * counts a stored sign-in. The test must therefore wait for the queue to fill before it drains it.
 */
#include "ui/offline_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <sstream>
#include <thread>

#include "core/ui_task_queue.h"
#include "net/internet_monitor.h"

namespace krv::ui {
namespace {

QStringList label_texts(QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

TEST(OfflineScreen, BuiltWithItsTextsAndSizes) {
    QWidget window;
    window.resize(1200, 800);
    // The window is the parent and deletes the screen, so the raw pointer needs no delete.
    auto* screen = new OfflineScreen(&window, [] {});
    EXPECT_EQ(screen->card->size(), QSize(560, 390));
    EXPECT_EQ(screen->offline_retry_btn->size(), QSize(220, 42));
    EXPECT_EQ(screen->offline_retry_btn->text(), "TEKRAR DENE");
    EXPECT_TRUE(screen->offline_retry_btn->isEnabled());
    EXPECT_EQ(screen->offline_status_lbl->text(), "Bağlantı bekleniyor...");
    EXPECT_TRUE(screen->offline_status_lbl->styleSheet().contains("#ff9f43"));
    const QStringList texts = label_texts(screen);
    EXPECT_TRUE(texts.contains("İNTERNET BAĞLANTISI YOK"));
    EXPECT_TRUE(texts.contains(
        "KORVANE VANTRO OFFLINE ÇALIŞMAZ.\nSistemin çalışması için aktif internet bağlantısı zorunludur."));
    EXPECT_TRUE(
        texts.contains("İnternet bağlantısı geri geldiğinde sistem otomatik olarak tekrar kullanılabilir hale gelir."));

    window.show();
    QApplication::processEvents();
    // centred in the window
    const QPoint centre = screen->card->mapTo(&window, screen->card->rect().center());
    // QRect::center() rounds down, so a 560 wide card placed at 320 in a 1200 wide window has its
    // centre at 599, not 600. The tolerance of 2 absorbs that.
    EXPECT_NEAR(centre.x(), window.width() / 2, 2);
    EXPECT_NEAR(centre.y(), window.height() / 2, 2);
}

// The launcher's reaction for the offline screen, reduced to what this screen shows.
class OfflineOnlyView final : public net::ConnectivityView {
public:
    // Must be set before the queue is drained, since offline_screen_not_found() goes through it.
    OfflineScreen* screen = nullptr;
    int signins = 0;
    Screen current_screen() override { return Screen::offline; }
    void stop_runtime_for_internet_loss() override {}
    void offline_screen_not_found() override { screen->set_not_found(); }
    void dashboard_offline() override {}
    void show_offline_screen() override {}
    void run_stored_signin() override { ++signins; }
    void dashboard_online() override {}
};

TEST(OfflineScreen, RetryWhileStillOfflineShowsCheckingThenNotFound) {
    std::ostringstream diag;
    UiTaskQueue ui(diag);
    OfflineOnlyView view;
    std::atomic<int> probes{0};
    std::atomic<bool> internet{false};
    net::InternetMonitor monitor(
        [&](const std::atomic<bool>&) {
            ++probes;
            return internet.load();
        },
        ui, view);
    QWidget window;
    // The window is declared after the monitor and so destroyed first, which keeps the button's
    // callback from outliving the monitor it refers to.
    auto* screen = new OfflineScreen(&window, [&] { monitor.retry_internet_now(); });
    view.screen = screen;

    screen->offline_retry_btn->click();
    // The answer waits in the queue until it is drained, so the checking state can be read here
    // however fast the probe was.
    EXPECT_EQ(screen->offline_retry_btn->text(), "KONTROL EDİLİYOR...");
    EXPECT_FALSE(screen->offline_retry_btn->isEnabled());
    while (ui.size() == 0) std::this_thread::yield();
    ui.drain_pass();
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(screen->offline_retry_btn->text(), "TEKRAR DENE");
    EXPECT_TRUE(screen->offline_retry_btn->isEnabled());
    EXPECT_EQ(screen->offline_status_lbl->text(), "İnternet bulunamadı.");
    EXPECT_TRUE(screen->offline_status_lbl->styleSheet().contains("#ff5c5c"));

    internet = true;  // back: the stored sign-in takes over
    screen->offline_retry_btn->click();
    while (ui.size() == 0) std::this_thread::yield();
    ui.drain_pass();
    EXPECT_EQ(view.signins, 1);
}

}  // namespace
}  // namespace krv::ui
