// A live room's gifts, likes, follows, shares and subscriptions become key presses in the
// focused window and sounds on the audio output, exactly as many times as they count: a combo
// re-delivered, its running updates, another viewer's singles, a repeated follow, likes that
// cross the threshold once, a subscription reported twice.
#include "integration/sound/disk_audio.h"
#include "xvfb_room_fixture.h"  // last: Xlib's macros

namespace {

using krv::live::EventKind;
using krv::live::WireJson;
using krv::sound::testing::DiskAudio;
using F = krv::livesim::TimedFrame;

WireJson rose_event(long long msg_id, const std::string& viewer, int count, bool streaking, int repeat_end) {
    WireJson user{{"user_id", "7" + std::to_string(viewer.size())}, {"unique_id", viewer}, {"nickname", viewer}};
    WireJson gift{{"id", "eba3a9bb"}, {"name", "Rose"}, {"type", 1}, {"diamond_count", 1}, {"repeat_count", count}};
    return WireJson{{"id", msg_id},          {"user", user},           {"gift", gift},
                    {"repeat_count", count}, {"streaking", streaking}, {"repeat_end", repeat_end}};
}

std::string gift_frame(const WireJson& e) {
    return krv::livesim::event_message(EventKind::gift, e);
}

// The room: ayse's combo of 10 as running updates, each delivered twice and the last once more
// 3 s later; mehmet's two single Roses 3.5 s apart. 12 gifts in all.
std::vector<F> gift_room() {
    std::vector<F> frames{F{0.1, F::Action::send, krv::livesim::connect_message()}};
    for (int n = 1; n <= 10; ++n) {
        const bool last = n == 10;
        const std::string text = gift_frame(rose_event(1000 + n, "ayse", n, !last, last ? 1 : 0));
        const double at = 0.5 + 0.25 * n;
        frames.push_back(F{at, F::Action::send, text});
        frames.push_back(F{at + 0.01, F::Action::send, text});
        if (last) frames.push_back(F{at + 3.0, F::Action::send, text});
    }
    frames.push_back(F{1.0, F::Action::send, gift_frame(rose_event(2001, "mehmet", 1, false, 1))});
    frames.push_back(F{4.5, F::Action::send, gift_frame(rose_event(2002, "mehmet", 1, false, 1))});
    // Keeps the room open for the rest of the test.
    frames.push_back(F{120.0, F::Action::send, krv::livesim::end_message()});
    std::stable_sort(frames.begin(), frames.end(), [](const F& a, const F& b) { return a.at < b.at; });
    return frames;
}

WireJson viewer_event(long long msg_id, const std::string& viewer, WireJson extra = WireJson::object()) {
    WireJson e{{"id", msg_id}, {"user", {{"user_id", "9" + viewer}, {"unique_id", viewer}, {"nickname", viewer}}}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    return e;
}

// The room: a follow and the same viewer's follow again 2.5 s later; 60 + 50 likes from two
// viewers (over 100 once), then 30 more; two shares; a subscription and its notice under the
// same message id.
std::vector<F> event_room() {
    using krv::livesim::event_message;
    return {
        F{0.1, F::Action::send, krv::livesim::connect_message()},
        F{1.0, F::Action::send, event_message(EventKind::follow, viewer_event(3001, "zeynep"))},
        F{1.5, F::Action::send, event_message(EventKind::like, viewer_event(3002, "ayse", {{"count", 60}}))},
        F{1.7, F::Action::send, event_message(EventKind::like, viewer_event(3003, "mehmet", {{"count", 50}}))},
        F{2.5, F::Action::send, event_message(EventKind::share, viewer_event(3004, "veli"))},
        F{3.0, F::Action::send, event_message(EventKind::subscribe, viewer_event(3005, "ali", {{"sub_month", 3}}))},
        F{3.3, F::Action::send, event_message(EventKind::sub_notify, viewer_event(3005, "ali", {{"sub_month", 3}}))},
        F{3.5, F::Action::send, event_message(EventKind::follow, viewer_event(3007, "zeynep"))},
        F{4.0, F::Action::send, event_message(EventKind::share, viewer_event(3008, "veli"))},
        F{5.0, F::Action::send, event_message(EventKind::like, viewer_event(3009, "ayse", {{"count", 30}}))},
        F{120.0, F::Action::send, krv::livesim::end_message()}};
}

class RoomReactionsTest : public XvfbRoomTest {
protected:
    void set_up_room() override {
        write_state(R"json({
  "actions": [
    {"id": "a1", "name": "Gül", "enabled": true, "keys": "ctrl+1", "sound": "coin-pickup.mp3", "sound_volume": 80},
    {"id": "a2", "name": "Takip", "enabled": true, "keys": "ctrl+2", "sound": "Ses Yok"},
    {"id": "a3", "name": "Beğeni", "enabled": true, "keys": "ctrl+3", "sound": "Ses Yok"},
    {"id": "a4", "name": "Paylaşım", "enabled": true, "keys": "ctrl+4", "sound": "Ses Yok"},
    {"id": "a5", "name": "Abone", "enabled": true, "keys": "ctrl+5", "sound": "Ses Yok"}
  ],
  "mappings": [
    {"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
     "gift_name": "Rose (1)", "action_id": "a1"},
    {"id": "m2", "trigger_type": "Takip", "action_id": "a2"},
    {"id": "m3", "trigger_type": "Beğeni (>=100)", "action_id": "a3"},
    {"id": "m4", "trigger_type": "Paylaş", "action_id": "a4"},
    {"id": "m5", "trigger_type": "Abone", "action_id": "a5"}
  ]
})json");
        sim.add_scenario_room("gul", gift_room());
        sim.add_scenario_room("olaylar", event_room());
        start();
    }

    DiskAudio disk;  // before the program opens its mixer
    std::unique_ptr<krv::testing::KeyReceiver> receiver;
};

}  // namespace

TEST_F(RoomReactionsTest, EveryGiftPressesTheKeysAndPlaysTheSoundOnce) {
    receiver = std::make_unique<krv::testing::KeyReceiver>(x.display);
    const std::size_t audio_from = disk.frames();
    connect_to("gul");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();

    // Each run is ctrl down, 1 down, 1 up, ctrl up.
    std::vector<std::string> keys;
    auto presses = [&] { return std::count(keys.begin(), keys.end(), "down:1"); };
    ASSERT_TRUE(wait_for(
        [&] {
            for (auto& k : receiver->take()) keys.push_back(std::move(k));
            return presses() >= 12;
        },
        45))
        << presses() << " presses\n"
        << log_text(krv::EventLog::gift).toStdString() << diag.str();
    // Past the last re-delivery and every quiet window: nothing more arrives.
    pump(5000);
    for (auto& k : receiver->take()) keys.push_back(std::move(k));
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) expected.insert(expected.end(), {"down:Control_L", "down:1", "up:1", "up:Control_L"});
    EXPECT_EQ(keys, expected);

    // Twelve plays of the sound, each at 80 % of its full level (its loudest sample is 0.936).
    disk.wait_seconds(0.3);
    const auto peaks = DiskAudio::burst_peaks(disk.left(audio_from, disk.frames()), 1000, DiskAudio::RATE / 10);
    ASSERT_EQ(peaks.size(), 12u);
    for (int p : peaks) EXPECT_NEAR(p / 32767.0, 0.8 * 0.936, 0.06);

    EXPECT_EQ(log_text(krv::EventLog::gift).trimmed().toStdString(),
              "mehmet: Rose x1\n"
              "Tetiklendi: Gül -> Rose x1 | Toplam:1 | Aksiyon:1 (+1)\n"
              "ayse: Rose x10\n"
              "Tetiklendi: Gül -> Rose x10 | Toplam:11 | Aksiyon:11 (+10)\n"
              "mehmet: Rose x1\n"
              "Tetiklendi: Gül -> Rose x1 | Toplam:12 | Aksiyon:12 (+1)");
}

TEST_F(RoomReactionsTest, FollowsLikesSharesAndSubscriptionsRunTheirActionsAsTheyCount) {
    receiver = std::make_unique<krv::testing::KeyReceiver>(x.display);
    connect_to("olaylar");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; })) << diag.str();

    // Follow, likes over the threshold, share, subscription, share: one run each.
    std::vector<std::string> keys;
    ASSERT_TRUE(wait_for(
        [&] {
            for (auto& k : receiver->take()) keys.push_back(std::move(k));
            return keys.size() >= 20;
        },
        30))
        << keys.size() << " key events\n"
        << diag.str();
    pump(4000);  // past the repeated follow, the notice and the last likes
    for (auto& k : receiver->take()) keys.push_back(std::move(k));
    std::vector<std::string> expected;
    for (const char* key : {"2", "3", "4", "5", "4"}) {
        expected.insert(expected.end(),
                        {"down:Control_L", std::string("down:") + key, std::string("up:") + key, "up:Control_L"});
    }
    EXPECT_EQ(keys, expected);

    auto lines = [&](krv::EventLog log) { return log_text(log).trimmed().toStdString(); };
    EXPECT_EQ(lines(krv::EventLog::follow), "zeynep: Takip x1");
    EXPECT_EQ(lines(krv::EventLog::like),
              "ayse: Beğeni +60 | Genel Sayaç 60/100\n"
              "mehmet: Beğeni +50 | Genel Sayaç 110/100\n"
              "BEĞENİ SINIRI: 110/100 -> Aksiyon çalıştı, sayaç 0'a döndü.\n"
              "ayse: Beğeni +30 | Genel Sayaç 30/100");
    EXPECT_EQ(lines(krv::EventLog::share),
              "veli: Paylaşım x1\nTetiklendi: Paylaşım -> Paylaş x1\n"
              "veli: Paylaşım x1\nTetiklendi: Paylaşım -> Paylaş x1");
    EXPECT_EQ(lines(krv::EventLog::sub),
              "ali: Abone +1 | Toplam Abone 1 | Abonelik Ayı 3\nTetiklendi: Abone -> Abone x1");
    EXPECT_EQ(lines(krv::EventLog::gift), "Tetiklendi: Takip -> Takip\nTetiklendi: Beğeni -> Beğeni (>=100)");
}
