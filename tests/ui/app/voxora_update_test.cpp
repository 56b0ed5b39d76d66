// The voice component repaired while the program runs: what the engine label and the notice
// line show from the first failed attempt to the ready voice.
#include <stdlib.h>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "fakes/voice/fake_voice_service.h"
#include "launcher_fixture.h"
#include "speech/component_manifest.h"

namespace {

class VoxoraUpdateTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        keys = krv::speech::make_publisher_keys();
        std::ofstream(dir / "publisher.secret") << keys.secret_key;
        ::setenv("KRV_UPDATE_PUBLIC_KEY", keys.public_key.c_str(), 1);
        ::setenv("KRV_VOICE_URL", voice.url().c_str(), 1);
        // The service serves releases from a folder that is empty for now.
        const int port = service.port();
        service.stop();
        service.components = dir / "components";
        fs::create_directories(service.components);
        service.start(port);
        // The update tool sits beside the program; no component does.
        fs::create_symlink(VOXORA_UPDATE_TOOL, dir / "krv-voxora-update");
    }
    void TearDown() override {
        ::unsetenv("KRV_UPDATE_PUBLIC_KEY");
        ::unsetenv("KRV_VOICE_URL");
        LauncherTest::TearDown();
    }
    bool publish(const char* version) {
        const std::string cmd = std::string("'") + KRV_SERVICE_BIN + "' voxora publish --file '" +
                                VOXORA_7_2_9_LIBRARY + "' --version " + version + " --signing-key '" +
                                (dir / "publisher.secret").string() + "' --components '" +
                                (dir / "components").string() + "' >/dev/null";
        return std::system(cmd.c_str()) == 0;
    }

    krv::speech::PublisherKeys keys;
    krv::fakes::FakeVoiceService voice;
};

}  // namespace

TEST_F(VoxoraUpdateTest, TheLabelsFollowTheUpdateUntilTheVoiceIsReady) {
    write_signin("yayinci@krv.local", service.password);
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    krv::ui::ChatReadingBox* box = launcher->chat_reading_box();
    QLabel* engine = box->tts_engine_status_lbl;
    box->tts_enable_chk->setChecked(true);  // the warm-up waits for the voice to be ready

    // The start-up repair finds nothing published: the reason stays on the label, and the
    // silent retries wait (5 s first) instead of running again at every refresh.
    ASSERT_TRUE(wait_for([&] { return engine->text().startsWith("Edge TTS güncellenemedi"); }))
        << engine->text().toStdString();
    EXPECT_EQ(engine->text(), "Edge TTS güncellenemedi • Güncelleme bildirimi alınamadı (HTTP 404).");

    // The maker publishes 7.2.9 (no silent retry runs meanwhile); the streamer tests the voice.
    ASSERT_TRUE(wait_for([&] { return !launcher->voxora_update().update_in_progress(); }));
    ASSERT_TRUE(publish("7.2.9"));
    box->tts_voice_test_btn->click();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(),
              "Edge Türkçe ses hazırlanıyor. Güncelleme otomatik yapılıyor...");
    EXPECT_EQ(engine->text(), "Edge Türkçe ses hazırlanıyor • güncelleme kontrol ediliyor...");

    // Installed, reloaded and warmed up without a restart.
    ASSERT_TRUE(krv::testing::wait_for(
        [&] { return engine->text() == "Aktif: Türkçe Edge • Emel Neural (Sabit) • voxora 7.2.9"; }, 30))
        << engine->text().toStdString() << "\n"
        << diag.str();
    // The warm-up speaks once the voice is active; the status line says ready when it is done.
    ASSERT_TRUE(voice.wait_for_ssml(1, std::chrono::seconds(5)));
    EXPECT_TRUE(krv::testing::wait_for([&] { return box->tts_status_lbl->text() == "Siri: Açık ve hazır"; }, 10))
        << box->tts_status_lbl->text().toStdString();
    EXPECT_EQ(voice.requests().at(0).text, "Sistem hazır.");
    EXPECT_TRUE(fs::exists(dir / "Korvane" / "voxora" / "voxora.json"));
    launcher->root().grab().save(
        QString::fromStdString((fs::temp_directory_path() / "krv-voxora-update.png").string()));
}
