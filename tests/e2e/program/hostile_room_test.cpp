// A room that sends a frame nested 20,000 levels deep (about 40 KB, far under the frame limit)
// between ordinary gifts: the program skips that frame with a diagnostic, stays connected and
// counts every ordinary gift exactly once.
#include "gift_events.h"
#include "room_fixture.h"

namespace {

using F = krv::livesim::TimedFrame;

// The text is put together by hand: `levels` opening brackets and as many closing ones form the
// value of "gift", so the JSON is balanced and only its depth is unusual. With 20000 levels the
// brackets alone take 40,000 bytes.
std::string nested_frame(const char* kind, std::size_t levels) {
    return std::string(R"({"type":"event","kind":")") + kind + R"(","event":{"id":9999,"gift":)" +
           std::string(levels, '[') + std::string(levels, ']') + "}}";
}

class HostileRoomTest : public ProgramRoomTest {
protected:
    void SetUp() override {
        // The base set-up makes the data folder that write_state() writes into, so it has to run
        // first.
        ProgramRoomTest::SetUp();
        write_state(R"json({
  "actions": [{"id": "a1", "name": "Gül", "enabled": true, "keys": "", "sound": "Ses Yok"}],
  "mappings": [{"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
                "gift_name": "Rose (1)", "action_id": "a1"}]
})json");
        // Times are seconds on the room's own clock. Each nested frame sits between two gifts, so
        // a dropped connection would lose a later gift. The end at 120 s keeps the room open
        // during all the checks.
        sim.add_scenario_room("derin", {
                                           F{0.1, F::Action::send, krv::livesim::connect_message()},
                                           F{0.5, F::Action::send, single_rose(1, "ayse")},
                                           F{0.6, F::Action::send, nested_frame("gift", 20000)},
                                           F{0.7, F::Action::send, single_rose(2, "mehmet")},
                                           F{0.8, F::Action::send, nested_frame("comment", 20000)},
                                           F{2.0, F::Action::send, single_rose(3, "zeynep")},
                                           F{120.0, F::Action::send, krv::livesim::end_message()},
                                       });
        start();
    }
};

}  // namespace

TEST_F(HostileRoomTest, AFrameNestedTooDeeplyIsSkippedAndTheGiftsAroundItCount) {
    connect_to("derin");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();
    auto gift_log = [&] { return log_text(krv::EventLog::gift).trimmed().toStdString(); };
    // zeynep's gift is the last one sent, after both nested frames, so seeing it shows that the
    // program got past them.
    ASSERT_TRUE(wait_for([&] { return gift_log().find("zeynep: Rose x1") != std::string::npos; }, 30))
        << gift_log() << diag.str();
    pump(2000);  // past every quiet window: nothing more arrives
    // The whole log is compared, not just parts of it: both totals must rise by one per gift, so a
    // lost or doubled gift changes the text.
    EXPECT_EQ(gift_log(),
              "ayse: Rose x1\n"
              "Tetiklendi: Gül -> Rose x1 | Toplam:1 | Aksiyon:1 (+1)\n"
              "mehmet: Rose x1\n"
              "Tetiklendi: Gül -> Rose x1 | Toplam:2 | Aksiyon:2 (+1)\n"
              "zeynep: Rose x1\n"
              "Tetiklendi: Gül -> Rose x1 | Toplam:3 | Aksiyon:3 (+1)");
    EXPECT_EQ(status(), "DURUM: BAĞLANDI");
    const std::string d = diag.str();
    std::size_t skipped = 0;
    // Each search restarts one character after the last match, so no match is counted twice.
    for (auto at = d.find("skipped a message: nested deeper than 256 levels"); at != std::string::npos;
         at = d.find("skipped a message: nested deeper than 256 levels", at + 1))
        ++skipped;
    // One skip for the frame of kind "gift" and one for the frame of kind "comment".
    EXPECT_EQ(skipped, 2u) << d;
}
