#pragma once
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace krv::testing {

// An httplib server on 127.0.0.1 with a free port, serving on its own thread until destroyed.
class LoopbackServer {
public:
    httplib::Server server;

    void start() {
        port = server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server.stop();
        if (_thread.joinable()) _thread.join();
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int port = 0;

private:
    std::thread _thread;
};

// A loopback socket that accepts connections in the kernel but never answers: requests to
// it run into their time-out.
class SilentListener {
public:
    SilentListener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_fd, 16);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~SilentListener() { ::close(_fd); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    int port = 0;

private:
    int _fd = -1;
};

// A loopback address where nothing listens (connection refused).
inline std::string closed_port_url() {
    SilentListener taken;
    const int port = taken.port;
    return "http://127.0.0.1:" + std::to_string(port) + "/";  // freed when `taken` closes
}

}  // namespace krv::testing
