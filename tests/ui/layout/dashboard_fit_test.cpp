// At every common window size the dashboard shows each text whole, needs no sideways
// scrolling and keeps its 300 px sidebar.
#include <QCheckBox>
#include <QGuiApplication>

#include "ui/layout/screen_rig.h"
#include "ui/layout/text_fit.h"

namespace {

class DashboardFitTest : public ScreenTest {
protected:
    // Two actions (one switched off), a gift and a follow mapping, lines in the logs and both
    // sections of the new-action form open: every kind of row and control is on screen.
    std::unique_ptr<krv::KorvaneLauncher> full_dashboard(QSize size) {
        write_state(R"json({"actions": [
            {"id": "a1", "name": "Galaksi", "enabled": true, "keys": "ctrl+1", "sound": "Ses Yok"},
            {"id": "a2", "name": "Takip Selamı", "enabled": false, "keys": "ctrl+shift+2", "sound": "Ses Yok"}],
          "mappings": [
            {"id": "m1", "trigger_type": "Hediye", "gift_key": "Galaxy|1000|5ffb3f81|Galaxy-1000-5ffb3f81.png",
             "gift_name": "Galaxy (1000)", "action_id": "a1"},
            {"id": "m2", "trigger_type": "Takip", "gift_key": "", "gift_name": "", "action_id": "a1"}]})json");
        auto launcher = show_dashboard(size.width(), size.height());
        auto* panel = launcher->actions_ui().panel();
        panel->keys_toggle->setChecked(true);
        panel->sound_toggle->setChecked(true);
        launcher->event_logs().append(krv::EventLog::gift, "kerem: Galaxy x3");
        launcher->event_logs().append(krv::EventLog::comment, "ayse: merhaba [Herkes] (OKUNUR)");
        launcher->dashboard()->show_notice("Takip eşleştirmesi eklendi.", "#9aa0a6");
        settle();
        return launcher;
    }
};

// The general panel's frame, around its scrolling content.
const QWidget* general_panel(krv::ui::Dashboard* d) {
    QWidget* w = d->general_frame;
    while (w->parentWidget() != d->actions_frame->parentWidget()) w = w->parentWidget();
    return w;
}

// The window's sizes: the minimum, the default and two common screens; under a scale factor
// the default size, clamped to what the screen offers.
std::vector<QSize> window_sizes() {
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    if (scale != 1.0) {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        return {QSize(std::min(1280, screen.width()), std::min(780, screen.height()))};
    }
    return {{1100, 700}, {1280, 780}, {1366, 768}, {1920, 1080}};
}

TEST_F(DashboardFitTest, EveryTextIsWholeAtEveryWindowSize) {
    const QString scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "@" + qgetenv("QT_SCALE_FACTOR") : "";
    for (const QSize size : window_sizes()) {
        auto launcher = full_dashboard(size);
        auto* d = launcher->dashboard();
        const std::string at = QString("%1x%2%3").arg(size.width()).arg(size.height()).arg(scale).toStdString();
        keep(on_screen(&launcher->root()), "dashboard-" + at + ".png");
        std::string report;
        for (const auto& cut : krv::testing::cut_texts(d)) report += "\n  " + cut;
        for (const auto& wide : krv::testing::sideways_scrolling(d)) report += "\n  " + wide;
        EXPECT_EQ(report, "") << "at " << at;
        EXPECT_EQ(d->sidebar->width(), 300) << "at " << at;
        // The mappings panel's forms give way first: while it has less than it asks for, it is
        // down to what its content needs or the other two panels have all they ask for.
        const QWidget* mappings = d->mappings_scroll;
        const QWidget* general = general_panel(d);
        if (mappings->width() < krv::ui::Dashboard::MAPPINGS_REQUESTED_WIDTH &&
            mappings->width() > mappings->minimumSizeHint().width()) {
            EXPECT_GE(general->width() + d->actions_frame->width(),
                      general->sizeHint().width() + d->actions_frame->sizeHint().width())
                << "at " << at;
        }
        EXPECT_EQ(launcher->root().width(), size.width()) << "at " << at;
    }
}

}  // namespace
