#pragma once
// What starting a child program takes on Windows, shared by the programs run to completion
// (child_process) and the long-lived live bridge.
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace krv::platform {

// The system's text for an error code, as UTF-8.
std::string system_error_text(DWORD code);

// The inherited environment with `set` put in place (names compared without regard to case),
// as the block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& set);

// A job object that ends every process in it when its last handle is closed (also when this
// program dies); null when the system refuses one.
HANDLE new_kill_on_close_job();

// Closes the handle it holds when it goes, whichever way a function ends.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    void close() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
    HANDLE release() {
        HANDLE out = h;
        h = nullptr;
        return out;
    }
};

// Starts `program` with `command_line` (already quoted), no window, the environment block,
// and exactly the given handles inherited (standard input, output and error), suspended so
// that the caller can put it in a job before it runs. Returns false with GetLastError() set.
bool create_suspended_child(const std::wstring& program, std::wstring& command_line, std::wstring& environment,
                            HANDLE std_input, HANDLE std_output, PROCESS_INFORMATION& process);

}  // namespace krv::platform
#endif
