// The program connects to a simulated live room from its dashboard, shows what arrives in
// its logs, stops, and reports rooms that cannot be reached.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "app/korvane_launcher.h"
#include "live_sim_server.h"
#include "messages.h"
#include "program_fixture.h"
#include "ui/event_log_block.h"

namespace {

class LiveRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("krv-e2e-live-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Korvane");
        port = free_port();
        service = std::make_unique<ServiceProcess>(dir / "service.sqlite", port);
        ASSERT_TRUE(service->add_user("yayinci@krv.local", "Uzun-Gizli-Sifre-42"));
        service->start();
        for (int i = 0; i < 250 && !service->answering(); ++i) pump(20);
        std::ofstream(dir / "Korvane" / "config.json")
            << R"({"email": "yayinci@krv.local", "password": "Uzun-Gizli-Sifre-42"})";

        krv::livesim::GeneratorOptions room;
        room.seed = 7;
        room.connect_delay_s = 0.3;
        room.actions_per_s = 30.0;
        sim.add_generated_room("demo", room);
        sim.add_offline_user("uyuyan");
        using F = krv::livesim::TimedFrame;
        sim.add_scenario_room("biten", {F{0.1, F::Action::send, krv::livesim::connect_message()},
                                        F{0.6, F::Action::send, krv::livesim::end_message()}});
        sim.start();

        krv::KorvaneLauncher::Options o;
        o.paths = krv::AppPaths::for_folders(dir, fs::path(KRV_TEST_RESOURCES), dir / "Korvane");
        o.diagnostics = &diag;
        o.services.service_url = "http://127.0.0.1:" + std::to_string(port);
        o.services.tiktok_probe_url = "http://127.0.0.1:9/";
        o.services.live_url = sim.base_url();
        o.probe_timeout_s = 1.0;
        launcher = std::make_unique<krv::KorvaneLauncher>(o);
        ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    }
    void TearDown() override {
        launcher.reset();
        sim.stop();
        service.reset();
        fs::remove_all(dir);
    }

    void connect_to(const char* name) {
        launcher->dashboard()->u_entry->setText(name);
        launcher->dashboard()->conn_btn->click();
    }
    QString status() const { return launcher->dashboard()->status_lbl->text(); }
    QString log_text(krv::EventLog log) {
        auto& logs = dynamic_cast<krv::ui::QtEventLogs&>(launcher->event_logs());
        return logs.block(log) ? logs.block(log)->text_box()->toPlainText() : QString();
    }

    fs::path dir;
    int port = 0;
    std::unique_ptr<ServiceProcess> service;
    std::ostringstream sim_log, diag;
    krv::livesim::LiveSimServer sim{sim_log};
    std::unique_ptr<krv::KorvaneLauncher> launcher;
};

}  // namespace

TEST_F(LiveRoomTest, ConnectsShowsTheRoomAndStops) {
    connect_to(" @Demo ");
    EXPECT_EQ(status(), "DURUM: BAĞLANILIYOR...");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    EXPECT_EQ(launcher->dashboard()->conn_btn->text(), "BAĞLANTIYI DURDUR");
    EXPECT_EQ(launcher->state().setting("tiktok_username"), "Demo");  // kept as typed; "demo" is tried second
    // Comments arrive in the comment log with the program's own line format.
    ASSERT_TRUE(wait_for([&] { return log_text(krv::EventLog::comment).contains("(OKUNMAZ)"); })) << sim_log.str();

    launcher->dashboard()->conn_btn->click();
    EXPECT_EQ(status(), "DURUM: DURDURULDU");
    EXPECT_EQ(launcher->dashboard()->conn_btn->text(), "BAĞLAN");
    pump(300);
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "");  // a stop is no failure
}

TEST_F(LiveRoomTest, RoomsThatCannotBeReachedFail) {
    for (const char* name : {"boyle_biri_yok", "uyuyan"}) {
        connect_to(name);
        ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAŞARISIZ"; }, 30)) << name << diag.str();
        EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Canlı bulunamadı.") << name;
        EXPECT_TRUE(launcher->dashboard()->conn_btn->isEnabled());
    }
}

TEST_F(LiveRoomTest, ARoomThatEndsByItselfStaysShownAsConnected) {
    connect_to("biten");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    // The room's end is no failure: the display stays, the button stays usable.
    pump(1500);
    EXPECT_EQ(status(), "DURUM: BAĞLANDI");
    EXPECT_TRUE(launcher->dashboard()->conn_btn->isEnabled());
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "");
}

TEST_F(LiveRoomTest, TheRelayGoingAwayMidRoomIsAFailure) {
    connect_to("demo");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    sim.stop();
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAŞARISIZ"; }, 30)) << diag.str();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Bağlantı hatası.");
    EXPECT_TRUE(launcher->dashboard()->conn_btn->isEnabled());
}
