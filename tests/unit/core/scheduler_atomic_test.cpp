#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/scheduler.h"
#include "support/temp_folder.h"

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

TEST(ManualScheduler, RescheduleMovesAPendingTimerAndRefusesOneThatRanOrWasCancelled) {
    krv::ManualClock clock(100.0);
    krv::ManualScheduler s(clock);
    std::string order;
    std::vector<double> at;
    auto record = [&](char name) {
        return [&, name] {
            order += name;
            at.push_back(clock.now());
        };
    };
    auto later = s.schedule(1.0, record('L'));
    auto earlier = s.schedule(5.0, record('E'));
    auto ran = s.schedule(0.1, record('R'));
    auto cancelled = s.schedule(0.1, record('C'));
    auto moved_then_cancelled = s.schedule(0.3, record('M'));
    EXPECT_TRUE(s.cancel(cancelled));
    s.advance(0.2);  // R runs

    EXPECT_TRUE(s.reschedule(later, 1.0));    // from 101.0 to 101.2
    EXPECT_TRUE(s.reschedule(earlier, 0.3));  // from 105.0 to 100.5
    EXPECT_TRUE(s.reschedule(moved_then_cancelled, 2.0));
    EXPECT_TRUE(s.cancel(moved_then_cancelled)) << "a moved timer is still cancelled by its id";
    EXPECT_FALSE(s.reschedule(ran, 1.0));
    EXPECT_FALSE(s.reschedule(cancelled, 1.0));
    EXPECT_FALSE(s.reschedule(moved_then_cancelled, 1.0));
    EXPECT_EQ(s.pending(), 2u);

    s.advance(0.9);  // to 101.1: E only
    EXPECT_EQ(order, "RE");
    s.advance(10.0);
    EXPECT_EQ(order, "REL");
    ASSERT_EQ(at.size(), 3u);
    EXPECT_DOUBLE_EQ(at[1], 100.5);
    EXPECT_DOUBLE_EQ(at[2], 101.2);
    EXPECT_FALSE(s.reschedule(later, 1.0));
    EXPECT_EQ(s.pending(), 0u);
}

// A restarted timer used to be a new one, so among timers due at the same time it runs after
// every timer scheduled before the restart, and before those scheduled after it.
TEST(ManualScheduler, ARescheduledTimerRunsAfterEqualTimersScheduledBeforeTheRestart) {
    krv::ManualClock clock(0.0);
    krv::ManualScheduler s(clock);
    std::string order;
    auto a = s.schedule(1.0, [&] { order += 'a'; });
    auto b = s.schedule(1.0, [&] { order += 'b'; });
    EXPECT_TRUE(s.reschedule(a, 1.0));  // the same due time, now behind b
    s.schedule(1.0, [&] { order += 'c'; });
    s.advance(0.5);
    s.schedule(0.5, [&] { order += 'd'; });
    EXPECT_TRUE(s.reschedule(b, 0.5));  // due at 1.0 again, behind d
    s.advance(1.0);
    EXPECT_EQ(order, "acdb");
}

// Timers with several delays, restarted with their own delay or another, cancelled, run, and
// scheduled while the clock is set back: they must run exactly as one list ordered by due time,
// then by the last schedule or restart, would run them. Ids of timers gone stay dead when their
// places are reused.
TEST(ManualScheduler, RunsMixedDelaysRestartsAndABackwardClockInDueThenRestartOrder) {
    krv::ManualClock clock(0.0);
    krv::ManualScheduler s(clock);
    std::mt19937 rng(7);
    const double delays[] = {0.45, 0.9, 0.9, 0.25, 0.0, 2.0};
    // The model: due time and the order of the last schedule or restart, by timer.
    std::map<int, std::pair<double, int>> model;
    std::vector<krv::TimerId> ids;
    std::vector<int> ran, expected;
    int stamp = 0;
    auto run_model_until = [&](double target) {
        for (;;) {
            auto next = model.end();
            for (auto it = model.begin(); it != model.end(); ++it) {
                if (next == model.end() || it->second < next->second) next = it;
            }
            if (next == model.end() || next->second.first > target) return;
            expected.push_back(next->first);
            model.erase(next);
        }
    };
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        const double delay = delays[rng() % std::size(delays)];
        if (op < 3 || ids.empty()) {
            const int timer = static_cast<int>(ids.size());
            ids.push_back(s.schedule(delay, [&ran, timer] { ran.push_back(timer); }));
            model[timer] = {clock.now() + delay, stamp++};
        } else if (op < 7) {
            const int timer = static_cast<int>(rng() % ids.size());
            EXPECT_EQ(s.reschedule(ids[timer], delay), model.count(timer) == 1) << timer;
            if (model.count(timer)) model[timer] = {clock.now() + delay, stamp++};
        } else if (op < 8) {
            const int timer = static_cast<int>(rng() % ids.size());
            EXPECT_EQ(s.cancel(ids[timer]), model.erase(timer) == 1) << timer;
        } else if (op < 9) {
            const double by = 0.05 * static_cast<double>(rng() % 12);
            run_model_until(clock.now() + by);
            s.advance(by);
        } else {
            clock.set(clock.now() - 0.05 * static_cast<double>(rng() % 8));
        }
        ASSERT_EQ(s.pending(), model.size());
    }
    run_model_until(1e9);
    s.advance(1e9);
    EXPECT_EQ(ran, expected);
    EXPECT_GT(ran.size(), 500u);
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

// The thread waits for the earliest timer: moving a later timer before it must wake the thread,
// and a moved timer is found under its new time.
TEST(ThreadScheduler, RescheduleWakesTheThreadForAnEarlierTimeAndKeepsTheTimerCancellable) {
    krv::ThreadScheduler s;
    std::atomic<int> woken{0}, pushed_back{0};
    auto far = s.schedule(60.0, [&] { ++woken; });
    auto other = s.schedule(60.0, [&] { ++pushed_back; });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the thread now waits for 60 s
    EXPECT_TRUE(s.reschedule(far, 0.01));
    EXPECT_TRUE(s.reschedule(other, 120.0));
    for (int i = 0; i < 400 && woken.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(s.reschedule(far, 0.01)) << "it ran";
    EXPECT_FALSE(s.cancel(far));
    EXPECT_TRUE(s.cancel(other));
    EXPECT_FALSE(s.reschedule(other, 0.0));
    s.shutdown();
    EXPECT_EQ(pushed_back.load(), 0);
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
    const fs::path dir = krv::testing::make_temp_folder("atomic");
    const fs::path target = dir / "launcher_config.json";
    ASSERT_TRUE(krv::write_file_atomic(target, "eski"));
    ASSERT_TRUE(krv::write_file_atomic(target, "yeni içerik"));
    EXPECT_EQ(slurp(target), "yeni içerik");

    // A write cut short (the file size limit) must not touch the target or leave a temporary.
    // (POSIX only: Windows has no per-process limit that makes a write fail half way.)
#ifndef _WIN32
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
#endif

    EXPECT_FALSE(krv::write_file_atomic(dir / "no-such-folder" / "f.json", "x"));
    fs::remove_all(dir);
}
