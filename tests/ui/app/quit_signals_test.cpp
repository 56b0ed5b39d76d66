// The quit signals reach the UI thread as one call of the close path, however many arrive,
// and the previous handlers come back when the watcher goes.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/quit_signals.h"
#include "support/qt_wait.h"

namespace {

using krv::testing::pump;
using krv::testing::wait_for;

TEST(QuitSignals, EachSignalRunsTheClosePathOnceOnTheUiThread) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        int calls = 0;
        {
            krv::QuitSignals quit([&] { ++calls; });
            ASSERT_TRUE(quit.active());
            ASSERT_EQ(::raise(signo), 0);
            // The handler only wrote to the pipe: the call waits for the event loop.
            EXPECT_EQ(calls, 0);
            EXPECT_TRUE(wait_for([&] { return calls == 1; }, 5)) << signo;
            ::raise(signo);  // a second request while closing changes nothing
            pump(100);
            EXPECT_EQ(calls, 1) << signo;
        }
        struct sigaction now {};
        ::sigaction(signo, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signo;
    }
}

}  // namespace
