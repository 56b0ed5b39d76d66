/*
 * Plays real sounds through an SDL mixer whose output lands in a file, and judges playback by the
 * samples found there. The fixture joins one mixer to a player for action sounds and to a preview,
 * so both compete for the same channels and music stream. Tests note the output position, start or
 * change a sound, wait some buffers and measure the peak or the sounding stretch after that
 * position. Because the player blocks, tests that must act during playback run it on a worker
 * thread and follow it through the shared action audio state. The worker is joined before its test
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "integration/sound/disk_audio.h"
#include "sound/sound_player.h"
#include "sound/sound_preview.h"
#include "unit/sound/sound_fakes.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using namespace krv::sound::testing;
namespace fs = std::filesystem;

// Counted in frames, the unit of every output position below, so multiples of it serve directly as
// waits.
constexpr std::size_t BUFFER = SdlAudioMixer::BUFFER_FRAMES;

// Waits at most 5 s for the condition; returns it.
template <class Condition>
bool wait_until(Condition condition) {
    // The condition is tested before each 1 ms sleep, so one that already holds costs no wait.
    for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked afresh, so a change during the last sleep still counts.
    return condition();
}

// Member order matters, since members are built from top to bottom: the player and the preview
// take the mixer's address and parts of the world, so both must stand above them. Destruction runs
// the other way, so the users go first.
struct SdlFixture : ::testing::Test {
    DiskAudio disk;  // first: sets the driver before the mixer opens
    SoundWorld world;
    fs::path user = world.user;
    ActionAudio& action_audio = world.action_audio;
    SdlAudioMixer mixer;
    SoundPlayer player{world.library, &mixer, nullptr, world.ui, world.messages, action_audio};
    SoundPreview preview{world.library, &mixer, nullptr, world.messages};

    // The amplitudes set the levels expected later: 0.5 of the 16-bit range is about 16384, 0.25
    // about 8192. The five-second files leave time to act while they sound.
    void SetUp() override {
        write_file(user / "tone.wav", tone_wav(0.3, 0.5));
        write_file(user / "long.wav", tone_wav(5.0, 0.5));
        write_file(user / "quiet-long.wav", tone_wav(5.0, 0.25, 660.0));
        fs::copy_file(shipped_mp3(), user / "coin.mp3");
        fs::copy_file(shipped_mp3("ambiyans-acilis.mp3"), user / "long.mp3.mpeg");
        mixer.ensure_open();
        // Peaks are read as 16-bit stereo samples, so with another output format the measured
        // levels would mean nothing.
        ASSERT_TRUE(DiskAudio::output_is_s16_stereo());
    }

    // Peak level of an action sound played to its end at `volume`.
    int played_peak(const std::string& name, double volume) {
        // Silence before or after the sound may fall into the measured range, as it cannot raise a
        // peak.
        const std::size_t start = disk.frames();
        player.play_sound_blocking(name, volume);
        const std::size_t end = disk.frames();
        disk.wait_frames(end, 4 * BUFFER);  // what was mixed last reaches the file
        return DiskAudio::peak(disk.left(start, disk.frames()));
    }

    // Peak over `seconds` of output, starting a little after now (past the device buffers).
    int peak_from_now(double seconds) {
        // Sound mixed before the latest change may still be on its way out. Skipping three buffers
        // keeps the old level out of the measurement.
        disk.wait_frames(disk.frames(), 3 * BUFFER);
        const std::size_t from = disk.frames();
        disk.wait_seconds(seconds);
        return DiskAudio::peak(disk.left(from, disk.frames()));
    }
};

TEST_F(SdlFixture, ActionVolumeScalesTheOutputLevel) {
    for (const char* name : {"tone.wav", "coin.mp3"}) {
        SCOPED_TRACE(name);
        // Levels are compared as ratios to the same file at 100, so the test needs no known
        // loudness for the MP3.
        const int full = played_peak(name, 100);
        // Also keeps the divisions below from running on a silent, zero peak.
        ASSERT_GT(full, 8000);
        EXPECT_NEAR(static_cast<double>(played_peak(name, 80)) / full, 0.8, 0.03);
        // Volumes outside 0 to 100 are clamped: 150 sounds like 100, and -10 gives exact silence.
        EXPECT_NEAR(static_cast<double>(played_peak(name, 150)) / full, 1.0, 0.03);
        EXPECT_EQ(played_peak(name, -10), 0);
    }
}

TEST_F(SdlFixture, CancelEndsAFiveSecondSoundSoonAfterItTurnsTrue) {
    const std::size_t start = disk.frames();
    std::size_t playing_from = 0;
    std::size_t true_at = 0;
    // First asked just after the sound started; true once one second of output followed.
    player.play_sound_blocking("long.wav", 100, [&] {
        const std::size_t now = disk.frames();
        // Zero means "not asked yet". The second is counted from the first question, so time spent
        // loading the file is left out.
        if (playing_from == 0) playing_from = now;
        if (now - playing_from < DiskAudio::RATE) return false;
        if (true_at == 0) true_at = now;
        return true;
    });
    // Without this the measurement below would have no reference point.
    ASSERT_GT(true_at, 0u);
    EXPECT_FALSE(action_audio.get().channel.has_value());
    // Eight buffers are more than the delay allowed below, so a sound that ran on too long would
    // show up in the range.
    disk.wait_frames(disk.frames(), 8 * BUFFER);
    const auto samples = disk.left(start, disk.frames());
    const auto [first, last] = DiskAudio::sounding(samples);
    // `last` counts from `start`, while `true_at` is an absolute position. Both sides become
    // doubles first because the sound may end before `true_at`, and an unsigned difference would
    // then wrap to a huge number.
    const double heard_after_true =
        (static_cast<double>(start + last) - static_cast<double>(true_at)) / DiskAudio::RATE;
    // Shows that the sound really played for its second and was not cut short at once.
    EXPECT_GT(static_cast<double>(last - first) / DiskAudio::RATE, 0.9);
    // The 0.05 s poll plus the device's own buffers.
    EXPECT_LT(heard_after_true, 0.05 + 3.0 * BUFFER / DiskAudio::RATE);
}

TEST_F(SdlFixture, Mp3MpegNamePlaysOnTheMusicStream) {
    std::atomic<bool> stop{false};
    std::atomic<bool> music_seen{false};
    std::thread worker([&] {
        player.play_sound_blocking("long.mp3.mpeg", 100, [&] { return stop.load(); });
        // Called on the worker itself, as its last step, because it concerns the state of the
        // calling thread.
        mixer.release_thread_state();
    });
    // The result is kept and checked only after the join. Leaving the test here with the thread
    // still joinable would end the whole program.
    music_seen = wait_until([&] { return action_audio.get().music && mixer.music_playing(); });
    stop = true;
    worker.join();
    EXPECT_TRUE(music_seen);
    EXPECT_FALSE(mixer.music_playing());
    EXPECT_FALSE(action_audio.get().music);
}

TEST_F(SdlFixture, StoppingTheActionAudioEndsTheWorkersSound) {
    std::thread worker([&] {
        player.play_sound_blocking("long.wav", 100);
        mixer.release_thread_state();
    });
    // The stop must come after the worker has taken a channel, or there would be nothing to stop
    // yet. A plain expectation lets the test go on to the join even on a time-out.
    EXPECT_TRUE(wait_until([&] { return action_audio.get().channel.has_value(); }));
    player.stop_action_audio();
    worker.join();  // returns because its channel went quiet
    EXPECT_FALSE(action_audio.get().channel.has_value());
}

TEST_F(SdlFixture, PreviewOnChannelZeroReplacesTheFirstAndFollowsTheSlider) {
    ASSERT_TRUE(preview.play_sound_preview("long.wav"));
    EXPECT_EQ(preview.preview_channel(), 0);
    EXPECT_TRUE(mixer.channel_playing(0));
    const int first = peak_from_now(0.1);
    // Half of 32768, the amplitude written into the file.
    EXPECT_NEAR(first, 16384, 400);

    // An action sound meanwhile never takes the preview's channel.
    std::thread worker([&] {
        player.play_sound_blocking("tone.wav", 100);
        mixer.release_thread_state();
    });
    EXPECT_TRUE(wait_until([&] { return action_audio.get().channel.has_value(); }));
    // A missing channel is read as 0, so it fails here too instead of passing unnoticed.
    EXPECT_NE(action_audio.get().channel.value_or(0), 0);
    worker.join();

    ASSERT_TRUE(preview.play_sound_preview("quiet-long.wav"));
    // With the first preview still mixed in, the peak would lie far above 8192.
    EXPECT_NEAR(peak_from_now(0.1), 8192, 300);  // only the second one sounds

    preview.on_action_volume_change(50);
    // Half of 8192: the change reaches a preview that is already playing. At 150 the level returns
    // to 8192 and goes no higher.
    EXPECT_NEAR(peak_from_now(0.1), 4096, 200);
    preview.on_action_volume_change(150);
    EXPECT_NEAR(peak_from_now(0.1), 8192, 300);

    preview.stop_sound_preview();
    EXPECT_FALSE(mixer.channel_playing(0));
    EXPECT_EQ(peak_from_now(0.05), 0);
}

TEST_F(SdlFixture, StopEverySoundSilencesMusicAndChannels) {
    // Occupies channel 0 while the worker uses the music stream, so a single stop has to reach
    // both kinds of output.
    ASSERT_TRUE(preview.play_sound_preview("long.wav"));
    std::thread worker([&] {
        player.play_sound_blocking("long.mp3.mpeg", 100);
        mixer.release_thread_state();
    });
    EXPECT_TRUE(wait_until([&] { return action_audio.get().music; }));
    player.stop_every_sound();
    // The worker was given no cancel condition, so it returns early only because its music was
    // stopped.
    worker.join();
    EXPECT_FALSE(mixer.music_playing());
    EXPECT_FALSE(mixer.channel_playing(0));
}

}  // namespace
}  // namespace krv::sound
