#pragma once
// The program's launcher started against a tiny stand-in of the maker's web service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <httplib.h>

#include <thread>

#include "app/korvane_launcher.h"
#include "core/geometry.h"
#include "core/text_fold.h"
#include "support/qt_wait.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using krv::testing::pump;

// The maker's web service as far as start-up needs it: the probe root and the sign-in form.
class TinyService {
public:
    TinyService() { start(); }
    ~TinyService() { stop(); }
    void start(int port = 0) {
        _server = std::make_unique<httplib::Server>();
        _server->Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/html"); });
        if (!components.empty()) _server->set_mount_point("/vantro/voxora", components.string());
        _server->Post("/ajax/result.php", [this](const httplib::Request& req, httplib::Response& res) {
            const bool ok =
                req.get_param_value("email") == "yayinci@krv.local" && req.get_param_value("password") == password;
            res.set_content(ok ? "OLUMLU" : "hatali", "text/html");
        });
        _port = port ? (_server->bind_to_port("127.0.0.1", port) ? port : -1) : _server->bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server->listen_after_bind(); });
        while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        if (!_server) return;
        _server->stop();
        if (_thread.joinable()) _thread.join();
        _server.reset();
    }
    int port() const { return _port; }
    std::string password = "gizli-1234";
    // Served as the voice component releases when set before start().
    fs::path components;

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("launcher");
        fs::create_directories(dir / "Korvane");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Folders of the test's own when given, else the test folder with the shipped resources.
    std::unique_ptr<krv::KorvaneLauncher> make(std::optional<krv::AppPaths> paths = std::nullopt) {
        krv::KorvaneLauncher::Options o;
        o.paths = paths ? *paths : krv::AppPaths::for_folders(dir, fs::path(KRV_TEST_RESOURCES), dir / "Korvane");
        o.diagnostics = &diag;
        o.services.service_url = "http://127.0.0.1:" + std::to_string(service.port());
        o.services.tiktok_probe_url = "http://127.0.0.1:9/";  // nothing listens there
        o.probe_timeout_s = 1.0;
        o.internet_check_interval_s = 0.2;
        auto launcher = std::make_unique<krv::KorvaneLauncher>(o);
        launcher->start();
        return launcher;
    }
    void write_state(const std::string& text) { std::ofstream(dir / "Korvane" / "launcher_config.json") << text; }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void write_signin(const std::string& email, const std::string& password) {
        std::ofstream(dir / "Korvane" / "config.json") << krv::Json{{"email", email}, {"password", password}}.dump();
    }
    // Runs the event loop until cond holds or about 5 s passed.
    template <class F>
    bool wait_for(F cond) {
        return krv::testing::wait_for(cond, 5);
    }

    TinyService service;
    fs::path dir;
    std::ostringstream diag;
};

}  // namespace
