// Profile sharing between two accounts on two app-data folders through the service stand-in:
// A exports from the window, B imports the code (and again), B's program then plays the
// imported sound for a mapped gift. Refused codes, an ended session and a window closed during
// an import change nothing.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScreen>
#include <cmath>

#include "integration/sound/disk_audio.h"
#include "room_fixture.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"  // last: Xlib's macros
#include "ui/theme.h"

namespace {

using krv::sound::testing::DiskAudio;
using F = krv::livesim::TimedFrame;

// A mono 16-bit WAV: a sine of `hz` at half of full scale.
std::string tone_wav(double seconds, double hz) {
    const int rate = 44100;
    // For example, 0.3 s at 44,100 frames per second gives 13,230 frames, which is 26,460 bytes of
    // samples.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string pcm;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * hz * i / rate));
        // WAV stores samples with the low byte first, whatever the byte order of the machine, so
        // each one is split by hand.
        pcm.push_back(static_cast<char>(s & 0xff));
        pcm.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    // The casts to char keep just the low eight bits of each shifted value, which gives
    // little-endian fields.
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, hence 36 plus
    // the samples. One channel of 2 bytes gives rate * 2 bytes per second and a block size of 2.
    return "RIFF" + u32(36 + pcm.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) +
           u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm;
}

// Binary mode keeps the bytes exact, because the tests compare whole files with it. A file that
// cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

krv::Json read_json(const fs::path& p) {
    return krv::Json::parse(read_file(p));
}

// One finished gift with no combo, matching the gift_key that the test's state maps. The late end
// keeps the room open while the sound is recorded and measured.
std::vector<F> one_rose_room() {
    krv::live::WireJson user{{"user_id", "71"}, {"unique_id", "mehmet"}, {"nickname", "mehmet"}};
    krv::live::WireJson gift{
        {"id", "eba3a9bb"}, {"name", "Rose"}, {"type", 1}, {"diamond_count", 1}, {"repeat_count", 1}};
    krv::live::WireJson e{{"id", 5001},        {"user", user},       {"gift", gift},
                          {"repeat_count", 1}, {"streaking", false}, {"repeat_end", 1}};
    return {F{0.1, F::Action::send, krv::livesim::connect_message()},
            F{1.0, F::Action::send, krv::livesim::event_message(krv::live::EventKind::gift, e)},
            F{120.0, F::Action::send, krv::livesim::end_message()}};
}

// Answers the next yes/no question as soon as it shows.
void answer_next_question(bool yes) {
    // Call this before the click that raises the question: a message box can hold that click in
    // its own event loop, and the timer still fires there.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, yes] {
        // The transfer window is modal too, so the active modal widget may not be a question yet.
        // The cast then gives null and the next tick, 20 ms later, looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (auto* b : box->buttons()) {
            if (b->text() == (yes ? "Evet" : QString::fromUtf8("Hayır"))) b->click();
        }
        // The timer is still inside its own signal here, so deletion is left to the event loop,
        // and stop() keeps it from ticking again until then.
        timer->deleteLater();
        timer->stop();
    });
    timer->start(20);
}

// Two accounts share one service and one simulator but have separate data folders, "a" and "b".
// The service and the simulator are up when SetUp ends; each test starts the programs itself
// through start(who).
class ProfileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
        krv::ui::apply_theme(*qApp);  // the look the program sets before its first window
        ASSERT_NE(x.display, nullptr) << "could not start Xvfb";
        ::setenv("DISPLAY", x.name.c_str(), 1);
        dir = krv::testing::make_temp_folder("e2e-profile");
        port = free_port();
        service = std::make_unique<ServiceProcess>(dir / "service.sqlite", port);
        fs::create_directories(dir);
        // Each account is created in the service, and the same e-mail and password go into that
        // user's config.json, from which the program signs in without a form.
        for (const char* who : {"a", "b"}) {
            fs::create_directories(dir / who / "Korvane");
            ASSERT_TRUE(service->add_user(std::string(who) + "@krv.local", "Uzun-Gizli-Sifre-42"));
            std::ofstream(dir / who / "Korvane" / "config.json")
                << R"({"email": ")" << who << R"(@krv.local", "password": "Uzun-Gizli-Sifre-42"})";
        }
        service->start();
        // Waits in steps of 20 ms, at most 250 of them, so about 5 seconds, while Qt events keep
        // running.
        for (int i = 0; i < 250 && !service->answering(); ++i) pump(20);
        sim.add_scenario_room("gul", one_rose_room());
        sim.start();
    }
    void TearDown() override {
        sim.stop();
        // The service keeps its database inside dir, so it is ended before the folder is removed.
        service.reset();
        fs::remove_all(dir);
    }

    // The caller owns the program and must destroy it before the fixture goes, since it writes its
    // diagnostics to the fixture's diag. Only the data folder depends on `who`.
    std::unique_ptr<krv::KorvaneLauncher> start(const char* who) {
        krv::KorvaneLauncher::Options o;
        o.paths = krv::AppPaths::for_folders(dir, fs::path(KRV_TEST_RESOURCES), dir / who / "Korvane");
        o.diagnostics = &diag;
        o.services.service_url = "http://127.0.0.1:" + std::to_string(port);
        // The probe goes to an address on this machine, so the test does not depend on the real
        // site.
        o.services.tiktok_probe_url = "http://127.0.0.1:9/";
        o.services.live_url = sim.base_url();
        o.probe_timeout_s = 1.0;
        auto l = std::make_unique<krv::KorvaneLauncher>(o);
        l->start();
        // This is an EXPECT because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(l->dashboard(), nullptr) << diag.str();
        return l;
    }
    fs::path state_file(const char* who) { return dir / who / "Korvane" / "launcher_config.json"; }
    fs::path sound_dir(const char* who) { return dir / who / "Korvane" / "ses-efektler"; }

    static krv::ui::ProfileTransferWindow* open_window(krv::KorvaneLauncher& l) {
        l.profile_transfer().open_profile_transfer_modal();
        return l.profile_transfer().window();
    }
    // Presses import with `code`, answers the question, waits for the result's status.
    static QString import_code(krv::KorvaneLauncher& l, const QString& code, bool expect_question = true) {
        // The window must already be open, as this helper only fetches it.
        auto* w = l.profile_transfer().window();
        w->code_entry->setText(code);
        // Where no question is due the timer is not armed; otherwise it would stay alive and
        // answer some later question.
        if (expect_question) answer_next_question(true);
        w->import_btn->click();
        // Both conditions matter: the button is usable again and no request is still under way, so
        // the status read below is the final one.
        EXPECT_TRUE(
            wait_for([&] { return w->import_btn->isEnabled() && l.profile_transfer().requests_running() == 0; }, 30));
        pump(100);
        return w->status_lbl->text();
    }

    DiskAudio disk;  // before any program opens its mixer
    krv::testing::XvfbDisplay x;
    fs::path dir;
    int port = 0;
    std::unique_ptr<ServiceProcess> service;
    std::ostringstream sim_log, diag;
    // Declared after sim_log, which it is given, so that it is destroyed before that stream.
    krv::livesim::LiveSimServer sim{sim_log};
};

// The test runs in stages that build on each other: A exports, B is refused twice, imports,
// imports again, closes the window during an import, loses its session and at last plays the
// sound. B's state file carries over from stage to stage, so their order matters.
TEST_F(ProfileTransferTest, AnAccountsSetUpTravelsByCodeWithItsSoundsAndPlaysOnTheOtherMachine) {
    // The two tones differ in pitch and length, so a swapped or damaged file shows up in the byte
    // comparison and in the measured length.
    const std::string gul = tone_wav(0.3, 440), alkis = tone_wav(0.2, 660);
    std::ofstream(state_file("a")) << R"json({
  "actions": [
    {"id": "a1", "name": "Gül", "enabled": true, "keys": "ctrl+1", "sound": "gul-sesi.wav", "sound_volume": 100},
    {"id": "a2", "name": "Alkış", "enabled": true, "keys": "ctrl+2", "sound": "kendi-alkis.wav", "sound_volume": 0},
    {"id": "a3", "name": "Para", "enabled": true, "keys": "", "sound": "coin-pickup.mp3", "sound_volume": 50}
  ],
  "mappings": [
    {"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png", "gift_name": "Rose (1)", "action_id": "a1"},
    {"id": "m2", "trigger_type": "Takip", "action_id": "a2"}
  ],
  "settings": {"tiktok_username": "gul_odasi", "like_min": 250, "tts_scope": "Moderatörler", "tts_rate_percent": 20,
               "gift_from_chat_only": true}
})json";
    // The sound files are in place before A starts, under the names that its actions use.
    fs::create_directories(sound_dir("a"));
    std::ofstream(sound_dir("a") / "gul-sesi.wav", std::ios::binary) << gul;
    std::ofstream(sound_dir("a") / "kendi-alkis.wav", std::ios::binary) << alkis;

    QString code;
    {
        // A's program lives only in this block, so it is gone before B's starts; just the code is
        // carried out of it.
        auto a = start("a");
        a->root().show();  // the dashboard behind the window, as a user sees it
        auto* w = open_window(*a);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Ayar Paylaşımı"));
        EXPECT_TRUE(w->isModal());
        // Saved beside the temporary folder, not in it, so the picture outlives TearDown.
        w->grab().save((dir.parent_path() / "krv-profile-window.png").c_str());
        w->export_btn->click();
        // Checked right after the click, before wait_for lets the event loop deliver the answer.
        EXPECT_FALSE(w->export_btn->isEnabled());
        EXPECT_EQ(w->status_lbl->text(), "Ayar kodu oluşturuluyor...");
        ASSERT_TRUE(wait_for([&] { return w->export_btn->isEnabled(); }, 30)) << diag.str();
        EXPECT_EQ(w->status_lbl->text(), QString::fromUtf8("Kod hazır. Yalnız güvendiğiniz kullanıcıyla paylaşın."));
        code = w->code_field->text();
        EXPECT_TRUE(krv::net::is_transfer_code(code.toStdString())) << code.toStdString();
        // The whole screen, the window over the dashboard, for a look by eye.
        pump(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save((dir.parent_path() / "krv-profile-screen.png").c_str());
        w->copy_btn->click();
        EXPECT_EQ(QApplication::clipboard()->text(), code);
        EXPECT_EQ(w->status_lbl->text(), QString::fromUtf8("Paylaşım kodu kopyalandı."));
    }

    // B starts with an action and a like_min of its own. The import must replace them: afterwards
    // there are exactly A's three actions, and 900 has become 250.
    std::ofstream(state_file("b")) << R"json({"actions": [{"id": "b1", "name": "Eski", "keys": "f1"}],
                                             "settings": {"like_min": 900}})json";
    auto b = start("b");
    auto* w = open_window(*b);
    ASSERT_NE(w, nullptr);
    // Taken after the start, so anything the program writes while starting is already in it.
    const std::string before = read_file(state_file("b"));

    // Refused before anything is sent; an unknown code; an ended session.
    EXPECT_EQ(import_code(*b, "KRV-ABCD-EFGH-JKO2", false), QString::fromUtf8("Paylaşım kodu biçimi geçersiz."));
    // The refused code has the same group lengths as the unknown one below, which passes the
    // format check, so its characters are what is refused. No request may be left running for it.
    EXPECT_EQ(b->profile_transfer().requests_running(), 0u);
    EXPECT_EQ(import_code(*b, "KRV-ZZZZ-ZZZZ-ZZZZ"), QString::fromUtf8("Bu paylaşım koduna ait ayar bulunamadı."));
    EXPECT_EQ(read_file(state_file("b")), before);

    // The real code, typed in lower case with blanks around it.
    const QString typed = "  " + code.toLower() + " ";
    // Both lists hold the default blocked terms: the local one stays.
    EXPECT_EQ(import_code(*b, typed),
              QString::fromUtf8("Tüm ayarlar aktarıldı; daha kapsamlı olan mevcut küfür listeniz korundu."));
    // Read back from disk, so this checks what was saved and not just what the program holds in
    // memory.
    const krv::Json state = read_json(state_file("b"));
    ASSERT_EQ(state["actions"].size(), 3u) << state.dump(2);
    EXPECT_EQ(state["actions"][0].dump(),
              krv::make_action_record("a1", "Gül", true, "ctrl+1", "gul-sesi.wav", 100).dump());
    // A's file has volume 0 for this action, and the imported record holds 80.
    EXPECT_EQ(state["actions"][1].dump(),
              krv::make_action_record("a2", "Alkış", true, "ctrl+2", "kendi-alkis.wav", 80).dump());
    EXPECT_EQ(state["actions"][2]["sound"], "coin-pickup.mp3");  // from the receiver's own pack
    ASSERT_EQ(state["mappings"].size(), 2u);
    EXPECT_EQ(state["mappings"][0]["gift_key"], "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png");
    EXPECT_EQ(state["settings"]["like_min"], 250);
    EXPECT_EQ(state["settings"]["tts_scope"], "Moderatörler");
    EXPECT_EQ(state["settings"]["tts_rate_percent"], 20);
    EXPECT_EQ(state["settings"]["tiktok_username"], "gul_odasi");
    // A's file does not set this key, yet the imported settings hold it as false.
    EXPECT_EQ(state["settings"]["tts_enabled"], false);
    EXPECT_FALSE(state["settings"].contains("gift_from_chat_only"));  // does not travel
    EXPECT_EQ(read_file(sound_dir("b") / "gul-sesi.wav"), gul);
    EXPECT_EQ(read_file(sound_dir("b") / "kendi-alkis.wav"), alkis);
    EXPECT_EQ(b->dashboard()->u_entry->text(), "gul_odasi");
    ASSERT_NE(b->chat_reading_box(), nullptr);  // the general panel was rebuilt from the new settings
    EXPECT_EQ(b->chat_reading_box()->scope(), "Moderatörler");

    // The same code again keeps both sounds, under their own names.
    const QString again = import_code(*b, code);
    // Only the opening words are compared, since the rest of the message can vary.
    EXPECT_TRUE(again.startsWith(QString::fromUtf8("Tüm ayarlar"))) << again.toStdString();
    EXPECT_EQ(read_file(sound_dir("b") / "gul-sesi.wav"), gul);
    EXPECT_EQ(read_file(sound_dir("b") / "kendi-alkis.wav"), alkis);
    // The action still names the plain file, so the second import did not switch it to a renamed
    // copy.
    EXPECT_EQ(read_json(state_file("b"))["actions"][0]["sound"], "gul-sesi.wav");
    // Neither renamed copies nor temporary files may remain in the sound folder. rfind with
    // position 0 matches only at the start of the name, so a result of 0 means the name has that
    // prefix.
    for (const auto& e : fs::directory_iterator(sound_dir("b"))) {
        EXPECT_EQ(e.path().filename().string().find("aktarim"), std::string::npos) << e.path();
        EXPECT_NE(e.path().filename().string().rfind(".krv-profile-", 0), 0u) << e.path();
    }

    // A window closed while its import runs applies nothing.
    b->state().set_setting("like_min", 777);
    // 777 differs from the 250 in the shared profile, so an import applied after the close would
    // change the file.
    b->state().save_state();
    const std::string edited = read_file(state_file("b"));
    w->code_entry->setText(code);
    answer_next_question(true);
    w->import_btn->click();
    // Closed straight after the click, before the wait below gives the running request time to
    // finish.
    w->close();
    ASSERT_TRUE(wait_for([&] { return b->profile_transfer().requests_running() == 0; }, 30));
    // A late handler gets some more time to act before the file is compared.
    pump(300);
    EXPECT_EQ(read_file(state_file("b")), edited);

    // An ended session: the service asks for a new sign-in and nothing changes.
    w = open_window(*b);
    // The session ends while the window is open, so the import is tried from a window that was
    // opened when signed in.
    b->signin().logout();
    EXPECT_EQ(import_code(*b, code), QString::fromUtf8("Oturum doğrulanamadı. Yeniden giriş yapın."));
    EXPECT_EQ(read_file(state_file("b")), edited);
    w->close();

    // B's program runs the mapped action with the imported sound for a Rose.
    const std::size_t audio_from = disk.frames();
    // The import put A's room name in this field; the simulator's room is called "gul".
    b->dashboard()->u_entry->setText("gul");
    b->dashboard()->conn_btn->click();
    ASSERT_TRUE(wait_for([&] { return b->dashboard()->status_lbl->text() == "DURUM: BAĞLANDI"; })) << diag.str();
    // The tone peaks at 16000, so passing 8000 shows that it is playing and not just silence or
    // faint noise.
    ASSERT_TRUE(wait_for([&] { return DiskAudio::peak(disk.left(audio_from, disk.frames())) > 8000; }, 20));
    // The tone lasts 0.3 s, so another 0.5 s makes sure its end is recorded too.
    disk.wait_seconds(0.5);
    const auto samples = disk.left(audio_from, disk.frames());
    const auto [first, last] = DiskAudio::sounding(samples, 1000);
    // The tolerance allows 0.25 to 0.35 s, which rules out the other imported tone of 0.2 s.
    EXPECT_NEAR(static_cast<double>(last - first) / DiskAudio::RATE, 0.3, 0.05);  // the 0.3 s imported tone
    // A peak between 14,400 and 17,600 passes, so the sound is played at about the level stored in
    // the file.
    EXPECT_NEAR(DiskAudio::peak(samples) / 16000.0, 1.0, 0.1);                    // at volume 100
}

}  // namespace
