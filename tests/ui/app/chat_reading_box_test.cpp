// The general panel's chat-reading box in the running program: what it shows from the
// settings, and what its controls do.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>

#include "launcher_fixture.h"
#include "ui/event_log_block.h"

namespace {

QString comment_log(krv::KorvaneLauncher& launcher) {
    auto& logs = dynamic_cast<krv::ui::QtEventLogs&>(launcher.event_logs());
    return logs.block(krv::EventLog::comment)->text_box()->toPlainText();
}

class ChatReadingBoxTest : public LauncherTest {};

}  // namespace

TEST_F(ChatReadingBoxTest, ShowsTheSettingsAndDrivesChatReading) {
    write_signin("yayinci@krv.local", service.password);
    write_state(R"({"settings": {"tts_volume": 0.555, "tts_scope": "Arkadaşlar", "tts_rate_percent": -25,
                                 "tts_profanity_filter_enabled": false}})");
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    krv::ui::ChatReadingBox* box = launcher->chat_reading_box();
    ASSERT_NE(box, nullptr);

    EXPECT_FALSE(box->tts_enable_chk->isChecked());  // chat reading always starts off
    EXPECT_EQ(box->tts_status_lbl->text(), "Siri: Kapalı");
    EXPECT_EQ(box->tts_volume->value(), 55);
    EXPECT_FALSE(box->tts_scope_radios[0]->isChecked());  // an unknown scope chooses neither
    EXPECT_FALSE(box->tts_scope_radios[1]->isChecked());
    EXPECT_FALSE(box->tts_profanity_chk->isChecked());
    EXPECT_EQ(box->tts_blocked_terms_box->toPlainText().split('\n').size(), 53);  // the default list
    EXPECT_EQ(box->tts_rate_value_lbl->text(), "Hız: -25%  (0.75x)");
    EXPECT_EQ(box->tts_pitch_value_lbl->text(), "Pitch: +0  •  Normal");
    // No voice component beside this test's program, nor the update tool: the repair that
    // starts with the program fails, and the label says why.
    EXPECT_TRUE(wait_for([&] {
        return box->tts_engine_status_lbl->text().startsWith(
            "Edge TTS güncellenemedi • OSError: krv-voxora-update başlatılamadı");
    })) << box->tts_engine_status_lbl->text().toStdString();

    // Enter in the test entry runs the chat test once and goes no further.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->tts_test_entry, &enter);
    EXPECT_TRUE(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] ENGELLENDİ • Testuser: \(boş\) • Boş mesaj\n$)")
                    .match(box->tts_test_log->toPlainText())
                    .hasMatch())
        << box->tts_test_log->toPlainText().toStdString();

    box->tts_enable_chk->setChecked(true);
    EXPECT_EQ(launcher->state().setting("tts_enabled"), true);
    EXPECT_EQ(box->tts_status_lbl->text(), "Siri: Hazırlanıyor...");
    EXPECT_TRUE(comment_log(*launcher).endsWith("[SİSTEM] Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak\n"));

    box->tts_pitch_slider->setValue(-10);
    EXPECT_EQ(box->tts_pitch_value_lbl->text(), "Pitch: -10  •  Daha kalın");
    box->tts_volume->setValue(35);
    box->tts_scope_radios[1]->click();
    std::ifstream saved_file(dir / "Korvane" / "launcher_config.json");
    const krv::Json saved = krv::Json::parse(saved_file);
    EXPECT_EQ(saved["settings"]["tts_pitch_hz"], -10);
    EXPECT_DOUBLE_EQ(saved["settings"]["tts_volume"].get<double>(), 0.35);
    EXPECT_EQ(saved["settings"]["tts_scope"], "Moderatörler");

    // The voice test needs the component: it says so.
    box->tts_voice_test_btn->click();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(),
              "Edge Türkçe ses hazırlanıyor. Güncelleme otomatik yapılıyor...");

    box->tts_enable_chk->setChecked(false);
    EXPECT_EQ(box->tts_status_lbl->text(), "Siri: Kapalı");
    EXPECT_TRUE(comment_log(*launcher).endsWith("[SİSTEM] Siri Kapalı - ses anında durduruldu\n"));
}

TEST_F(ChatReadingBoxTest, EachSecondPinsTheVoiceAndRetriesTheRepairAfterItsWait) {
    write_signin("yayinci@krv.local", service.password);
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    auto& update = launcher->voxora_update();
    // The start-up repair fails at once (no update tool here) and waits 5 s before a silent retry.
    ASSERT_TRUE(wait_for([&] { return !update.update_in_progress() && !update.update_error().empty(); }));
    EXPECT_LE(update.silent_retry_wait(), 5.0);

    launcher->state().set_setting("tts_engine", "sapi");
    launcher->state().set_setting("tts_edge_voice", "en-US-GuyNeural");
    EXPECT_TRUE(wait_for([&] {
        return launcher->state().setting("tts_engine") == "edge" &&
               launcher->state().setting("tts_edge_voice") == "tr-TR-EmelNeural";
    }));
    // Once the wait is over the refresh starts the repair again; its failure doubles the wait.
    EXPECT_TRUE(krv::testing::wait_for([&] { return update.silent_retry_wait() > 6.0; }, 10));
}
