/*
 * Checks the text a Log writes, read back either from a MemoryLogSink as a list of lines or from a
 * string stream with its newlines. Calling area gives another Log on the same sink with its own
 * prefix, leaving the first as it was, and this is what lets threads share one sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

using krv::Log;
using krv::MemoryLogSink;

TEST(Log, WritesOneBracketedLineForEachCall) {
    auto sink = std::make_shared<MemoryLogSink>();
    const Log base(sink);
    // base is const and the next call on it writes no brackets, so area cannot have changed it.
    base.area("KRV LIVE").line("connection failed: x");
    base.line("as it stands");
    base.area("KRV LIVE").area("KRV TTS").line("an area replaces the one before");
    EXPECT_EQ(sink->lines(), (std::vector<std::string>{"[KRV LIVE] connection failed: x", "as it stands",
                                                       "[KRV TTS] an area replaces the one before"}));

    std::ostringstream out;
    Log(out).area("KRV UI").line("a");
    EXPECT_EQ(out.str(), "[KRV UI] a\n");
}

TEST(Log, SwallowedSaysWhatWasCaught) {
    auto sink = std::make_shared<MemoryLogSink>();
    const Log log = Log(sink).area("KRV APP");
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        // swallowed is handed no exception, so it must be called inside the handler, while the
        // caught one is still current.
        log.swallowed("a stop step failed");
    }
    try {
        // An int has no what(), so the line keeps the type name and ends after the colon and
        // space.
        throw 7;
    } catch (...) {
        log.swallowed("odd");
    }
    EXPECT_EQ(sink->lines(), (std::vector<std::string>{"[KRV APP] a stop step failed: std::runtime_error: disk full",
                                                       "[KRV APP] odd: int: "}));
}

// Copies of one Log share its sink: lines written from many threads at once arrive whole.
TEST(Log, LinesFromManyThreadsNeverMix) {
    std::ostringstream out;
    const Log log(out);
    constexpr int THREADS = 8;
    constexpr int LINES = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // log and t are captured by value: t changes as the loop goes on.
        threads.emplace_back([log, t] {
            const Log mine = log.area("T" + std::to_string(t));
            for (int i = 0; i < LINES; ++i) mine.line(std::string(40, static_cast<char>('a' + t)));
        });
    }
    // All writers must end before out is read, as str() takes no part in the sink's locking.
    for (auto& th : threads) th.join();
    std::istringstream in(out.str());
    std::string line;
    int count = 0;
    std::set<std::string> expected;
    for (int t = 0; t < THREADS; ++t)
        expected.insert("[T" + std::to_string(t) + "] " + std::string(40, static_cast<char>('a' + t)));
    while (std::getline(in, line)) {
        ++count;
        EXPECT_TRUE(expected.count(line)) << line;
    }
    // The set catches broken lines, the count lost ones: 8 * 300 = 2400.
    EXPECT_EQ(count, THREADS * LINES);
}
