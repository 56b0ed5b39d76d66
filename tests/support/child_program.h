#pragma once
// A program under test as a child process: its whole environment given, its standard output
// read by the test line by line.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace krv::testing {

// The test's own environment with `changes` applied ("K=V" sets K; "K" alone removes it).
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const auto eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& c : changes) {
        const auto eq = c.find('=');
        if (eq == std::string::npos) {
            vars.erase(c);
        } else {
            vars[c.substr(0, eq)] = c.substr(eq + 1);
        }
    }
    std::vector<std::string> env;
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    return env;
}

class ChildProgram {
public:
    // argv[0] is the program file; `env` is its whole environment ("K=V" each).
    ChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<char*> args, vars;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
        args.push_back(nullptr);
        vars.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execve(args[0], args.data(), vars.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = fds[0];
    }
    ~ChildProgram() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads the child's output until a line starting with `start` is complete or `seconds`
    // pass; that whole line (without its end), or nothing.
    std::optional<std::string> wait_for_line_starting(const std::string& start, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            for (std::size_t at = 0; at < output.size();) {
                const auto end = output.find('\n', at);
                if (end == std::string::npos) break;
                if (output.compare(at, start.size(), start) == 0) return output.substr(at, end - at);
                at = end + 1;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !_read_some(static_cast<int>(left.count()))) return std::nullopt;
        }
    }
    bool wait_for_line(const std::string& line, int seconds) {
        auto got = wait_for_line_starting(line, seconds);
        return got && *got == line;
    }

    // Waits up to `seconds` for the child to end; its wait status, or nothing when it still runs.
    std::optional<int> wait_exit(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return status;
            }
            ::usleep(10000);
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }

    pid_t pid() const { return _pid; }
    std::string output;

private:
    // False when the output ended.
    bool _read_some(int timeout_ms) {
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return true;
        char buffer[4096];
        const auto n = ::read(_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
};

}  // namespace krv::testing
