// The program signs in to the real service stand-in with a clear-text stored sign-in, shows
// the dashboard, and follows the service going away and coming back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "app/korvane_launcher.h"
#include "e2e/program_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

TEST(SigninEndToEnd, StoredSigninDashboardAndInternetLossAgainstTheService) {
    const fs::path dir = krv::testing::make_temp_folder("e2e-signin");
    fs::create_directories(dir / "Korvane");
    const int port = free_port();
    ServiceProcess service(dir / "service.sqlite", port);
    ASSERT_TRUE(service.add_user("yayinci@krv.local", "Uzun-Gizli-Sifre-42"));
    service.start();
    // Polls at most 250 times, pumping between tries; the assertion below asks once more, so a
    // service that never comes up fails here and not at the sign-in.
    for (int i = 0; i < 250 && !service.answering(); ++i) pump(20);
    ASSERT_TRUE(service.answering());

    // The address has outer spaces and capitals while the account is all lower case, so signing in
    // depends on both being evened out. The temporary stream closes at the end of the statement,
    // so the file is complete before the launcher reads it.
    std::ofstream(dir / "Korvane" / "config.json")
        << R"({"email": " Yayinci@KRV.local ", "password": "Uzun-Gizli-Sifre-42"})";

    // Declared before both launchers because the options keep a pointer to it.
    std::ostringstream diag;
    krv::KorvaneLauncher::Options o;
    o.paths = krv::AppPaths::for_folders(dir, fs::path(KRV_TEST_RESOURCES), dir / "Korvane");
    o.diagnostics = &diag;
    o.services.service_url = "http://127.0.0.1:" + std::to_string(port);
    o.services.tiktok_probe_url = "http://127.0.0.1:9/";
    o.probe_timeout_s = 1.0;
    o.internet_check_interval_s = 0.3;
    {
        // The enclosing block destroys this launcher before the second one starts on the same
        // folder.
        krv::KorvaneLauncher launcher(o);
        launcher.start();
        ASSERT_NE(launcher.dashboard(), nullptr) << diag.str();
        EXPECT_EQ(launcher.dashboard()->mail_lbl->text(), "y***i@krv.local");
        std::stringstream stored;
        stored << std::ifstream(dir / "Korvane" / "config.json").rdbuf();
        // Nothing is pumped after start(), so the clear-text password must already be gone from
        // the file when it returns.
        EXPECT_EQ(stored.str().find("Uzun-Gizli-Sifre-42"), std::string::npos);

        service.stop();
        ASSERT_TRUE(wait_for([&] { return launcher.dashboard()->status_lbl->text() == "DURUM: İNTERNET YOK"; }));
        // Read without further pumping: the button must have changed by the time the status text
        // does.
        EXPECT_EQ(launcher.dashboard()->conn_btn->text(), "İNTERNET GEREKLİ");
        EXPECT_FALSE(launcher.dashboard()->conn_btn->isEnabled());

        service.start();
        ASSERT_TRUE(wait_for([&] { return launcher.dashboard()->status_lbl->text() == "DURUM: BEKLENİYOR"; }));
        EXPECT_TRUE(launcher.dashboard()->conn_btn->isEnabled());
    }
    // The protected form signs in again on the next start.
    krv::KorvaneLauncher again(o);
    again.start();
    EXPECT_NE(again.dashboard(), nullptr);
    service.stop();
    fs::remove_all(dir);
}
