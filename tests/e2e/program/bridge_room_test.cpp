// The program connected to a room through the live bridge (a Node.js child with its scripted
// fake source in place of TikTok): a Rose combo, a follow and a comment press the same keys and
// write the same log lines as through the simulator. Without Node.js, connecting fails at once
// with a Turkish text and the window goes on working.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "integration/sound/disk_audio.h"
#include "live/bridge_process.h"
#include "xvfb_room_fixture.h"  // last: Xlib's macros

namespace {

using krv::sound::testing::DiskAudio;

const fs::path BRIDGE_DIR = fs::path(KRV_SOURCE_DIR) / "tools" / "live-bridge";

// The package's documented event shapes: a viewer, a Rose combo of 5 as running updates and
// its end (the last update and the end both say 5), then, once the combo has been counted,
// a follow and a comment.
nlohmann::json package_event(double at, const char* name, const std::string& msg_id, const std::string& user_id,
                             const std::string& unique_id, nlohmann::json extra) {
    nlohmann::json data{{"common", {{"msgId", msg_id}}},
                        {"user", {{"userId", user_id}, {"uniqueId", unique_id}, {"nickname", unique_id}}}};
    data.update(extra);
    return {{"at", at}, {"event", name}, {"data", data}};
}

std::string room_script() {
    nlohmann::json events = nlohmann::json::array({{{"at", 0.2}, {"event", "connected"}}});
    const std::pair<int, int> rose_updates[] = {{1, 0}, {2, 0}, {5, 0}, {5, 1}};
    double at = 0.6;
    int id = 101;
    for (auto [count, end] : rose_updates) {
        events.push_back(package_event(at, "gift", "7400000000000000" + std::to_string(id++), "6801", "ayse",
                                       {{"giftId", 5655},
                                        {"repeatCount", count},
                                        {"repeatEnd", end},
                                        {"gift", {{"id", 5655}, {"name", "Rose"}, {"type", 1}}}}));
        at += 0.2;
    }
    events.push_back(package_event(4.0, "follow", "7400000000000000105", "6802", "zeynep",
                                   {{"action", "1"}, {"followCount", "120"}}));
    events.push_back(
        package_event(4.2, "chat", "7400000000000000106", "6803", "mehmet", {{"comment", "Merhaba canlı"}}));
    return nlohmann::json{{"rooms", {{"gul_odasi", {{"events", events}}}}}}.dump();
}

bool bridge_runnable() {
    return !krv::live::find_in_path("node").empty() && fs::exists(BRIDGE_DIR / "node_modules" / "ws");
}

class BridgeRoomTest : public XvfbRoomTest {
protected:
    void set_up_room() override {
        std::ofstream(dir / "rooms.json") << room_script();
        // The bridge child inherits these: its fake source and its folder.
        ::setenv("KRV_BRIDGE_SOURCE", ("fake:" + (dir / "rooms.json").string()).c_str(), 1);
        ::setenv("KRV_LIVE_BRIDGE_DIR", BRIDGE_DIR.c_str(), 1);
        live_url = "bridge";
        write_state(R"json({
  "actions": [
    {"id": "a1", "name": "Gül", "enabled": true, "keys": "ctrl+1", "sound": "Ses Yok"},
    {"id": "a2", "name": "Takip", "enabled": true, "keys": "ctrl+2", "sound": "Ses Yok"}
  ],
  "mappings": [
    {"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
     "gift_name": "Rose (1)", "action_id": "a1"},
    {"id": "m2", "trigger_type": "Takip", "action_id": "a2"}
  ]
})json");
    }
    void TearDown() override {
        ProgramRoomTest::TearDown();
        ::unsetenv("KRV_BRIDGE_SOURCE");
        ::unsetenv("KRV_LIVE_BRIDGE_DIR");
        if (!saved_path.empty()) ::setenv("PATH", saved_path.c_str(), 1);
    }

    DiskAudio disk;  // before the program opens its mixer
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
};

}  // namespace

TEST_F(BridgeRoomTest, ARoseComboAFollowAndACommentThroughTheBridge) {
    if (!bridge_runnable()) GTEST_SKIP() << "Node.js or the bridge's npm packages (scripts/setup) are missing";
    start();
    krv::testing::KeyReceiver receiver(x.display);
    connect_to("gul_odasi");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAĞLANDI"; }, 20)) << diag.str();

    std::vector<std::string> keys;
    auto take = [&] {
        for (auto& k : receiver.take()) keys.push_back(std::move(k));
    };
    ASSERT_TRUE(wait_for(
        [&] {
            take();
            return keys.size() >= 24 && log_text(krv::EventLog::comment).contains("Merhaba");
        },
        30))
        << keys.size() << " key events\n"
        << diag.str();
    pump(3000);  // past every quiet window: nothing more arrives
    take();
    std::vector<std::string> expected;
    for (const char* key : {"1", "1", "1", "1", "1", "2"}) {
        expected.insert(expected.end(),
                        {"down:Control_L", std::string("down:") + key, std::string("up:") + key, "up:Control_L"});
    }
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(log_text(krv::EventLog::gift).trimmed().toStdString(),
              "ayse: Rose x5\n"
              "Tetiklendi: Gül -> Rose x5 | Toplam:5 | Aksiyon:5 (+5)\n"
              "Tetiklendi: Takip -> Takip");
    EXPECT_EQ(log_text(krv::EventLog::follow).trimmed().toStdString(), "zeynep: Takip x1");
    EXPECT_EQ(log_text(krv::EventLog::comment).trimmed().toStdString(), "mehmet: Merhaba canlı [Herkes] (OKUNMAZ)");
    // The bridge's own lines reach the program's output.
    EXPECT_NE(diag.str().find("[KRV BRIDGE] room gul_odasi: connected"), std::string::npos) << diag.str();

    // Stopping closes the room on the bridge, which lets go of its client.
    launcher->dashboard()->conn_btn->click();
    EXPECT_TRUE(wait_for([&] { return diag.str().find("the program closed the room") != std::string::npos; }, 10))
        << diag.str();
}

TEST_F(BridgeRoomTest, WithoutNodeConnectingShowsTheErrorAndTheWindowGoesOn) {
    const fs::path empty = dir / "empty-bin";
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);
    start();
    connect_to("gul_odasi");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAŞARISIZ"; }, 10)) << diag.str();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text().toStdString(),
              "Bağlantı hatası: Node.js bulunamadı (canlı yayın için Node.js 20 veya üstü gerekli).");
    EXPECT_EQ(launcher->dashboard()->conn_btn->text(), "BAĞLAN");
    EXPECT_TRUE(launcher->dashboard()->conn_btn->isEnabled());
    // Still responsive: the entry takes text and a second try fails the same way.
    launcher->dashboard()->u_entry->setText("baska_oda");
    launcher->dashboard()->conn_btn->click();
    EXPECT_EQ(status(), "DURUM: BAĞLANILIYOR...");
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BAŞARISIZ"; }, 10)) << diag.str();
    EXPECT_NE(diag.str().find("[KRV BRIDGE] Node.js (node) is not on the PATH"), std::string::npos) << diag.str();
}
