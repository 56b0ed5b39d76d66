// Child processes with a time limit: what is captured, how they end. The child is a small
// program of the tests' own (krv-test-child, beside this test), the same on every system.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app_paths.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace krv::platform {
namespace {

std::filesystem::path test_child() {
#ifdef _WIN32
    return running_program_dir() / "krv-test-child.exe";
#else
    return running_program_dir() / "krv-test-child";
#endif
}

ChildProcessResult child(std::vector<std::string> args, double limit_s = 10.0,
                         const std::atomic<bool>* cancel = nullptr) {
    ChildProcessRequest r;
    r.program = test_child();
    r.args = std::move(args);
    r.env = {{"KRV_CHILD_TEST", "değer"}};
    r.time_limit_s = limit_s;
    r.cancel = cancel;
    return run_child_process(r);
}

using Ending = ChildProcessResult::Ending;

TEST(ChildProcess, OutputAndErrorTogetherWithTheExitCode) {
    const auto r = child({"report"});
    EXPECT_EQ(r.ending, Ending::exited) << r.error;
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.output,
              "bir\niki\ndeğer\na\xEF\xBF\xBD"
              "b");  // the stray byte becomes U+FFFD
    EXPECT_EQ(child({"exit", "0"}).exit_code, 0);
    EXPECT_EQ(child({"exit", "255"}).exit_code, 255);
#ifndef _WIN32
    ChildProcessRequest killed;
    killed.program = "/bin/sh";
    killed.args = {"-c", "kill -9 $$"};
    EXPECT_EQ(run_child_process(killed).exit_code, 128 + SIGKILL);
#endif
}

// Each argument reaches the child exactly as given: spaces, quotes, trailing backslashes and
// Turkish letters never split, join or change one (on Windows through the quoted command line).
TEST(ChildProcess, ArgumentsArriveUnchanged) {
    const std::vector<std::string> args = {R"(C:\Program Files\KRV\krv.exe)",
                                           "",
                                           R"(C:\yeni klasör\)",
                                           R"(say "hi")",
                                           R"(a\"b)",
                                           R"(a\\b c)",
                                           "tab\there",
                                           "http://127.0.0.1:8080/a?b=1&c=2",
                                           "Çağrı İğne"};
    std::vector<std::string> request = {"args"};
    request.insert(request.end(), args.begin(), args.end());
    const auto r = child(request);
    ASSERT_EQ(r.ending, Ending::exited) << r.error;
    std::string expected;
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(r.output, expected);
}

TEST(ChildProcess, TheLimitEndsTheChildAndWhatItStarted) {
    const auto started = std::chrono::steady_clock::now();
    // The grandchild keeps the output open; it is ended with its parent.
    // (3 s: a program starting under Wine can take most of a second before it writes.)
    const auto r = child({"parent", "30"}, 3.0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(r.ending, Ending::timed_out);
    EXPECT_EQ(r.output, "başladı\n");
}

TEST(ChildProcess, CancelEndsItAtOnce) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto r = child({"sleep", "30"}, 60.0, &cancel);
    canceller.join();
    EXPECT_EQ(r.ending, Ending::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(ChildProcess, AMissingProgramDoesNotStart) {
    ChildProcessRequest r;
    r.program = "/nonexistent/krv-tool";
    const auto result = run_child_process(r);
    EXPECT_EQ(result.ending, Ending::not_started);
    EXPECT_EQ(result.error.rfind("krv-tool başlatılamadı: ", 0), 0u) << result.error;
}

TEST(ChildProcess, OnlyTheTailOfALongOutputIsKept) {
    ChildProcessRequest r;
    r.program = test_child();
    r.args = {"lines", "3000"};
    r.max_output_bytes = 1000;
    const auto result = run_child_process(r);
    EXPECT_LE(result.output.size(), 1003u);
    EXPECT_EQ(last_output_line(result.output), "son");
}

TEST(ChildProcess, LastOutputLine) {
    const struct {
        const char* output;
        const char* line;
    } cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"tek", "tek"},
        {"bir\niki\n", "iki"},
        {"bir\r\niki  \r\n\n  \n", "iki"},
        {"\nyalnız\n", "yalnız"},
    };
    for (const auto& c : cases) EXPECT_EQ(last_output_line(c.output), c.line) << c.output;
}

// What the C runtime's argument parser on Windows must read back from each quoted argument.
TEST(ChildProcess, WindowsCommandLineQuotesOnlyWhatNeedsIt) {
    const struct {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {R"(C:\Program Files\KRV\krv-voxora-update.exe)", R"("C:\Program Files\KRV\krv-voxora-update.exe")"},
        {"--service", "--service"},
        {"http://127.0.0.1:8080/a?b=1&c=2", "http://127.0.0.1:8080/a?b=1&c=2"},  // no shell reads it
        {R"(C:\Users\Çağrı\AppData\voxora)", R"(C:\Users\Çağrı\AppData\voxora)"},
        {"", R"("")"},
        {R"(C:\yeni klasör\)", R"("C:\yeni klasör\\")"},  // a trailing backslash must not escape the quote
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\b c)", R"("a\\b c")"},  // backslashes before anything but a quote stay as they are
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& c : cases) EXPECT_EQ(windows_command_line({c.arg}), c.quoted) << c.arg;
    EXPECT_EQ(windows_command_line({"a b", "c", ""}), R"("a b" c "")");
}

}  // namespace
}  // namespace krv::platform
