/*
 * Finds the Node.js live bridge, runs it as a child process and returns the local WebSocket
 * address it listens on. A start spawns the child, then waits on _changed until the reader thread
 * has seen the announced port or the end of the output. The state shared by callers and reader is
 * guarded by _mutex, which is released while waiting and while a child is reaped; _starting keeps
 * a second start out during those gaps. A child that has gone is replaced at the next
 * ensure_started().
 */
#include "live/bridge_process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>

#include <sodium.h>

#include "build_settings.h"
#include "core/app_paths.h"
#include "core/service_settings.h"
#include "core/utf8_path.h"
#include "live/bridge_texts.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; _spawn_locked copies the child's environment from
// it.
extern char** environ;
#endif

namespace krv::live {

namespace fs = std::filesystem;
using namespace bridge;  // NOLINT: the texts and conventions of this file

namespace {
fs::path main_script(const fs::path& dir) {
    return dir / "src" / "main.js";
}

// 32 bytes from the system's secure random source, as hex.
std::string new_token() {
    // Returns 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes make 64 hex digits, and sodium_bin2hex also writes a terminating zero: 65
    // characters, the last of which is removed again.
    std::string hex(sizeof raw * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw, sizeof raw);
    hex.pop_back();
    return hex;
}
}  // namespace

BridgeSearch bridge_search(const fs::path& program_dir) {
    return BridgeSearch{.setting = env_or("KRV_LIVE_BRIDGE_DIR", ""),
                        .program_dir = program_dir,
                        .dev_bridge_dir = build::DEV_BRIDGE_DIR,
                        .dev_program_dir = build::DEV_PROGRAM_DIR};
}

// The order is the priority, since find_live_bridge_dir takes the first folder that holds the main
// script: the setting, then the installed folder, then the development sources.
std::vector<fs::path> live_bridge_dirs(const BridgeSearch& search) {
    std::vector<fs::path> dirs;
    if (!search.setting.empty()) dirs.push_back(search.setting);
    // Installed, the bridge (Node code with its node_modules) is one of the program's private
    // parts in the library folder.
    if (!search.program_dir.empty()) dirs.push_back(installed_lib_dir(search.program_dir) / "live-bridge");
    // A copy of a development build installed elsewhere does not reach back into the sources.
    std::error_code ec;
    // With an error code, equivalent() returns false for a path that does not exist instead of
    // throwing.
    if (!search.dev_bridge_dir.empty() && !search.dev_program_dir.empty() && !search.program_dir.empty() &&
        fs::equivalent(search.program_dir, search.dev_program_dir, ec))
        dirs.push_back(search.dev_bridge_dir);
    return dirs;
}

// An empty path means no bridge was found; _start_locked reports an empty folder as
// BRIDGE_MISSING.
fs::path find_live_bridge_dir(const fs::path& program_dir) {
    for (const auto& dir : live_bridge_dirs(bridge_search(program_dir))) {
        std::error_code ec;
        if (fs::is_regular_file(main_script(dir), ec)) return dir;
    }
    return {};
}

// The token is made once per object, so a restarted child gets the same one. No process is started
// yet.
BridgeProcess::BridgeProcess(BridgeLaunch launch, const Log& diag)
    : _launch(std::move(launch)), _token(new_token()), _log(diag.area("KRV BRIDGE")), _raw(diag.area({})) {}

BridgeProcess::~BridgeProcess() {
    stop();
}

// Returns the address of a running bridge, starting one if needed, and throws when the start
// fails. It can block for the start timeout plus the time taken to end a failed child.
std::string BridgeProcess::ensure_started() {
    std::unique_lock lock(_mutex);
    // One start at a time; the others wait for its outcome.
    _changed.wait(lock, [&] { return !_starting; });
    if (_has_child() && _port && !_output_closed && _child_running_locked()) {
        return "ws://127.0.0.1:" + std::to_string(*_port);
    }
    // The mutex is released inside the two calls below, so this flag, not the lock, is what keeps
    // other callers waiting.
    _starting = true;
    try {
        if (_has_child()) _reap_locked(lock, true);  // it died or never came up: start afresh
        _start_locked(lock);
    } catch (...) {
        // Cleared on failure as well, or the callers waiting above would never wake. One of them
        // may then try a start of its own.
        _starting = false;
        _changed.notify_all();
        throw;
    }
    _starting = false;
    _changed.notify_all();
    return "ws://127.0.0.1:" + std::to_string(*_port);
}

void BridgeProcess::stop() {
    std::unique_lock lock(_mutex);
    // A start in progress fails at once: its child is ended.
    if (_starting && _has_child()) _end_child_now();
    // Ending the child closes its output, which wakes the waiting start; that start reaps the
    // child and throws to its own caller.
    _changed.wait(lock, [&] { return !_starting; });
    // Not forced: the bridge first gets the chance to end by itself when its input closes. A later
    // ensure_started() may start a new one.
    if (_has_child()) _reap_locked(lock, false);
}

// Called with the lock held, _starting set and no child left. It returns only with _port set;
// otherwise it throws.
void BridgeProcess::_start_locked(std::unique_lock<std::mutex>& lock) {
    auto diag = [this](const std::string& line) { _log.line(line); };
    std::error_code ec;
    if (_launch.bridge_dir.empty() || !fs::is_regular_file(main_script(_launch.bridge_dir), ec)) {
        diag("the live bridge is not installed (no src/main.js found)");
        throw ClientUnavailable(BRIDGE_MISSING);
    }
    const fs::path node = find_node(_launch);
    if (node.empty()) {
#ifdef _WIN32
        diag("Node.js (" + _launch.node +
             ") was not found in the bridge's folder, beside the program, on the PATH "
             "or in Program Files");
#else
        diag("Node.js (" + _launch.node + ") is not on the PATH");
#endif
        throw ClientUnavailable(NODE_MISSING);
    }
    // Cleared before the spawn, so that what the last child left behind cannot pass for news from
    // this one.
    _port.reset();
    _output_closed = false;
    _exit_code.reset();
    // The reader reports the port and the end of the output under the lock held here.
    const std::string script = path_to_utf8(main_script(_launch.bridge_dir));
    // Port 0 leaves the choice of a free port to the child's side, so the number is known only
    // once the announcing line is read.
    _spawn_locked(node, {path_to_utf8(node), script, "--port", "0", "--parent-pipe"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(_launch.start_timeout_s);
    // The wait releases the lock, which lets the reader store its findings.
    _changed.wait_until(lock, deadline, [&] { return _port.has_value() || _output_closed; });
    if (_port) return;
    // Copied before reaping: _reap_locked joins the reader, which sets _output_closed in any case,
    // and a timeout would then look like an exit.
    const bool exited = _output_closed;
    _reap_locked(lock, !exited);
    if (!exited) diag("no port announced within the start time");
    // The message depends on _exit_code, which _reap_locked has just filled in.
    throw ClientUnavailable(exited ? _exit_message_locked() : BRIDGE_FAILED);
}

// A child ended by a signal has the code -1 and gets the general message, as does any exit code
// not named here.
std::string BridgeProcess::_exit_message_locked() const {
    if (_exit_code == EXIT_SETUP_MISSING) return BRIDGE_INCOMPLETE;
    if (_exit_code == EXIT_NODE_TOO_OLD) return NODE_TOO_OLD;
    return BRIDGE_FAILED;
}

void BridgeProcess::_read_output(const std::function<long(char*, std::size_t)>& read_some) {
    static const std::regex LISTENING(R"(^listening on ws://127\.0\.0\.1:(\d{1,5})$)");
    std::string pending;
    char buf[4096];
    auto line_done = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        if (std::regex_match(line, m, LISTENING)) {
            std::lock_guard lock(_mutex);
            // The first announced port stands; later lines cannot change it. Five digits at most
            // always fit the int.
            if (!_port) {
                _port = std::stoi(m[1].str());
                _changed.notify_all();
            }
        }
        // The lock is already released here, so logging does not hold up the other threads.
        if (line.rfind(PREFIX, 0) == 0)
            _raw.line(line);
        else
            _log.line(line);
    };
    for (;;) {
        const long n = read_some(buf, sizeof buf);
        // Zero is the end of the output and a negative value a read error; both end the reading.
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            line_done(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        // A runaway line is cut rather than held without end.
        if (pending.size() > 64 * 1024) {
            // Past 65536 bytes without a line break the text is logged as it is, and what follows
            // counts as a new line.
            line_done(pending);
            pending.clear();
        }
    }
    // The last line may lack its line break. It is handled before the end is reported, so a port
    // in it is set by the time waiters see _output_closed.
    if (!pending.empty()) line_done(pending);
    std::lock_guard lock(_mutex);
    _output_closed = true;
    _changed.notify_all();
}

#ifndef _WIN32

// A name with a slash is taken as a path and not searched for. Otherwise the first runnable match
// on the PATH wins.
fs::path find_in_path(const std::string& name) {
    auto runnable = [](const fs::path& p) {
        std::error_code ec;
        // The file type is checked as well because directories can also pass the X_OK test.
        return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return runnable(name) ? fs::path(name) : fs::path();
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string dir = list.substr(start, end - start);
        // Empty entries, as in "/usr/bin::/bin", are skipped, not read as the current folder.
        if (!dir.empty() && runnable(fs::path(dir) / name)) return fs::path(dir) / name;
        start = end + 1;
    }
    return {};
}

// waitpid gives 0 while the child runs. If it has ended, this call collects it and its exit status
// is dropped.
bool BridgeProcess::_child_running_locked() {
    int status = 0;
    // A reaped child is no longer waited for; _reap_locked takes ECHILD as its end.
    return ::waitpid(_pid, &status, WNOHANG) == 0;
}

// Ends and collects the child, then joins its reader. The handles move into locals first: while
// the lock is released, other threads must see no child and cannot signal this pid. The lock is
// held again on return.
void BridgeProcess::_reap_locked(std::unique_lock<std::mutex>& lock, bool force) {
    const pid_t pid = _pid;
    const int stdin_fd = _stdin_fd;
    std::thread reader = std::move(_reader);
    _pid = -1;
    _stdin_fd = -1;
    _port.reset();
    // The reader needs the lock to report the end of the output.
    lock.unlock();
    if (stdin_fd >= 0) ::close(stdin_fd);  // the bridge ends when its parent pipe closes
    int code = -1;
    auto exited_within = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                // Only a normal exit has a code; after a signal, or when the child was already
                // collected, it stays -1.
                if (r == pid && WIFEXITED(status)) code = WEXITSTATUS(status);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    };
    if (pid > 0) {
        if (force) ::kill(pid, SIGTERM);
        // Forced, the child gets SIGTERM at once and SIGKILL after 2 seconds. Otherwise it has 3
        // seconds to react to its closed input, then SIGTERM and 2 more seconds before SIGKILL.
        // The final wait is limited to 5 seconds.
        if (!exited_within(force ? 2.0 : 3.0)) {
            ::kill(pid, force ? SIGKILL : SIGTERM);
            if (!exited_within(2.0)) {
                ::kill(pid, SIGKILL);
                exited_within(5.0);
            }
        }
    }
    // Joined once the child has been dealt with, as the reader returns when the pipe's last writer
    // is gone.
    if (reader.joinable()) reader.join();
    lock.lock();
    _exit_code = code;
}

fs::path find_node(const BridgeLaunch& launch) {
    return find_in_path(launch.node);
}

bool BridgeProcess::_has_child() const {
    return _pid > 0;
}

// Only signals. The start in progress still collects the child, so the pid stays reserved until
// then.
void BridgeProcess::_end_child_now() {
    ::kill(_pid, SIGTERM);
}

void BridgeProcess::_spawn_locked(const fs::path& node, const std::vector<std::string>& args_in) {
    int in_pipe[2];
    int out_pipe[2];
    // O_CLOEXEC keeps our pipe ends out of child processes. If the bridge inherited the write end
    // of its own input, it would never see that input close.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw ClientUnavailable(BRIDGE_FAILED);
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        throw ClientUnavailable(BRIDGE_FAILED);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as 0, 1 and 2 lose the close-on-exec flag and survive in the child. Normal
    // and error output share one pipe, so the reader sees both.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
    // posix_spawn takes pointers to writable text, so argv points into this copy, which must stay
    // unchanged until the call is done.
    std::vector<std::string> args = args_in;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child inherits the environment (the event source setting, an optional signing key),
    // with our token in place of any it held.
    const std::string token_prefix = std::string(TOKEN_VARIABLE) + "=";
    // The "=" in the prefix limits the filter below to the exact name; a longer variable name that
    // begins the same way is passed on.
    std::string token_entry = token_prefix + _token;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, token_prefix.c_str(), token_prefix.size()) != 0) envp.push_back(*e);
    envp.push_back(token_entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, node.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The child's pipe ends are closed on this side too. While the write end stayed open here, the
    // reader would never reach the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    // posix_spawn returns the error number itself, so strerror gets rc and not errno.
    if (rc != 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        _log.line("could not start " + node.string() + ": " + std::strerror(rc));
        throw ClientUnavailable(NODE_MISSING);
    }
    // From here _reap_locked is responsible for the pid and the input pipe. That pipe must stay
    // open as long as the bridge should run.
    _pid = pid;
    _stdin_fd = in_pipe[1];
    const int out_fd = out_pipe[0];
    // The reader thread owns the output end and closes it when reading stops.
    _reader = std::thread([this, out_fd] {
        _read_output([out_fd](char* buf, std::size_t size) -> long {
            for (;;) {
                const ssize_t n = ::read(out_fd, buf, size);
                // A read interrupted by a signal is repeated; passed on, it would be taken for the
                // end of the output.
                if (n < 0 && errno == EINTR) continue;
                return static_cast<long>(n);
            }
        });
        ::close(out_fd);
    });
}

#endif

}  // namespace krv::live
