// The live bridge as a Windows child: node.exe with pipes for its standard input and output,
// in a job object that ends it (and all it started) when the program stops it or dies.
#include "live/bridge_process.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/app_paths.h"
#include "core/utf8_path.h"
#include "live/bridge_texts.h"
#include "platform/child_process.h"
#include "platform/windows_process.h"

namespace krv::live {

namespace fs = std::filesystem;
using platform::Handle;

namespace {

bool is_file(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

HANDLE as_handle(void* h) {
    return static_cast<HANDLE>(h);
}

}  // namespace

fs::path find_in_path(const std::string& name) {
    if (name.empty()) return {};
    const fs::path given = path_from_utf8(name);
    if (name.find_first_of("/\\:") != std::string::npos) {
        if (is_file(given)) return given;
        fs::path with_exe = given;
        with_exe += L".exe";
        return is_file(with_exe) ? with_exe : fs::path();
    }
    const fs::path list = env_path("PATH");
    const std::wstring& dirs = list.native();
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(L';', start);
        if (end == std::wstring::npos) end = dirs.size();
        const fs::path dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            if (is_file(dir / given)) return dir / given;
            fs::path with_exe = dir / given;
            with_exe += L".exe";
            if (is_file(with_exe)) return with_exe;
        }
        start = end + 1;
    }
    return {};
}

fs::path find_node(const BridgeLaunch& launch) {
    // A path given on purpose (a setting) is the only one looked at.
    if (launch.node.find_first_of("/\\:") != std::string::npos) return find_in_path(launch.node);
    for (const fs::path& dir : {launch.bridge_dir, running_program_dir()}) {
        if (!dir.empty() && is_file(dir / "node.exe")) return dir / "node.exe";
    }
    if (fs::path on_path = find_in_path(launch.node); !on_path.empty()) return on_path;
    const fs::path program_files = env_path("ProgramFiles");
    if (!program_files.empty() && is_file(program_files / "nodejs" / "node.exe"))
        return program_files / "nodejs" / "node.exe";
    return {};
}

bool BridgeProcess::_has_child() const {
    return _process != nullptr;
}

void BridgeProcess::_end_child_now() {
    if (_job)
        TerminateJobObject(as_handle(_job), 1);
    else
        TerminateProcess(as_handle(_process), 1);
}

bool BridgeProcess::_child_running_locked() {
    return WaitForSingleObject(as_handle(_process), 0) == WAIT_TIMEOUT;
}

void BridgeProcess::_spawn_locked(const fs::path& node, const std::vector<std::string>& args) {
    using namespace bridge;
    auto fail = [&](const std::string& why, const char* text) {
        _log.line("could not start " + path_to_utf8(node) + ": " + why);
        throw ClientUnavailable(text);
    };
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle in_read, in_write, out_read, out_write;
    // The child's ends are inherited, ours are not.
    if (!CreatePipe(&in_read.h, &in_write.h, &inheritable, 0) ||
        !SetHandleInformation(in_write.h, HANDLE_FLAG_INHERIT, 0) ||
        !CreatePipe(&out_read.h, &out_write.h, &inheritable, 0) ||
        !SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0))
        fail(platform::system_error_text(GetLastError()), BRIDGE_FAILED);

    Handle job(platform::new_kill_on_close_job());
    std::wstring command_line = path_from_utf8(platform::windows_command_line(args)).native();
    // The child inherits the environment (the event source setting, an optional signing key),
    // with our token in place of any it held.
    std::wstring environment = platform::environment_block({{TOKEN_VARIABLE, _token}});
    PROCESS_INFORMATION process{};
    if (!platform::create_suspended_child(node.native(), command_line, environment, in_read.h, out_write.h, process))
        fail(platform::system_error_text(GetLastError()), NODE_MISSING);
    Handle thread(process.hThread);
    if (job.h) AssignProcessToJobObject(job.h, process.hProcess);
    ResumeThread(process.hThread);
    // Only the child holds its ends now: its output ends when it (and all it started) ends.
    in_read.close();
    out_write.close();

    _process = process.hProcess;
    _job = job.release();
    _stdin_pipe = in_write.release();
    HANDLE output = out_read.release();
    _reader = std::thread([this, output] {
        _read_output([output](char* buf, std::size_t size) -> long {
            DWORD n = 0;
            if (!ReadFile(output, buf, static_cast<DWORD>(size), &n, nullptr)) return 0;  // ended
            return static_cast<long>(n);
        });
        CloseHandle(output);
    });
}

void BridgeProcess::_reap_locked(std::unique_lock<std::mutex>& lock, bool force) {
    const HANDLE process = as_handle(_process);
    const HANDLE job = as_handle(_job);
    const HANDLE stdin_pipe = as_handle(_stdin_pipe);
    std::thread reader = std::move(_reader);
    _process = nullptr;
    _job = nullptr;
    _stdin_pipe = nullptr;
    _port.reset();
    // The reader needs the lock to report the end of the output.
    lock.unlock();
    if (stdin_pipe) CloseHandle(stdin_pipe);  // the bridge ends when its parent pipe closes
    int code = -1;
    if (process) {
        // Windows has no polite signal for a console-less child: a forced end is immediate, a
        // normal one gives the bridge three seconds to end by itself first.
        if (force || WaitForSingleObject(process, 3000) != WAIT_OBJECT_0) {
            if (job)
                TerminateJobObject(job, 1);
            else
                TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
        }
        DWORD exit_code = 0;
        if (GetExitCodeProcess(process, &exit_code) && exit_code != STILL_ACTIVE) code = static_cast<int>(exit_code);
        CloseHandle(process);
    }
    // Closing the job ends whatever the bridge started and left behind.
    if (job) CloseHandle(job);
    if (reader.joinable()) reader.join();
    lock.lock();
    _exit_code = code;
}

}  // namespace krv::live

#endif
