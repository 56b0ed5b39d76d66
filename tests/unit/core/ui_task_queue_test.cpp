#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ui_task_queue.h"

namespace {
struct CustomError {};
}  // namespace

TEST(UiTaskQueue, RunsInPostingOrderAtMost200APass) {
    std::ostringstream diag;
    krv::UiTaskQueue queue(diag);
    std::vector<int> ran;
    for (int i = 0; i < 450; ++i) queue.post_ui([&ran, i] { ran.push_back(i); });
    EXPECT_EQ(queue.drain_pass(), 200u);
    EXPECT_EQ(queue.drain_pass(), 200u);
    EXPECT_EQ(queue.drain_pass(), 50u);
    EXPECT_EQ(queue.drain_pass(), 0u);
    ASSERT_EQ(ran.size(), 450u);
    for (int i = 0; i < 450; ++i) ASSERT_EQ(ran[i], i);
}

TEST(UiTaskQueue, AFailingTaskWritesOneLineAndThePassGoesOn) {
    std::ostringstream diag;
    krv::UiTaskQueue queue(diag);
    int after = 0;
    queue.post_ui([] { throw std::runtime_error("boom"); });
    queue.post_ui([] { throw CustomError{}; });
    queue.post_ui([&] { ++after; });
    EXPECT_EQ(queue.drain_pass(), 3u);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(diag.str(), "[KRV UI] std::runtime_error: boom\n[KRV UI] (anonymous namespace)::CustomError: \n");
}

TEST(UiTaskQueue, NothingRunsOnceClosed) {
    std::ostringstream diag;
    krv::UiTaskQueue queue(diag);
    int ran = 0;
    queue.post_ui([&] { ++ran; });
    queue.post_ui([&] { queue.close(); });  // the program ends inside a pass
    queue.post_ui([&] { ++ran; });
    queue.drain_pass();
    queue.post_ui([&] { ++ran; });
    queue.drain_pass();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(UiTaskQueue, ManyProducersLoseNothing) {
    std::ostringstream diag;
    krv::UiTaskQueue queue(diag);
    std::atomic<int> ran{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) queue.post_ui([&] { ++ran; });
        });
    }
    int passes = 0;
    while (ran.load() < 4000 && passes < 100000) {
        queue.drain_pass();
        ++passes;
    }
    for (auto& p : producers) p.join();
    while (queue.drain_pass() > 0) {
    }
    EXPECT_EQ(ran.load(), 4000);
}

// Only a post into an empty queue wakes the UI thread, once until the pass it scheduled
// begins; a queue left non-empty by the 200-task bound waits for the timed pass.
TEST(UiTaskQueue, APostIntoAnEmptyQueueWakesThePassOnce) {
    std::ostringstream diag;
    krv::UiTaskQueue queue(diag);
    int wakes = 0;
    queue.set_wake([&] { ++wakes; });
    queue.post_ui([] {});
    queue.post_ui([] {});
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue.drain_pass(), 2u);
    queue.post_ui([] {});
    EXPECT_EQ(wakes, 2);
    queue.drain_pass();

    for (int i = 0; i < 250; ++i) queue.post_ui([] {});
    EXPECT_EQ(wakes, 3);
    queue.drain_pass();  // 50 left: not empty, so further posts wait for the timer
    queue.post_ui([] {});
    EXPECT_EQ(wakes, 3);
    queue.drain_pass();
    // A task that posts while its pass runs wakes the next one.
    queue.post_ui([&] { queue.post_ui([] {}); });
    EXPECT_EQ(wakes, 4);
    queue.drain_pass();
    EXPECT_EQ(wakes, 5);
    EXPECT_EQ(queue.drain_pass(), 1u);

    queue.set_wake({});
    queue.post_ui([] {});
    EXPECT_EQ(wakes, 5);
    queue.close();
    queue.set_wake([&] { ++wakes; });
    queue.post_ui([] {});
    EXPECT_EQ(wakes, 5);
}
