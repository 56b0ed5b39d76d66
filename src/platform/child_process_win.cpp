#include "platform/child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "core/text_fold.h"
#include "core/utf8_path.h"
#include "platform/child_limits.h"

namespace krv::platform {

namespace {

constexpr DWORD POLL_MS = 50;

std::wstring wide(const std::string& text) {
    return path_from_utf8(text).native();
}

std::string utf8(const std::wstring& text) {
    return path_to_utf8(std::filesystem::path(text));
}

std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : L"hata " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return utf8(text);
}

std::wstring upper_name(const std::wstring& entry) {
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

// The inherited environment with the request's variables set, as the block CreateProcessW
// takes: sorted by name without regard to case, each entry ended by a zero, then one more.
std::wstring build_environment(const ChildProcessRequest& request) {
    std::vector<std::wstring> added;
    for (const auto& [name, value] : request.env) added.push_back(wide(name + "=" + value));
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
            const std::wstring entry(e);
            const bool replaced = std::any_of(
                added.begin(), added.end(), [&](const std::wstring& a) { return upper_name(a) == upper_name(entry); });
            if (!replaced) entries.push_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    entries.insert(entries.end(), added.begin(), added.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return upper_name(a) < upper_name(b); });
    std::wstring out;
    for (const auto& e : entries) {
        out += e;
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// Closes each handle it holds when the run ends, whichever way it ends.
struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    void close() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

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
    Handle job;
    job.h = CreateJobObjectW(nullptr, nullptr);
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    // Only the three standard handles are inherited, not whatever else the program holds open.
    HANDLE inherited[] = {write_end.h, null_input.h};
    const DWORD inherited_count = null_input.h != INVALID_HANDLE_VALUE ? 2 : 1;
    SIZE_T attr_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<unsigned char> attr_buffer(attr_size);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
    const bool have_attrs = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                            UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                      inherited_count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited_count == 2 ? null_input.h : nullptr;
    startup.StartupInfo.hStdOutput = write_end.h;
    startup.StartupInfo.hStdError = write_end.h;
    startup.lpAttributeList = have_attrs ? attrs : nullptr;

    std::vector<std::string> argv{path_to_utf8(request.program)};
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    std::wstring command_line = wide(windows_command_line(argv));
    std::wstring environment = build_environment(request);
    PROCESS_INFORMATION process{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                        (have_attrs ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started = CreateProcessW(request.program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                        environment.data(), nullptr, &startup.StartupInfo, &process);
    const DWORD start_error = GetLastError();
    if (have_attrs) DeleteProcThreadAttributeList(attrs);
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
