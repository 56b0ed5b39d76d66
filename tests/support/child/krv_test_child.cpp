// A small program the child-process tests start, the same on every system (no shell):
//   krv-test-child report            "bir" on standard output, "iki" on standard error, the
//                                    value of KRV_CHILD_TEST, a stray byte; exit code 7
//   krv-test-child args A B ...      each argument between [ and ] on a line of its own
//   krv-test-child exit N            exit code N
//   krv-test-child sleep S           sleeps S seconds
//   krv-test-child parent S          "başladı", then starts "sleep S" of its own (a grandchild
//                                    holding the same output) and sleeps S seconds
//   krv-test-child lines N           N lines "satır<i>", then "son"
//   krv-test-child DIR/src/main.js --port 0 --parent-pipe
//                                    stands in for the live bridge on Node.js: says whether it
//                                    was given a token, announces port KRV_TEST_BRIDGE_PORT and
//                                    ends when its standard input closes; with
//                                    KRV_TEST_BRIDGE_EXIT=N it ends at once with code N instead
// Output is written as bytes (no line-break translation), in the order written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <spawn.h>
extern char** environ;
#endif

namespace {

void out(std::FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

std::string variable(const char* name) {
#ifdef _WIN32
    // Windows hands a program its environment in UTF-16.
    wchar_t wide_name[64];
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide_name, 64);
    const wchar_t* value = _wgetenv(wide_name);
    if (!value) return "(yok)";
    char utf8[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr);
    return n > 0 ? std::string(utf8) : std::string("(bozuk)");
#else
    const char* value = std::getenv(name);
    return value ? value : "(yok)";
#endif
}

// The arguments as UTF-8. (On Windows the narrow argv is in the local code page: the wide command
// line is what the parent wrote.)
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(size > 0 ? size - 1 : 0, '\0');
        if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), size, nullptr, nullptr);
        args.push_back(a);
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

bool start_sleeper(const char* self, const std::string& seconds) {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(path) + L"\" sleep " + std::wstring(seconds.begin(), seconds.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(path, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
#else
    std::string mode = "sleep", s = seconds;
    char* argv[] = {const_cast<char*>(self), mode.data(), s.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, self, nullptr, nullptr, argv, environ) == 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    const std::string mode = args.size() > 1 ? args[1] : "";
    const std::string arg = args.size() > 2 ? args[2] : "0";
    if (mode == "report") {
        out(stdout, "bir\n");
        out(stderr, "iki\n");
        out(stdout, variable("KRV_CHILD_TEST") + "\n");
        out(stdout,
            "a\xff"
            "b");
        return 7;
    }
    if (mode == "args") {
        for (std::size_t i = 2; i < args.size(); ++i) out(stdout, "[" + args[i] + "]\n");
        return 0;
    }
    if (mode == "exit") return std::atoi(arg.c_str());
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(arg.c_str())));
        return 0;
    }
    if (mode == "parent") {
        out(stdout, "başladı\n");
        if (!start_sleeper(argv[0], arg)) return 2;
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(arg.c_str())));
        return 0;
    }
    if (mode == "lines") {
        const int n = std::atoi(arg.c_str());
        for (int i = 0; i < n; ++i) out(stdout, "satır" + std::to_string(i) + "\n");
        out(stdout, "son\n");
        return 0;
    }
    if (mode.size() > 7 && mode.substr(mode.size() - 7) == "main.js") {
        if (const std::string code = variable("KRV_TEST_BRIDGE_EXIT"); code != "(yok)") return std::atoi(code.c_str());
        out(stdout, variable("KRV_BRIDGE_TOKEN").size() == 64 ? "token given\n" : "no token\n");
        out(stdout, "listening on ws://127.0.0.1:" + variable("KRV_TEST_BRIDGE_PORT") + "\n");
        char buf[256];
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
        }
        out(stdout, "parent gone\n");
        return 0;
    }
    out(stderr, "krv-test-child: unknown mode " + mode + "\n");
    return 64;
}
