/*
 * Runs the real program against a local service and a simulated room, and drives it through its
 * own widgets. SetUp only prepares the folder, the account and the service, which leaves room for
 * a test to add rooms and state before start() brings up the simulator and then the launcher. The
 * helpers that connect and read the display go through the launcher, so they need start() first.
 */
#pragma once
// The program signed in to the service stand-in, with a live-room simulator in-process.
// A test adds its rooms and its state file, then calls start().
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "app/korvane_launcher.h"
#include "e2e/program_fixture.h"
#include "live_sim_server.h"
#include "messages.h"
#include "support/temp_folder.h"
#include "ui/event_log_block.h"

namespace {

class ProgramRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("e2e-room");
        fs::create_directories(dir / "Korvane");
        port = free_port();
        service = start_service_with_account(dir, port);
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override {
        // The program goes first, while the simulator and the service it talks to still exist, and
        // the folder goes last because both use files in it.
        launcher.reset();
        sim.stop();
        service.reset();
        fs::remove_all(dir);
    }

    // Starts the simulator and the program (signed in, on its dashboard).
    void start(const fs::path& program_dir = {}) {
        // The simulator is started before its address is read below.
        sim.start();
        krv::KorvaneLauncher::Options o;
        o.paths = krv::AppPaths::for_folders(program_dir.empty() ? dir : program_dir, fs::path(KRV_TEST_RESOURCES),
                                             dir / "Korvane");
        o.diagnostics = &diag;
        o.services.service_url = "http://127.0.0.1:" + std::to_string(port);
        o.services.tiktok_probe_url = "http://127.0.0.1:9/";
        o.services.live_url = live_url.empty() ? sim.base_url() : live_url;
        o.probe_timeout_s = 1.0;
        o.internet_check_interval_s = internet_check_interval_s;
        launcher = std::make_unique<krv::KorvaneLauncher>(o);
        launcher->start();
        ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    }

    void write_state(const std::string& text) { std::ofstream(dir / "Korvane" / "launcher_config.json") << text; }

    void connect_to(const char* name) {
        launcher->dashboard()->u_entry->setText(name);
        launcher->dashboard()->conn_btn->click();
    }
    QString status() const { return launcher->dashboard()->status_lbl->text(); }
    QString log_text(krv::EventLog log) {
        auto& logs = dynamic_cast<krv::ui::QtEventLogs&>(launcher->event_logs());
        // A log without a block reads as empty text, so a wait on its content simply keeps
        // polling.
        return logs.block(log) ? logs.block(log)->text_box()->toPlainText() : QString();
    }

    fs::path dir;
    int port = 0;
    std::unique_ptr<ServiceProcess> service;
    std::ostringstream sim_log, diag;
    krv::livesim::LiveSimServer sim{sim_log};
    std::unique_ptr<krv::KorvaneLauncher> launcher;
    // Set this before start(), which reads it once.
    std::string live_url;  // empty: the in-process simulator
    double internet_check_interval_s = krv::net::INTERNET_CHECK_INTERVAL;
};

}  // namespace
