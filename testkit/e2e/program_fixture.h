#pragma once
// The real program's launcher against the stand-ins run as their own processes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/qt_wait.h"

namespace fs = std::filesystem;

namespace {

using krv::testing::pump;
using krv::testing::wait_for;

int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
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

    bool add_user(const std::string& email, const std::string& password) {
        const std::string cmd = std::string("'") + KRV_SERVICE_BIN + "' --db '" + _db.string() + "' user add " + email +
                                " --hash-strength minimum";
        FILE* p = ::popen(cmd.c_str(), "w");
        if (!p) return false;
        std::fprintf(p, "%s\n", password.c_str());
        return ::pclose(p) == 0;
    }
    void start() {
        _pid = ::fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
            const std::string port = std::to_string(_port);
            ::execl(KRV_SERVICE_BIN, KRV_SERVICE_BIN, "serve", "--db", _db.c_str(), "--host", "127.0.0.1", "--port",
                    port.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void stop() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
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

// The service stand-in with one account, answering on `port`, and the program's remembered
// sign-in for that account in dir/Korvane. The account's password hash is the cheapest, so a
// sign-in costs the program's own time and not the stand-in's hashing (about 150 ms).
inline std::unique_ptr<ServiceProcess> start_service_with_account(const fs::path& dir, int port) {
    auto service = std::make_unique<ServiceProcess>(dir / "service.sqlite", port);
    if (!service->add_user("yayinci@krv.local", "Uzun-Gizli-Sifre-42")) return nullptr;
    service->start();
    for (int i = 0; i < 250 && !service->answering(); ++i) ::usleep(20000);
    std::ofstream(dir / "Korvane" / "config.json")
        << R"({"email": "yayinci@krv.local", "password": "Uzun-Gizli-Sifre-42"})";
    return service;
}

}  // namespace
