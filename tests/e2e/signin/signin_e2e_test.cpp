// The program signs in to the real service stand-in with a clear-text stored sign-in, shows
// the dashboard, and follows the service going away and coming back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/korvane_launcher.h"

namespace fs = std::filesystem;

namespace {

// Runs a nested event loop, so Qt timers and queued work go on while the test waits; a plain sleep
// would freeze the widgets it reads.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls every 20 ms, 50 rounds a second, so the default 15 seconds give up to 750 rounds. The
// condition is asked once more at the end, so it must bear being called repeatedly.
template <class F>
bool wait_for(F cond, int seconds = 15) {
    for (int i = 0; i < seconds * 50 && !cond(); ++i) pump(20);
    return cond();
}

int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero from the initialiser, which lets the kernel pick a free one; getsockname
    // then reads it back.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// krv-service as a child process.
class ServiceProcess {
public:
    ServiceProcess(fs::path db, int port) : _db(std::move(db)), _port(port) {}
    ~ServiceProcess() { stop(); }

    // Feeds the password to the command's standard input, so it is not among the arguments. True
    // only when the command ran and exited with status 0.
    bool add_user(const std::string& email, const std::string& password) {
        const std::string cmd = std::string("'") + KRV_SERVICE_BIN + "' --db '" + _db.string() + "' user add " + email;
        FILE* p = ::popen(cmd.c_str(), "w");
        if (!p) return false;
        std::fprintf(p, "%s\n", password.c_str());
        return ::pclose(p) == 0;
    }
    // Returns as soon as the child is forked, before it listens, so callers poll answering()
    // afterwards. A failed exec ends the child with 127 without running the test's own exit
    // handlers.
    void start() {
        _pid = ::fork();
        if (_pid == 0) {
            const std::string port = std::to_string(_port);
            ::execl(KRV_SERVICE_BIN, KRV_SERVICE_BIN, "serve", "--db", _db.c_str(), "--host", "127.0.0.1", "--port",
                    port.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void stop() {
        // Makes a second stop harmless, and keeps kill from getting -1, which would signal every
        // process it may reach.
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    // Shows only that the port accepts a TCP connection; no HTTP request is sent.
    bool answering() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

private:
    fs::path _db;
    int _port;
    pid_t _pid = -1;
};

}  // namespace

TEST(SigninEndToEnd, StoredSigninDashboardAndInternetLossAgainstTheService) {
    const fs::path dir = fs::temp_directory_path() / ("krv-e2e-signin-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Korvane");
    const int port = free_port();
    ServiceProcess service(dir / "service.sqlite", port);
    ASSERT_TRUE(service.add_user("yayinci@krv.local", "Uzun-Gizli-Sifre-42"));
    service.start();
    for (int i = 0; i < 250 && !service.answering(); ++i) pump(20);
    ASSERT_TRUE(service.answering());

    // The address has spaces and capitals the account lacks, so signing in depends on its being
    // normalised. The temporary stream closes at the end of the statement, before the launcher
    // reads the file.
    std::ofstream(dir / "Korvane" / "config.json") << R"({"email": " Yayinci@KRV.local ", "password": "Uzun-Gizli-Sifre-42"})";

    std::ostringstream diag;
    krv::KorvaneLauncher::Options o;
    o.paths = krv::AppPaths::for_folders(dir, fs::path(KRV_TEST_RESOURCES), dir / "Korvane");
    o.diagnostics = &diag;
    o.services.service_url = "http://127.0.0.1:" + std::to_string(port);
    o.services.tiktok_probe_url = "http://127.0.0.1:9/";
    o.probe_timeout_s = 1.0;
    // A short interval lets both the loss and the return show well within wait_for's 15 seconds.
    o.internet_check_interval_s = 0.3;
    {
        krv::KorvaneLauncher launcher(o);
        // Checked without pumping first: the sign-in has to be finished when the constructor
        // returns.
        ASSERT_NE(launcher.dashboard(), nullptr) << diag.str();
        EXPECT_EQ(launcher.dashboard()->mail_lbl->text(), "y***i@krv.local");
        std::stringstream stored;
        stored << std::ifstream(dir / "Korvane" / "config.json").rdbuf();
        EXPECT_EQ(stored.str().find("Uzun-Gizli-Sifre-42"), std::string::npos);

        service.stop();
        ASSERT_TRUE(wait_for([&] { return launcher.dashboard()->status_lbl->text() == "DURUM: İNTERNET YOK"; }));
        EXPECT_EQ(launcher.dashboard()->conn_btn->text(), "İNTERNET GEREKLİ");
        EXPECT_FALSE(launcher.dashboard()->conn_btn->isEnabled());

        // Same database and port as before, so the address the launcher already holds works again.
        service.start();
        ASSERT_TRUE(wait_for([&] { return launcher.dashboard()->status_lbl->text() == "DURUM: BEKLENİYOR"; }));
        EXPECT_TRUE(launcher.dashboard()->conn_btn->isEnabled());
    }
    // The protected form signs in again on the next start.
    krv::KorvaneLauncher again(o);
    EXPECT_NE(again.dashboard(), nullptr);
    service.stop();
    fs::remove_all(dir);
}
