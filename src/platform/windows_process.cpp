/*
 * Prepares and starts child processes on Windows: it builds the environment block, makes the job
 * object that ties children to this program, and creates the child suspended with redirected
 * standard handles. The caller passes the block to the start function, assigns the child to the
 * job and then resumes it. System error codes are turned into UTF-8 text here as well.
 */
#include "platform/windows_process.h"

#ifdef _WIN32
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "core/utf8_path.h"

namespace krv::platform {

namespace {

std::wstring to_wide(const std::string& text) {
    return path_from_utf8(text).native();
}

// The search for '=' starts at index 1 because Windows keeps hidden entries whose name begins with
// one: "=C:=C:\dir" gives "=C:", where a search from 0 would give an empty name.
std::wstring upper_name(const std::wstring& entry) {
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

}  // namespace

std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into buffer, hence
    // the cast; LocalFree releases it below.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code without a system text still gives a message: 12345 would become "hata 12345".
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : L"hata " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return path_to_utf8(std::filesystem::path(text));
}

// Sorted by name without regard to case, each entry ended by a zero, then one more.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::wstring> added;
    for (const auto& [name, value] : set) added.push_back(to_wide(name + "=" + value));
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // Entries lie end to end, each with its own zero; an empty one marks the end of the block.
        for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
            const std::wstring entry(e);
            const bool replaced = std::any_of(
                added.begin(), added.end(), [&](const std::wstring& a) { return upper_name(a) == upper_name(entry); });
            // Dropping the inherited entry here keeps a name from appearing twice once the added
            // ones are appended.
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

HANDLE new_kill_on_close_job() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

bool create_suspended_child(const std::wstring& program, std::wstring& command_line, std::wstring& environment,
                            HANDLE std_input, HANDLE std_output, PROCESS_INFORMATION& process) {
    // Only the standard handles are inherited, not whatever else the program holds open.
    const bool have_input = std_input && std_input != INVALID_HANDLE_VALUE;
    // Output comes first so that a count of 1 leaves out a missing input handle. The attribute
    // list keeps a pointer to this array, so it must live until the process has been created.
    HANDLE inherited[] = {std_output, std_input};
    const DWORD inherited_count = have_input ? 2 : 1;
    SIZE_T attr_size = 0;
    // This first call is expected to fail; it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<unsigned char> attr_buffer(attr_size);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
    const bool have_attrs = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                            UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                      inherited_count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = have_input ? std_input : nullptr;
    startup.StartupInfo.hStdOutput = std_output;
    startup.StartupInfo.hStdError = std_output;
    startup.lpAttributeList = have_attrs ? attrs : nullptr;
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                        (have_attrs ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // CreateProcessW may write into the command line, so it needs a mutable buffer. The TRUE lets
    // handles be inherited at all; the attribute list then narrows them down.
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                        environment.data(), nullptr, &startup.StartupInfo, &process);
    // Saved because the cleanup may change the last error, which the caller reads after a false
    // return.
    const DWORD error = GetLastError();
    if (have_attrs) DeleteProcThreadAttributeList(attrs);
    SetLastError(error);
    return started != FALSE;
}

}  // namespace krv::platform
#endif
