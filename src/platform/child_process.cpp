/*
 * Runs a program with a time limit and collects its output, and holds two text helpers for command
 * lines and output. On systems other than Windows the child is spawned with stdout and stderr on
 * one pipe, which the parent reads until it closes or ChildLimits gives a reason to stop. The
 * child is then reaped, after its whole process group has been killed if the run was cut short,
 * and the exit code and cleaned output go into the result.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <cstring>

#include "core/text_fold.h"
#include "platform/child_limits.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace krv::platform {

// Searches from the end and skips blank lines: for "ok\ndone\n\n" the first two rounds find empty
// pieces and the third returns "done". Output with nothing but blanks gives "".
std::string last_output_line(const std::string& output) {
    std::size_t end = output.size();
    while (end > 0) {
        const std::size_t start = output.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = trim(std::string_view(output).substr(from, end - from));
        if (!line.empty()) return line;
        if (start == std::string::npos) break;
        end = start;
    }
    return {};
}

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        // An empty argument must be quoted as well, or it would vanish from the command line.
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
            continue;
        }
        // Backslashes are literal unless they precede a quote: then each is doubled, and the
        // quote escaped. Those before the closing quote are doubled too.
        line += '"';
        std::size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                // Each pending backslash is doubled and one more escapes the quote: a\"b has one
                // before its quote, so three are written and the result is "a\\\"b".
                line.append(backslashes * 2 + 1, '\\');
            } else {
                line.append(backslashes, '\\');
            }
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

#if !defined(_WIN32)

namespace {

constexpr int POLL_MS = 50;

// The inherited environment with the request's variables set.
std::vector<std::string> build_environment(const ChildProcessRequest& request) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : request.env) {
            // The "=" belongs to the comparison, so setting PATH does not drop PATHEXT. Replaced
            // entries are left out here and added once below.
            if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : request.env) env.push_back(name + "=" + value);
    return env;
}

// The pointers refer into texts, which must stay alive and unchanged until the spawn is done. The
// null at the end is how the list's length is known.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcessResult run_child_process(const ChildProcessRequest& request) {
    ChildProcessResult result;
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copies that dup2 makes for
    // stdout and stderr lack the flag and stay open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.error = std::string("çıktı kanalı açılamadı: ") + std::strerror(errno);
        return result;
    }
    std::vector<std::string> argv_texts{request.program.string()};
    argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
    std::vector<std::string> env_texts = build_environment(request);
    std::vector<char*> argv = c_strings(argv_texts);
    std::vector<char*> envp = c_strings(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    // Its own process group, so that the limit ends whatever the child started too.
    posix_spawnattr_setpgroup(&attr, 0);
    // Ignored signals and the signal mask survive exec, so both are reset; otherwise a child could
    // start with SIGTERM or SIGPIPE ignored or blocked because its parent had it so.
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGTERM);
    sigaddset(&default_signals, SIGINT);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &default_signals);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigmask(&attr, &no_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // The program is taken as a path, without a search through PATH. The error is the return
    // value, not errno.
    const int spawn_error = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[1]);
    if (spawn_error != 0) {
        ::close(pipe_fds[0]);
        result.error = request.program.filename().string() + " başlatılamadı: " + std::strerror(spawn_error);
        return result;
    }

    const ChildLimits limits(request);
    std::string raw;
    bool open = true;
    result.ending = ChildProcessResult::Ending::exited;
    while (open) {
        // Asked before each read, so a child that writes without pause is stopped at its limit
        // too.
        if (const auto end = limits.reason_to_end()) {
            result.ending = *end;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, POLL_MS);
        if (ready < 0 && errno != EINTR) break;
        // Nothing arrived within 50 ms or a signal interrupted the wait; going round again lets a
        // cancel or the deadline be noticed during silence.
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            limits.keep_output(raw, buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            open = false;  // every writer is gone: the child (and what it started) ended
        }
    }
    // The negative pid addresses the whole group. The child has not been reaped yet, so its id
    // cannot have passed to another process.
    if (result.ending != ChildProcessResult::Ending::exited) ::kill(-pid, SIGKILL);
    ::close(pipe_fds[0]);

    int status = 0;
    if (result.ending == ChildProcessResult::Ending::exited) {
        // The output ended; the child itself may still be ending, within the same limit.
        while (true) {
            // Does not block, because a child may close its output and run on; the limits must
            // still be able to end it.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0 && errno != EINTR) break;
            if (const auto end = limits.reason_to_end()) {
                result.ending = *end;
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            ::usleep(POLL_MS * 1000);
        }
    } else {
        // After SIGKILL a blocking wait is enough, repeated when a signal interrupts it, so that
        // no zombie remains.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A normal exit keeps its own code; death by a signal is reported as 128 plus its number, so
    // SIGKILL (9) gives 137.
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exit_code = 128 + WTERMSIG(status);
    // The tail is cut by bytes and may begin inside a multi-byte character, so the text is decoded
    // and encoded again.
    result.output = utf8_encode(utf8_decode(raw));
    return result;
}

#endif

}  // namespace krv::platform
