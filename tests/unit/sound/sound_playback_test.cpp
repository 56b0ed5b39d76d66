/*
 * Tests the playing of action sounds and of previews against recording outputs. The player and the
 * preview share one mixer and one WAV player, so a test can follow a request from the sound name
 * through the choice of output to the exact calls made. Setting `broken` on the mixer forces the
 * fallback path. Notices from the player go through the UI queue and appear only once it is
 * drained, while preview messages are immediate popups.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sound/sound_player.h"
#include "sound/sound_preview.h"
#include "unit/sound/fake_mixer.h"
#include "unit/sound/sound_fakes.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using namespace krv::sound::testing;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

// SoundWorld is a base, so the library, queue and messages exist before the members that are built
// from them. The two outputs must likewise stay above the player and the preview.
struct PlaybackFixture : ::testing::Test, SoundWorld {
    FakeMixer mixer;
    FakeWavPlayer wav;
    SoundPlayer player{library, &mixer, &wav, ui, messages, action_audio};
    SoundPreview preview{library, &mixer, &wav, messages};

    PlaybackFixture() {
        write_file(user / "tone.wav", tone_wav(0.1));
        // Not real audio: the fake mixer keeps only the file name, so the content does not matter
        // here.
        write_file(user / "song.mp3.mpeg", "mp3 bytes");
        write_file(user / "other.wav", tone_wav(0.1));
    }
};

// Percentages are clamped to 0-200 and divided by 100, so 250 gives 2.0 and -10 gives 0. The mixer
// scale ends at 128: 0.8 * 128 = 102.4 becomes 102, while 1.5 would be 192 and is capped.
TEST(ActionVolumeLevel, ClampsThenScales) {
    const std::vector<std::pair<double, double>> cases{{80, 0.8},  {100, 1.0}, {150, 1.5},
                                                       {-10, 0.0}, {250, 2.0}, {0, 0.0}};
    for (auto [volume, level] : cases) EXPECT_DOUBLE_EQ(action_volume_level(volume), level) << volume;
    EXPECT_EQ(mixer_volume_from_level(0.8), 102);
    EXPECT_EQ(mixer_volume_from_level(1.5), 128);
    EXPECT_EQ(mixer_volume_from_level(-0.1), 0);

    // A null record value gives the default of 80; a number is used as it is, and text throws even
    // if it looks like a number.
    EXPECT_DOUBLE_EQ(action_volume_from_record(Json()), 80.0);
    EXPECT_DOUBLE_EQ(action_volume_from_record(Json(35)), 35.0);
    EXPECT_DOUBLE_EQ(action_volume_from_record(Json(42.5)), 42.5);
    EXPECT_THROW(action_volume_from_record(Json("80")), std::invalid_argument);
}

TEST_F(PlaybackFixture, RoutesByTypeAndCapsTheLevel) {
    player.play_sound_blocking("tone.wav", 150);
    player.play_sound_blocking("song.mp3.mpeg", 80);
    player.play_sound_blocking("Ses Yok", 80);
    player.play_sound_blocking("", 80);
    // 150 percent is level 1.5, but the mixer gets at most 1.00. "Ses Yok" and the empty name add
    // no call.
    EXPECT_EQ(mixer.calls, (Calls{"play tone.wav on 3 at 1.00", "music volume 0.80", "music song.mp3.mpeg"}));
    EXPECT_TRUE(wav.calls.empty());
    // After a blocking play returns, nothing may stay recorded as playing, or a later stop would
    // halt the wrong sound.
    EXPECT_FALSE(action_audio.get().music);
    EXPECT_FALSE(action_audio.get().channel.has_value());
}

TEST_F(PlaybackFixture, MissingSoundIsANoticeOnTheUiThread) {
    player.play_sound_blocking("yok.wav", 80);
    // Empty until the queue is drained, which shows that the player does not call the messages
    // directly.
    EXPECT_TRUE(messages.notices.empty());
    ui.drain_pass();
    EXPECT_EQ(messages.notices, Calls{"Ses dosyasi bulunamadi: yok.wav"});
    EXPECT_TRUE(mixer.calls.empty());
}

TEST_F(PlaybackFixture, BrokenMixerFallsBackToTheSystemWavPlayerUncancellable) {
    mixer.broken = true;
    int asked = 0;
    // The callback would cancel on its first call, so the count of 0 below proves that the
    // fallback never asks it.
    player.play_sound_blocking("tone.wav", 30, [&] { return ++asked > 0; });
    player.play_sound_blocking("song.mp3.mpeg", 80);  // no plain MP3 player: silence
    EXPECT_EQ(wav.calls, Calls{"bytes " + std::to_string(fs::file_size(user / "tone.wav"))});
    EXPECT_EQ(asked, 0);

    SoundPlayer without_wav(library, &mixer, nullptr, ui, messages, action_audio);
    without_wav.play_sound_blocking("tone.wav", 80);  // nothing left to play it
    SoundPlayer without_mixer(library, nullptr, &wav, ui, messages, action_audio);
    without_mixer.play_sound_blocking("other.wav", 80);
    // One entry comes from the broken mixer and one from the player built without a mixer; the
    // player without a WAV player adds none.
    EXPECT_EQ(wav.calls.size(), 2u);
}

TEST_F(PlaybackFixture, StopsHaltWhatIsRecordedAndEverything) {
    mixer.open = true;
    action_audio.set_channel(5);
    player.stop_action_audio();
    action_audio.set_music();
    player.stop_action_audio();
    player.stop_every_sound();
    // The first stop halts the recorded channel 5 and the second the recorded music. Stopping
    // everything then halts both music and channels, though nothing is recorded any more. Each of
    // the three calls also stops the WAV player.
    EXPECT_EQ(mixer.calls, (Calls{"halt 5", "halt music", "halt music", "halt all"}));
    EXPECT_EQ(wav.calls, (Calls{"stop", "stop", "stop"}));
    EXPECT_FALSE(action_audio.get().music);

    mixer.calls.clear();
    mixer.open = false;  // never opened: nothing to halt
    player.stop_every_sound();
    EXPECT_TRUE(mixer.calls.empty());
}

TEST_F(PlaybackFixture, PreviewRefusalsArePopups) {
    EXPECT_FALSE(preview.play_sound_preview("Ses Yok"));
    EXPECT_FALSE(preview.play_sound_preview("kayip.wav"));
    mixer.broken = true;
    // The file exists, but it is not a WAV, so with the mixer broken there is no output left for
    // it.
    EXPECT_FALSE(preview.play_sound_preview("song.mp3.mpeg"));
    using Popup = std::pair<std::string, std::string>;
    EXPECT_EQ(messages.popups, (std::vector<Popup>{
                                   {"Bilgi", "Dinlemek için bir ses dosyası seçin."},
                                   {"Uyarı", "Ses dosyası bulunamadı."},
                                   {"Uyarı", "Ses oynatılamadı. (SDL2_mixer veya Windows WAV oynatıcısı gerekli)"},
                               }));
}

TEST_F(PlaybackFixture, PreviewPlaysOnChannelZeroAtTheSliderLevel) {
    // Starts below the eight channels the preview wants, so the check for 8 shows that it raises
    // the count itself.
    mixer.channels = 2;
    ASSERT_TRUE(preview.play_sound_preview("tone.wav"));
    EXPECT_EQ(mixer.channels, 8);
    EXPECT_EQ(mixer.reserved, 1);
    EXPECT_EQ(preview.preview_channel(), 0);
    preview.on_action_volume_change(150);
    // The remembered volume keeps the slider's 1.5, although the channel was sent only 1.00.
    EXPECT_DOUBLE_EQ(preview.preview_volume(), 1.5);
    preview.on_action_volume_change(50);
    ASSERT_TRUE(preview.play_sound_preview("other.wav"));
    preview.stop_sound_preview();
    preview.on_action_volume_change(30);  // no preview: only remembered
    // The preview level goes to the channel, so the chunk itself plays at 1.00. Starting
    // "other.wav" first halts the running preview and then sets the remembered 0.50. The change to
    // 30 after the stop adds no entry.
    EXPECT_EQ(mixer.calls, (Calls{"volume 0 1.00", "play tone.wav on 0 at 1.00", "volume 0 1.00", "volume 0 0.50",
                                  "halt 0", "volume 0 0.50", "play other.wav on 0 at 1.00", "halt 0"}));
    EXPECT_EQ(preview.preview_backend(), SoundPreview::Backend::none);
}

TEST_F(PlaybackFixture, PreviewFallsBackToTheSystemWavPlayerForWavOnly) {
    mixer.broken = true;
    ASSERT_TRUE(preview.play_sound_preview("tone.wav"));
    EXPECT_EQ(preview.preview_backend(), SoundPreview::Backend::os_wav);
    preview.stop_sound_preview();
    // A preview hands over the file to play in the background, unlike the blocking fallback of the
    // player, which sends bytes.
    EXPECT_EQ(wav.calls, (Calls{"async tone.wav", "stop"}));
}

}  // namespace
}  // namespace krv::sound
