#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <thread>

#include "core/clock.h"
#include "service/command_line.h"
#include "service/component_store.h"
#include "service/server.h"

namespace {

using namespace krv::service;

// SIGINT and SIGTERM are taken by a waiting thread (not a handler), which may stop the server.
int serve(const CommandLine& command) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    krv::SystemClock clock;
    ServiceServer server(command.config, clock, std::cout);
    int port = server.bind();
    if (port < 0) {
        std::cerr << "krv-service: cannot listen on " << command.config.host << ":" << command.config.port << "\n";
        return 1;
    }
    std::cout << "[KRV SERVICE] listening on " << (command.config.uses_tls() ? "https://" : "http://")
              << command.config.host << ":" << port << std::endl;

    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    bool served = server.run();
    // run() also ends when listening fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cout << "[KRV SERVICE] stopped" << std::endl;
    return served ? 0 : 1;
}

// At a terminal the password is asked for without echo; from a pipe it is read as is.
int user_command(const CommandLine& command) {
    bool ask = command.words.size() > 1 && command.words[1] == "add" && isatty(STDIN_FILENO);
    termios saved{};
    if (ask && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::cerr << "Password: " << std::flush;
    }
    int status = run_user_command(command, std::cin, std::cout, std::cerr);
    if (ask) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine command = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.error.empty()) {
        std::cerr << "krv-service: " << command.error << "\n" << USAGE;
        return 2;
    }
    try {
        if (command.words == std::vector<std::string>{"serve"}) return serve(command);
        if (command.words.front() == "voxora") return run_component_command(command, std::cout, std::cerr);
        return user_command(command);
    } catch (const std::exception& error) {
        std::cerr << "krv-service: " << error.what() << "\n";
        return 1;
    }
}
