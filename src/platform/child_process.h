#pragma once
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace krv::platform {

struct ChildProcessRequest {
    std::filesystem::path program;
    std::vector<std::string> args;  // without the program itself
    // Added to (or replacing in) the inherited environment.
    std::vector<std::pair<std::string, std::string>> env;
    double time_limit_s = 180.0;
    // Set from another thread to end the child at once (program end).
    const std::atomic<bool>* cancel = nullptr;
    // Only the last this many bytes of the output are kept (the end carries the verdict).
    std::size_t max_output_bytes = 64 * 1024;
};

struct ChildProcessResult {
    enum class Ending { exited, timed_out, cancelled, not_started };
    Ending ending = Ending::not_started;
    int exit_code = -1;  // exited: the exit status; killed by a signal: 128 + the signal
    // Standard output and error together, in the order written, as UTF-8 (undecodable
    // bytes replaced by U+FFFD).
    std::string output;
    std::string error;  // not_started: why
};

// Runs a program without a window and without input, captures its output and error output
// together, and ends it (with everything it started) when the time limit passes or `cancel`
// is set. Blocks the calling thread until the child is gone.
ChildProcessResult run_child_process(const ChildProcessRequest& request);

// The command line Windows hands a child for `argv` (the program first), quoted so that the C
// runtime's parser gives the child exactly these arguments back: spaces, quotes and trailing
// backslashes in a path or a URL never split or join arguments.
std::string windows_command_line(const std::vector<std::string>& argv);

// The last line of the output that is not blank, without its line break; empty when none.
std::string last_output_line(const std::string& output);

}  // namespace krv::platform
