/*
 * Starts the whole launcher on a temporary folder and a local web service, then checks what a user
 * would find: the rewritten state file, the main window, popups, notices and the screen chosen at
 * start. Files a test needs are written before make(), because start-up reads them and has saved
 * the state by the time make() returns. Later changes, such as a lost connection, come through the
 * event loop, so those tests wait with a time limit. The service's port ties the two sides
 * together: a test that stops the service must start it again on the same port.
 */
#include "launcher_fixture.h"

namespace {

// 200 characters but 300 bytes in UTF-8, as "a" takes one byte and "ş" two. A limit counted in
// bytes would cut elsewhere: 160 bytes hold only 107 of these characters.
std::string gift_name_200() {
    std::string s;
    for (int i = 0; i < 200; ++i) s += (i % 2 ? "ş" : "a");
    return s;
}

}  // namespace

TEST_F(LauncherTest, FirstStartWritesTheNormalisedStateInTheExactFormat) {
    // The actions cover the spellings of "enabled", the mappings cover duplicates and missing
    // fields, and the settings mix values to reset, to keep and to pass through.
    write_state(R"json({
  "settings": {"like_min": "150", "tts_enabled": true, "tts_engine": "other", "tts_voice_id": "x",
               "tts_blocked_terms": [], "streamer_note": "özel ayar"},
  "actions": [
    {"id": "a1", "name": "Kalp", "enabled": "Hayır", "keys": "ctrl+1"},
    {"id": "a2", "name": "Gül", "enabled": " Pasif "},
    {"id": "a3", "name": "Ok", "enabled": "evet"},
    {"id": "a4", "name": "N", "enabled": null},
    {"id": "a5", "name": "Z", "enabled": 0},
    {"id": "a6", "name": "B", "enabled": 1},
    {"id": "a7", "name": "M"}
  ],
  "mappings": [
    {"id": "m1", "trigger_type": "Takip", "action_id": "a1"},
    {"id": "m2", "trigger_type": "Takip", "action_id": "a1"},
    {"id": "m3", "trigger_type": "Hediye", "gift_key": "Rose-1-5655", "action_id": "a2"},
    {"id": "m4", "trigger_type": "Hediye", "gift_key": "Rose-1-5655", "action_id": "a3"},
    {"id": "m5", "trigger_type": "Beğeni (>=50)", "action_id": "a3"},
    {"id": "m6", "trigger_type": "Like", "action_id": "a3"},
    {"id": "m7", "action_id": "a4"},
    {"id": "m8", "trigger_type": "Paylaş", "gift_key": "TikTok-1-5269", "action_id": "a5"},
    {"trigger_type": "Abone", "action_id": "a6"},
    {"trigger_type": "Abone", "action_id": "a7"},
    {"id": "m11", "trigger_type": "Hediye", "gift_key": "GG-1-6064", "gift_name": ")json" +
                gift_name_200() + R"json(", "action_id": "a6"}
  ]
})json");
    auto launcher = make();
    const std::string saved = read(dir / "Korvane" / "launcher_config.json");
    krv::Json j = krv::Json::parse(saved);

    // Format: 2-space indentation, ": ", non-ASCII as itself, no BOM.
    EXPECT_NE(saved.find("\n  \"actions\": [\n    {\n      \"id\": \"a1\",\n"), std::string::npos);
    EXPECT_NE(saved.find("\"Gül\""), std::string::npos);
    // rfind with position 0 can match only at the very start, so this holds only if the first byte
    // is the brace.
    EXPECT_NE(saved.rfind("{", 0), std::string::npos);
    // Formatting the parsed file again must give the same bytes, which covers the key order and
    // spacing that the samples above do not reach.
    EXPECT_EQ(saved, krv::format_state_json(j));

    std::vector<bool> enabled;
    for (auto& a : j["actions"]) enabled.push_back(a["enabled"].get<bool>());
    // In order: "Hayır", " Pasif " with its spaces, "evet", null, 0, 1 and no field at all. An
    // explicit null switches the action off, while a missing field leaves it on.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false, false, true, true}));

    std::vector<std::string> kinds;
    for (auto& m : j["mappings"])
        kinds.push_back(m["trigger_type"].get<std::string>() + "/" + m["action_id"].get<std::string>());
    // Eleven mappings become seven. m2 replaces m1, m4 replaces m3 because both name the same
    // gift, the two like triggers merge into one with the threshold 100, and m7 goes for want of a
    // trigger. The two "Abone" entries both stay, since their actions differ.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Takip/a1", "Hediye/a3", "Beğeni (>=100)/a3", "Paylaş/a5", "Abone/a6",
                                               "Abone/a7", "Hediye/a6"}));
    EXPECT_EQ(j["mappings"][0]["id"], "m2");
    // Only gift triggers keep a gift key; this is m8, a share that came with one.
    EXPECT_EQ(j["mappings"][3]["gift_key"], "");
    // The two "Abone" entries came without ids, so start-up has to give them distinct ones.
    EXPECT_NE(j["mappings"][4]["id"], j["mappings"][5]["id"]);
    EXPECT_FALSE(j["mappings"][4]["id"].get<std::string>().empty());
    EXPECT_EQ(krv::utf8_length(j["mappings"][6]["gift_name"].get<std::string>()), 160u);

    const krv::Json& s = j["settings"];
    // Kept in a named variable because items() only refers to the object; looping over a temporary
    // would leave that reference dangling.
    const krv::Json defaults = krv::default_settings();
    for (auto& [key, value] : defaults.items()) EXPECT_TRUE(s.contains(key)) << key;
    // Chat reading was stored as on, but every start begins with it off.
    EXPECT_EQ(s["tts_enabled"], false);
    EXPECT_EQ(s["tts_engine"], "edge");
    EXPECT_EQ(s["tts_voice_id"], "");
    // The number typed as text stays text; it is not converted.
    EXPECT_EQ(s["like_min"], "150");
    // An empty list counts as unset and is filled with the default terms.
    EXPECT_EQ(s["tts_blocked_terms"].size(), 53u);
    // The setting the program does not know survives and comes last, after the known ones.
    EXPECT_EQ(s.back(), "özel ayar");

    // A second start changes no byte.
    launcher.reset();
    // The ids made up for the "Abone" entries are now in the file, so this also shows that they
    // are kept and not drawn again.
    auto again = make();
    EXPECT_EQ(read(dir / "Korvane" / "launcher_config.json"), saved);
}

TEST_F(LauncherTest, UnparsableStateFileIsPreservedBesideTheNewOne) {
    write_state("{\"actions\": [ this is not json");
    auto launcher = make();
    int preserved = 0;
    for (auto& e : fs::directory_iterator(dir / "Korvane")) {
        // Only the prefix is compared, as the rest of the name is chosen at run time.
        if (e.path().filename().string().rfind("launcher_config.json.unreadable-", 0) == 0) {
            ++preserved;
            EXPECT_EQ(read(e.path()), "{\"actions\": [ this is not json");
        }
    }
    // Exactly one copy: the damaged text is neither lost nor saved twice.
    EXPECT_EQ(preserved, 1);
    EXPECT_EQ(krv::Json::parse(read(dir / "Korvane" / "launcher_config.json"))["settings"], krv::default_settings());
    EXPECT_TRUE(fs::is_directory(dir / "Korvane" / "ses-efektler"));
}

TEST_F(LauncherTest, MainWindowTitleAndSizes) {
    auto launcher = make();
    auto& w = launcher->root();
    EXPECT_EQ(w.windowTitle().toStdString(), "KRV VANTRO PC • v1.1.13");
    EXPECT_EQ(w.size(), QSize(1280, 780));
    EXPECT_EQ(w.minimumSize(), QSize(1100, 700));
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(LauncherTest, CloseTwiceShutsDownOnceAndNothingRunsAfterwards) {
    auto launcher = make();
    int ran = 0;
    // No event loop runs between here and the close, so this task is still waiting when shutdown
    // begins.
    launcher->post_ui([&] { ++ran; });
    const long long attempt = launcher->connect_attempt();
    launcher->root().close();
    launcher->root().close();
    EXPECT_TRUE(launcher->shutdown_started());
    EXPECT_TRUE(launcher->app_closing());
    // Raised by one although the window was closed twice: the second close did not repeat the
    // shutdown.
    EXPECT_EQ(launcher->connect_attempt(), attempt + 1);
    launcher->post_ui([&] { ++ran; });
    // Both ways a task could still run are tried, a direct pass over the queue and the event loop.
    launcher->ui_tasks().drain_pass();
    QApplication::processEvents();
    EXPECT_EQ(ran, 0);  // the waiting task was discarded, the late one dropped
    EXPECT_FALSE(launcher->state().setting("tts_enabled").get<bool>());
}

TEST_F(LauncherTest, UiTasksRunFromTheEventLoopAndFailuresAreReported) {
    auto launcher = make();
    std::vector<int> order;
    // Each task takes its own copy of i; the tasks run later, when the loop variable is gone.
    for (int i = 0; i < 450; ++i) launcher->post_ui([&order, i] { order.push_back(i); });
    launcher->post_ui([] { throw std::runtime_error("boom"); });
    // Passes of at most 200 tasks every 25 ms (the pass size is checked in the core's tests).
    auto reported = [&] { return diag.str().find("[KRV UI] ") != std::string::npos; };
    // Stops as soon as both results are in, or after 100 turns of 10 ms. The 451 tasks need at
    // least three passes: 200, 200 and 51.
    for (int i = 0; i < 100 && (order.size() < 450 || !reported()); ++i) pump(10);
    ASSERT_EQ(order.size(), 450u);
    // Sorted numbers mean the tasks ran in the order they were posted, across passes too.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    const std::string out = diag.str();
    const auto at = out.find("[KRV UI] ");
    ASSERT_NE(at, std::string::npos);
    // Compares to the end of the output, so a second report or trailing text would fail as well.
    EXPECT_EQ(out.substr(at), "[KRV UI] std::runtime_error: boom\n");
}

TEST_F(LauncherTest, PopupIsModalSizedAndCentred) {
    auto launcher = make();
    QSize size;
    QPoint pos;
    QString message, button;
    bool modal = false;
    // show_popup returns only once the dialog is closed, so the inspection is scheduled beforehand
    // and runs inside the dialog's own event loop. Accepting the dialog there is what lets the
    // test go on.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        modal = dialog->isModal();
        size = dialog->size();
        pos = dialog->pos();
        message = dialog->findChild<QLabel*>("popup_message")->text();
        button = dialog->findChild<QPushButton*>()->text();
        dialog->accept();
    });
    launcher->show_popup("Uyarı", "Bir şey oldu");
    EXPECT_TRUE(modal);
    EXPECT_EQ(size, QSize(360, 180));
    EXPECT_EQ(message, "Bir şey oldu");
    EXPECT_EQ(button, "Tamam");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const krv::Point expected = krv::center_position(360, 180, screen.width(), screen.height());
    EXPECT_EQ(pos, QPoint(expected.x, expected.y));
}

TEST_F(LauncherTest, NoticesShowOnlyOnTheDashboard) {
    auto launcher = make();
    ASSERT_EQ(launcher->dashboard(), nullptr);  // no stored sign-in: the sign-in screen
    launcher->notify("görünmez");               // nothing to show, nothing fails
    // Called directly, so the test gets a dashboard without signing in.
    launcher->screens().setup_dashboard();
    ASSERT_NE(launcher->dashboard(), nullptr);
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "");
    launcher->notify("Kaydedildi");
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Kaydedildi");
    // Uses the same label as ordinary notices and replaces the text there; the colour marks it as
    // an error.
    launcher->set_persistent_notice("Hata");
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Hata");
    EXPECT_NE(launcher->dashboard()->note_lbl->styleSheet().indexOf("#ff6b6b"), -1);
}

TEST_F(LauncherTest, StoredClearSigninShowsTheDashboardAndFollowsTheInternet) {
    // The service accepts only the exact lower-case address, so reaching the dashboard shows that
    // the spaces and capitals were removed before it was sent.
    write_signin("  Yayinci@KRV.local ", service.password);
    // Remembered because the launcher was given this address once; the service must come back on
    // the same port to be found.
    const int port = service.port();
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr);
    EXPECT_EQ(launcher->dashboard()->mail_lbl->text(), "y***i@krv.local");
    EXPECT_EQ(launcher->dashboard()->status_lbl->text(), "DURUM: BEKLENİYOR");
    // The clear password was used once and the file now holds only the protected form.
    const std::string stored = read(dir / "Korvane" / "config.json");
    // Neither the password's text nor a field of that name may remain in the file.
    EXPECT_EQ(stored.find(service.password), std::string::npos);
    EXPECT_EQ(stored.find("\"password\""), std::string::npos);

    service.stop();
    // The fixture checks the connection every 0.2 s with a 1 s probe limit, which fits well within
    // the wait.
    ASSERT_TRUE(wait_for([&] { return launcher->dashboard()->status_lbl->text() == "DURUM: İNTERNET YOK"; }));
    EXPECT_EQ(launcher->dashboard()->conn_btn->text(), "İNTERNET GEREKLİ");
    EXPECT_FALSE(launcher->dashboard()->conn_btn->isEnabled());
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "OFFLINE ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.");

    service.start(port);
    ASSERT_TRUE(wait_for([&] { return launcher->dashboard()->status_lbl->text() == "DURUM: BEKLENİYOR"; }));
    EXPECT_EQ(launcher->dashboard()->conn_btn->text(), "BAĞLAN");
    EXPECT_TRUE(launcher->dashboard()->conn_btn->isEnabled());
}

TEST_F(LauncherTest, WrongStoredPasswordShowsSigninAndKeepsTheFile) {
    write_signin("yayinci@krv.local", "eski-sifre");
    auto launcher = make();
    EXPECT_EQ(launcher->dashboard(), nullptr);
    // The window must not be left empty when the stored sign-in is refused.
    EXPECT_NE(launcher->root().findChild<QWidget*>(), nullptr);
    // A refused password does not delete the stored sign-in; only signing out does, as the next
    // test shows.
    EXPECT_TRUE(fs::exists(dir / "Korvane" / "config.json"));
}

TEST_F(LauncherTest, SignOutForgetsTheStoredSignin) {
    write_signin("yayinci@krv.local", service.password);
    {
        // The inner block ends the first launcher before the second starts on the same folder.
        auto launcher = make();
        ASSERT_NE(launcher->dashboard(), nullptr);
        launcher->dashboard()->logout_btn->click();
        EXPECT_EQ(launcher->dashboard(), nullptr);
        EXPECT_FALSE(fs::exists(dir / "Korvane" / "config.json"));
    }
    auto again = make();
    // The service would still accept the old password, so the sign-in screen here comes from the
    // deleted file alone.
    EXPECT_EQ(again->dashboard(), nullptr);
}

TEST_F(LauncherTest, StartWithoutInternetShowsTheOfflineScreenThenSignsIn) {
    write_signin("yayinci@krv.local", service.password);
    const int port = service.port();
    // Stopped before the launcher exists, so its very first probe already fails.
    service.stop();
    auto launcher = make();
    EXPECT_TRUE(launcher->screens().offline_screen_active());
    EXPECT_EQ(launcher->dashboard(), nullptr);
    service.start(port);
    // Nobody types anything: once the service answers, the stored sign-in is used by itself.
    ASSERT_TRUE(wait_for([&] { return launcher->dashboard() != nullptr; }));
    EXPECT_FALSE(launcher->screens().offline_screen_active());
}
