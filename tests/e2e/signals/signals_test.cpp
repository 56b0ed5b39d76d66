// kill, Ctrl+C and a session's log-out end the program through its normal close path, even
// after its audio has started: connected to a room, a gift's sound playing, the signal ends
// the process within 2 s with exit code 0 and the state file as it was.
#include <gtest/gtest.h>

#include "connected_program.h"

namespace {
class QuitSignalTest : public ConnectedProgramTest, public ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(QuitSignalTest, EndsTheConnectedProgramPlayingASoundWithinTwoSeconds) {
    const int signo = GetParam();
    ProgramProcess program(dir, port, sim.base_url());
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.wait_for_line("READY", 60)) << program.output;
    EXPECT_GT(fs::file_size(dir / "audio.raw"), 0u) << "the sound should have opened the audio output";
    const std::string state_before = read_file(dir / "Korvane" / "launcher_config.json");

    ASSERT_EQ(::kill(program.pid(), signo), 0);
    const auto status = program.wait_exit(2.0);
    ASSERT_TRUE(status.has_value()) << strsignal(signo) << ": still running 2 s later\n" << program.output;
    ASSERT_TRUE(WIFEXITED(*status)) << strsignal(signo) << ": ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    // Nothing is saved at the end: the state file is the one the program wrote at start-up.
    const std::string state_after = read_file(dir / "Korvane" / "launcher_config.json");
    EXPECT_EQ(state_after, state_before);
    const auto parsed = nlohmann::json::parse(state_after, nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["actions"][0]["name"], "Gül");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });
