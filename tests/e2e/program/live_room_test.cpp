// The program connects to a simulated live room from its dashboard, shows what arrives in
// its logs, stops, and reports rooms that cannot be reached.
#include "room_fixture.h"

namespace {

class LiveRoomTest : public ProgramRoomTest {
protected:
    void SetUp() override {
        ProgramRoomTest::SetUp();
        krv::livesim::GeneratorOptions room;
        room.seed = 7;
        room.connect_delay_s = 0.3;
        room.actions_per_s = 30.0;
        sim.add_generated_room("demo", room);
        sim.add_offline_user("uyuyan");
        using F = krv::livesim::TimedFrame;
        sim.add_scenario_room("biten", {F{0.1, F::Action::send, krv::livesim::connect_message()},
                                        F{0.6, F::Action::send, krv::livesim::end_message()}});
        start();
    }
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
