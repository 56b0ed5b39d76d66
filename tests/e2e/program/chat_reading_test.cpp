// A readable comment from the room is spoken by the neural voice (the fake service on loopback)
// at the chat-reading volume; comments from before the switch-on and refused ones are not.
#include <stdlib.h>

#include "fakes/voice/fake_voice_service.h"
#include "integration/sound/disk_audio.h"
#include "room_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>

namespace {

using krv::live::EventKind;
using krv::live::WireJson;
using krv::sound::testing::DiskAudio;
using F = krv::livesim::TimedFrame;

std::string comment_frame(long long msg_id, const std::string& viewer, const std::string& text) {
    WireJson user{{"user_id", "81" + std::to_string(msg_id)}, {"unique_id", viewer}, {"nickname", viewer}};
    return krv::livesim::event_message(EventKind::comment, WireJson{{"id", msg_id}, {"user", user}, {"comment", text}});
}

// The loudest sample of the service's answer as the open mixer decodes it.
int answer_peak() {
    const std::string& mp3 = krv::fakes::FakeVoiceService::answer_mp3();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(mp3.data(), static_cast<int>(mp3.size())), 1);
    if (!chunk) return 1;
    const auto* s = reinterpret_cast<const std::int16_t*>(chunk->abuf);
    const int peak = DiskAudio::peak(std::vector<std::int16_t>(s, s + chunk->alen / 2));
    Mix_FreeChunk(chunk);
    return peak;
}

class ChatReadingTest : public ProgramRoomTest {
protected:
    void SetUp() override {
        ProgramRoomTest::SetUp();
        ::setenv("KRV_VOICE_URL", voice.url().c_str(), 1);
        write_state(R"({"settings": {"tts_volume": 0.45}})");
        sim.add_scenario_room("sohbet",
                              {F{0.1, F::Action::send, krv::livesim::connect_message()},
                               F{0.2, F::Action::send, comment_frame(1, "zeynep", "daha önce yazdım")},
                               F{3.0, F::Action::send, comment_frame(2, "zeynep", "amk")},
                               F{3.2, F::Action::send, comment_frame(3, "zeynep", "Merhaba arkadaşlar nasılsınız")},
                               F{120.0, F::Action::send, krv::livesim::end_message()}});
        internet_check_interval_s = 0.3;
        start(KRV_PROGRAM_DIR);  // the voice component sits beside the program
    }

    DiskAudio disk;  // before the program opens its mixer
    krv::fakes::FakeVoiceService voice;
};

}  // namespace

TEST_F(ChatReadingTest, AReadableCommentIsSpokenAtTheChatReadingVolume) {
    connect_to("sohbet");
    ASSERT_TRUE(wait_for([&] { return log_text(krv::EventLog::comment).contains("daha önce yazdım"); })) << diag.str();
    const std::size_t audio_from = disk.frames();
    // The streamer ticks "Aktif Et" in the general panel.
    launcher->chat_reading_box()->tts_enable_chk->setChecked(true);

    // The warm-up, then the one readable comment.
    ASSERT_TRUE(wait_for([&] { return voice.wait_for_ssml(2, std::chrono::milliseconds(0)); }, 20)) << diag.str();
    pump(1500);
    const auto requests = voice.requests();
    ASSERT_EQ(requests.size(), 2u) << diag.str();
    EXPECT_EQ(requests[0].text, "Sistem hazır.");
    EXPECT_EQ(requests[1].text, "Merhaba arkadaşlar nasılsınız");
    EXPECT_EQ(requests[1].voice, "Microsoft Server Speech Text to Speech Voice (tr-TR, EmelNeural)");

    EXPECT_EQ(log_text(krv::EventLog::comment).trimmed().toStdString(),
              "zeynep: daha önce yazdım [Herkes] (OKUNMAZ)\n"
              "[SİSTEM] Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak\n"
              "zeynep: amk [Herkes] (OKUNMAZ)\n"
              "zeynep: Merhaba arkadaşlar nasılsınız [Herkes] (OKUNUR)");

    // One half-second tone (the service's answer) at 45 % of its own level; the warm-up is silent.
    disk.wait_seconds(0.3);
    const auto samples = disk.left(audio_from, disk.frames());
    const auto [first, last] = DiskAudio::sounding(samples, 1000);
    EXPECT_NEAR(static_cast<double>(last - first) / DiskAudio::RATE, 0.5, 0.08);
    EXPECT_NEAR(static_cast<double>(DiskAudio::peak(samples)) / answer_peak(), 0.45, 0.04);
}

TEST_F(ChatReadingTest, ABusyVoiceServiceIsRetriedAndTheLabelsSaySo) {
    voice.fail_next(krv::fakes::VoiceFailure::unavailable, 2);
    krv::ui::ChatReadingBox* box = launcher->chat_reading_box();
    box->tts_enable_chk->setChecked(true);

    // The warm-up meets two refusals: the engine label counts down the back-off while the
    // chat-reading label still says the voice is being prepared.
    ASSERT_TRUE(wait_for([&] { return box->tts_engine_status_lbl->text().contains("erişilemiyor"); }, 10))
        << diag.str();
    EXPECT_TRUE(
        QRegularExpression("^Emel Neural sabit • Edge geçici olarak erişilemiyor • \\d+ sn sonra otomatik deneme$")
            .match(box->tts_engine_status_lbl->text())
            .hasMatch())
        << box->tts_engine_status_lbl->text().toStdString();
    EXPECT_EQ(box->tts_status_lbl->text(), "Siri: Hazırlanıyor...");

    // The third attempt is answered: both labels turn green.
    ASSERT_TRUE(wait_for([&] { return box->tts_status_lbl->text() == "Siri: Açık ve hazır"; }, 20))
        << box->tts_status_lbl->text().toStdString() << "\n"
        << diag.str();
    EXPECT_EQ(box->tts_engine_status_lbl->text(), "Aktif: Türkçe Edge • Emel Neural (Sabit) • voxora 7.2.8");
    EXPECT_EQ(voice.requests().size(), 3u);
}

TEST_F(ChatReadingTest, WhenTheInternetReturnsTheVoiceIsPreparedAgain) {
    krv::ui::ChatReadingBox* box = launcher->chat_reading_box();
    box->tts_enable_chk->setChecked(true);
    ASSERT_TRUE(wait_for([&] { return box->tts_status_lbl->text() == "Siri: Açık ve hazır"; }, 20)) << diag.str();
    ASSERT_EQ(voice.requests().size(), 1u);

    // The maker's service (the reachability probe) goes away and comes back.
    service->stop();
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: İNTERNET YOK"; }, 20));
    service->start();
    ASSERT_TRUE(wait_for([&] { return status() == "DURUM: BEKLENİYOR"; }, 20));

    // Chat reading is still on: a fresh warm-up prepares the voice and the labels end ready.
    ASSERT_TRUE(voice.wait_for_ssml(2, std::chrono::seconds(10))) << diag.str();
    EXPECT_EQ(voice.requests().at(1).text, "Sistem hazır.");
    ASSERT_TRUE(wait_for([&] { return box->tts_status_lbl->text() == "Siri: Açık ve hazır"; }, 10))
        << box->tts_status_lbl->text().toStdString();
}

TEST_F(ChatReadingTest, ClosingDuringASlowSynthesisEndsTheProgramWithinASecond) {
    // The voice service takes the request and keeps it open for a minute.
    voice.set_slow_delay(std::chrono::seconds(60));
    voice.fail_next(krv::fakes::VoiceFailure::slow);
    launcher->chat_reading_box()->tts_enable_chk->setChecked(true);
    ASSERT_TRUE(voice.wait_for_ssml(1, std::chrono::seconds(10))) << diag.str();
    pump(200);

    // The close button, then everything the program's end waits for (its worker threads).
    const auto closed_at = std::chrono::steady_clock::now();
    launcher->root().close();
    launcher.reset();
    const auto took = std::chrono::steady_clock::now() - closed_at;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}
