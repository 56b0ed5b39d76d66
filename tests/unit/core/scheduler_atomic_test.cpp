#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/scheduler.h"

namespace fs = std::filesystem;

TEST(ManualScheduler, RunsDueTimersInOrderAtTheirTimeAndHonoursCancel) {
    krv::ManualClock clock(100.0);
    krv::ManualScheduler s(clock);
    std::vector<std::pair<int, double>> fired;
    s.schedule(1.0, [&] { fired.push_back({1, clock.now()}); });
    auto cancelled = s.schedule(0.5, [&] { fired.push_back({2, clock.now()}); });
    s.schedule(0.2, [&] {
        fired.push_back({3, clock.now()});
        s.schedule(0.1, [&] { fired.push_back({4, clock.now()}); });  // scheduled from a callback
    });
    EXPECT_TRUE(s.cancel(cancelled));
    EXPECT_FALSE(s.cancel(cancelled));
    s.advance(2.0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, 3);
    EXPECT_DOUBLE_EQ(fired[0].second, 100.2);
    EXPECT_EQ(fired[1].first, 4);
    EXPECT_DOUBLE_EQ(fired[1].second, 100.3);
    EXPECT_EQ(fired[2].first, 1);
    EXPECT_DOUBLE_EQ(clock.now(), 102.0);
}

TEST(ThreadScheduler, FiresOnceAndCancelStopsIt) {
    krv::ThreadScheduler s;
    std::atomic<int> fired{0}, cancelled{0};
    s.schedule(0.01, [&] { ++fired; });
    auto id = s.schedule(0.2, [&] { ++cancelled; });
    EXPECT_TRUE(s.cancel(id));
    for (int i = 0; i < 200 && fired.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(fired.load(), 1);
    s.shutdown();
    EXPECT_EQ(cancelled.load(), 0);
}

// The timer thread waits for the earliest timer; cancelling that very timer while it waits,
// then scheduling another, must leave the thread reading nothing of the cancelled entry
// (the sanitizer builds catch a read after free here).
TEST(ThreadScheduler, CancellingTheTimerItWaitsForKeepsItWorking) {
    krv::ThreadScheduler s;
    std::atomic<int> fired{0};
    for (int round = 0; round < 20; ++round) {
        auto far = s.schedule(60.0, [&] { fired += 100; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the thread now waits for it
        EXPECT_TRUE(s.cancel(far));
        s.schedule(0.0, [&] { ++fired; });
        for (int i = 0; i < 400 && fired.load() <= round; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(fired.load(), 20);
}

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(AtomicWrite, ReplacesWholeAndAFailedWriteLeavesTheOldFile) {
    const fs::path dir = fs::temp_directory_path() / ("krv-atomic-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "launcher_config.json";
    ASSERT_TRUE(krv::write_file_atomic(target, "eski"));
    ASSERT_TRUE(krv::write_file_atomic(target, "yeni içerik"));
    EXPECT_EQ(slurp(target), "yeni içerik");

    // A write cut short (the file size limit) must not touch the target or leave a temporary.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = krv::write_file_atomic(target, std::string(4096, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(slurp(target), "yeni içerik");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_FALSE(krv::write_file_atomic(dir / "no-such-folder" / "f.json", "x"));
    fs::remove_all(dir);
}
