// The whole dashboard: all three panels built at set-up, how they share the width at the
// default and the smallest window size, and which logs a mappings rebuild empties.
#include <QPlainTextEdit>
#include <cstdlib>

#include "app/mappings_panel_controller.h"
#include "ui/app/launcher_fixture.h"
#include "ui/event_log_block.h"
#include "ui/theme.h"

namespace {

class DashboardPanelsTest : public LauncherTest {
protected:
    QString log_text(krv::KorvaneLauncher& l, krv::EventLog log) {
        auto& logs = dynamic_cast<krv::ui::QtEventLogs&>(l.event_logs());
        return logs.block(log) ? logs.block(log)->text_box()->toPlainText() : QString("<none>");
    }
    // Saves what the window shows when KRV_SCREENSHOT_DIR names a folder.
    void screenshot(krv::KorvaneLauncher& l, const char* name) {
        if (const char* to = std::getenv("KRV_SCREENSHOT_DIR")) {
            l.root().grab().save(QString::fromStdString((fs::path(to) / name).string()));
        }
    }
};

}  // namespace

TEST_F(DashboardPanelsTest, AllThreePanelsAreBuiltAndTheMappingsPanelGivesWayFirst) {
    write_signin("yayinci@krv.local", service.password);
    write_state(R"json({"actions": [{"id": "a1", "name": "Gül", "enabled": true, "keys": "ctrl+1"}],
                        "mappings": [{"id": "m1", "trigger_type": "Hediye",
                                      "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
                                      "gift_name": "Rose (1)", "action_id": "a1"}]})json");
    auto launcher = make();
    krv::ui::apply_theme(*qApp);  // the program's look, for the screenshots
    auto* d = launcher->dashboard();
    ASSERT_NE(d, nullptr) << diag.str();
    auto* panel = launcher->mappings_panel().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(d->mappings_frame->isAncestorOf(panel));
    EXPECT_EQ(panel->title_lbl->text(), "OLAY -> AKSİYON");
    EXPECT_NE(d->general_frame->findChild<krv::ui::ChatReadingBox*>(), nullptr);
    for (auto log : {krv::EventLog::comment, krv::EventLog::gift, krv::EventLog::like, krv::EventLog::follow,
                     krv::EventLog::sub, krv::EventLog::share}) {
        EXPECT_EQ(log_text(*launcher, log), "");
    }

    auto& root = launcher->root();
    root.show();
    root.resize(1280, 780);
    pump(100);
    screenshot(*launcher, "dashboard-1280x780.png");
    const QWidget* general = d->general_frame->parentWidget()->parentWidget()->parentWidget();
    const QWidget* actions = d->actions_frame;
    const QWidget* mappings = d->mappings_scroll;
    // Every panel has at least the width its content needs; the mappings panel asks for 520 px.
    const auto each_panel_fits = [&](const char* at) {
        EXPECT_EQ(d->sidebar->width(), 300) << at;
        for (const QWidget* p : {general, actions, mappings}) {
            EXPECT_GE(p->width(), p->minimumSizeHint().width()) << at << " " << p->objectName().toStdString();
        }
        EXPECT_LE(mappings->width(), krv::ui::Dashboard::MAPPINGS_REQUESTED_WIDTH) << at;
        EXPECT_LE(mappings->geometry().right(), d->main->width() - 20) << at;
    };
    each_panel_fits("1280x780");
    EXPECT_EQ(d->mappings_scroll->property("role"), "panel");
    const int general_wide = general->width(), actions_wide = actions->width(), mappings_wide = mappings->width();

    root.resize(1100, 700);
    pump(100);
    screenshot(*launcher, "dashboard-1100x700.png");
    EXPECT_EQ(root.width(), 1100);
    EXPECT_EQ(d->sidebar->width(), 300);
    EXPECT_LE(mappings->geometry().right(), d->main->width() - 20);
    // Too narrow for all three requests: the mappings panel has given way down to what its
    // content needs before the other two lose any width.
    EXPECT_EQ(mappings->width(), mappings->minimumSizeHint().width());
    EXPECT_EQ(mappings_wide, mappings->width());
    EXPECT_GT(general_wide + actions_wide, general->width() + actions->width());
}

TEST_F(DashboardPanelsTest, AMappingChangeEmptiesTheFiveEventLogsButNotTheCommentLog) {
    write_signin("yayinci@krv.local", service.password);
    write_state(R"({"actions": [{"id": "a1", "name": "Takip", "enabled": true, "keys": "ctrl+2"}]})");
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    auto& logs = launcher->event_logs();
    logs.append(krv::EventLog::comment, "ayse: merhaba [Herkes] (OKUNMAZ)");
    for (auto log :
         {krv::EventLog::gift, krv::EventLog::like, krv::EventLog::follow, krv::EventLog::sub, krv::EventLog::share}) {
        logs.append(log, "satır");
        EXPECT_EQ(log_text(*launcher, log), "satır\n");
    }
    launcher->mappings_panel().panel()->map_btn(krv::MappingForm::follow)->click();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Takip eşleştirmesi eklendi.");
    for (auto log :
         {krv::EventLog::gift, krv::EventLog::like, krv::EventLog::follow, krv::EventLog::sub, krv::EventLog::share}) {
        EXPECT_EQ(log_text(*launcher, log), "");
    }
    EXPECT_EQ(log_text(*launcher, krv::EventLog::comment), "ayse: merhaba [Herkes] (OKUNMAZ)\n");
    // Lines keep arriving in the new logs.
    logs.append(krv::EventLog::follow, "zeynep: Takip x1");
    EXPECT_EQ(log_text(*launcher, krv::EventLog::follow), "zeynep: Takip x1\n");
}
