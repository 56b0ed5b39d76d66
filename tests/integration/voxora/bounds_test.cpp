// A service that never finishes its answer cannot hold a synthesis forever: endless audio ends
// at the audio cap with a final failure, a stalled turn ends at the overall deadline with a
// temporary one.
#include <chrono>
#include <future>

#include "voxora_fixture.h"

namespace krv::testing {
namespace {

using fakes::VoiceFailure;
using VoxoraBoundsTest = VoxoraTest;

TEST_F(VoxoraBoundsTest, AnAnswerWithoutEndFailsAtTheCapOrTheDeadline) {
    const struct {
        VoiceFailure mode;
        double connect_s, receive_s;  // short, so the deadline of a short text comes soon
        const char* kind;
        const char* message_part;
        bool temporary;
    } cases[] = {
        {VoiceFailure::endless_audio, 3.0, 5.0, "AudioLimitExceeded", "16 MiB", false},
        {VoiceFailure::stall_after_first_chunk, 0.5, 0.5, "TimeoutError", "timed out", true},
    };
    for (const auto& c : cases) {
        fakes::FakeVoiceService fresh;
        setenv("KRV_VOICE_URL", fresh.url().c_str(), 1);
        fresh.fail_next(c.mode);
        auto call =
            std::async(std::launch::async, [&] { return synth("Merhaba", "+0%", "+0Hz", c.connect_s, c.receive_s); });
        if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << c.kind << ": the synthesis did not end by itself";
            library->cancel();
        }
        const auto r = call.get();
        EXPECT_FALSE(r.ok) << c.kind;
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
        EXPECT_EQ(speech::is_temporary_tts_error(r.kind, r.message), c.temporary) << r.kind << ": " << r.message;
        EXPECT_EQ(fresh.requests().size(), 1u) << c.kind;
        EXPECT_EQ(read_all(mp3), "") << c.kind << ": a failed call leaves the file empty";
    }
}

}  // namespace
}  // namespace krv::testing
