#include "platform/child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "core/text_fold.h"
#include "core/utf8_path.h"
#include "platform/child_limits.h"
#include "platform/windows_process.h"

namespace krv::platform {

namespace {

constexpr DWORD POLL_MS = 50;

std::wstring wide(const std::string& text) {
    return path_from_utf8(text).native();
}

}  // namespace

ChildProcessResult run_child_process(const ChildProcessRequest& request) {
    ChildProcessResult result;
    const std::string program_name = path_to_utf8(request.program.filename());

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end, write_end, null_input;
    if (!CreatePipe(&read_end.h, &write_end.h, &inheritable, 0) ||
        !SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0)) {
        result.error = "çıktı kanalı açılamadı: " + system_error_text(GetLastError());
        return result;
    }
    null_input.h =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);

    // A job that ends everything the child starts when it is closed or terminated.
    Handle job(new_kill_on_close_job());

    std::vector<std::string> argv{path_to_utf8(request.program)};
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    std::wstring command_line = wide(windows_command_line(argv));
    std::wstring environment = environment_block(request.env);
    PROCESS_INFORMATION process{};
    const BOOL started =
        create_suspended_child(request.program.native(), command_line, environment, null_input.h, write_end.h, process);
    const DWORD start_error = GetLastError();
    write_end.close();  // the child holds its own copy; the pipe ends when every copy is gone
    if (!started) {
        result.error = program_name + " başlatılamadı: " + system_error_text(start_error);
        return result;
    }
    Handle process_handle{process.hProcess}, thread_handle{process.hThread};
    if (job.h) AssignProcessToJobObject(job.h, process.hProcess);
    ResumeThread(process.hThread);

    const auto end_all = [&] {
        if (job.h)
            TerminateJobObject(job.h, 1);
        else
            TerminateProcess(process.hProcess, 1);
    };

    const ChildLimits limits(request);
    std::string raw;
    bool open = true;
    result.ending = ChildProcessResult::Ending::exited;
    while (open) {
        if (const auto end = limits.reason_to_end()) {
            result.ending = *end;
            break;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(read_end.h, nullptr, 0, nullptr, &available, nullptr)) {
            open = false;  // every writer is gone: the child (and what it started) ended
            break;
        }
        if (available == 0) {
            // Pipes cannot be waited on; the child's end wakes the wait early, after which
            // whatever it started may still hold the pipe, so later rounds simply sleep.
            if (WaitForSingleObject(process.hProcess, POLL_MS) == WAIT_OBJECT_0) Sleep(POLL_MS);
            continue;
        }
        char buffer[4096];
        DWORD n = 0;
        if (ReadFile(read_end.h, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) && n > 0) {
            limits.keep_output(raw, buffer, n);
        } else {
            open = false;
        }
    }
    if (result.ending != ChildProcessResult::Ending::exited) end_all();
    read_end.close();

    if (result.ending == ChildProcessResult::Ending::exited) {
        // The output ended; the child itself may still be ending, within the same limit.
        while (WaitForSingleObject(process.hProcess, POLL_MS) == WAIT_TIMEOUT) {
            if (const auto end = limits.reason_to_end()) {
                result.ending = *end;
                end_all();
                WaitForSingleObject(process.hProcess, INFINITE);
                break;
            }
        }
    } else {
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.exit_code = static_cast<int>(code);
    result.output = utf8_encode(utf8_decode(raw));
    return result;
}

}  // namespace krv::platform

#endif
