// Start-up with the user's folders under a Turkish name, and leftovers of killed saves.
#include <stdlib.h>

#include <chrono>
#include <vector>

#include "core/utf8_path.h"
#include "launcher_fixture.h"

namespace {

using krv::path_from_utf8;

class LauncherStartFilesTest : public LauncherTest {};

TEST_F(LauncherStartFilesTest, TurkishFoldersLoadTheIconsAndOldSaveLeftoversAreRemoved) {
    const fs::path home = dir / path_from_utf8("Çağrı");
    const fs::path resources = home / path_from_utf8("Kaynaklar şimdi");
    const fs::path data = home / "AppData" / "Korvane";
    fs::create_directories(resources);
    fs::create_directories(data);
    for (const char* icon : {"app.ico", "256x256.png"})
        fs::copy_file(fs::path(KRV_TEST_RESOURCES) / icon, resources / icon);
    auto old_file = [&](const fs::path& p) {
        std::ofstream(p) << "{\"actions\": [";  // cut short by the kill
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(2));
    };
    old_file(data / ".launcher_config.json.tmp-31337");
    old_file(data / ".config.json.tmp-7");
    old_file(data / path_from_utf8("notlar.txt"));  // the user's: stays
    // Sound copies and received sounds cut short, and speech files of a killed run, beside
    // names that only look like them.
    const fs::path sounds = data / "ses-efektler";
    const fs::path speech_temp = home / "tmp";
    fs::create_directories(sounds);
    fs::create_directories(speech_temp);
    const auto aged = [](const fs::path& p, std::chrono::minutes age) {
        std::ofstream(p) << "ID3";
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    };
    const std::vector<fs::path> removed = {
        sounds / path_from_utf8(".şarkı.mp3.krv-part"),
        sounds / ".krv-profile-0123456789abcdef",
        speech_temp / "krv_tts_0123456789abcdef.mp3",
    };
    for (const auto& p : removed) aged(p, std::chrono::minutes(20));
    std::vector<fs::path> kept = {
        sounds / path_from_utf8("şarkı.mp3"),
        sounds / ".alkış.mp3.krv-part-eski",
        sounds / ".krv-profile-0123",
        sounds / ".krv-profile-0123456789ABCDEF",
        speech_temp / "krv_tts_0123456789abcdef.wav",
        speech_temp / "krv_tts_ses.mp3",
        speech_temp / "notlar.mp3",
    };
    for (const auto& p : kept) aged(p, std::chrono::minutes(20));
    // Young ones may belong to another running copy: a sound copy under way, a voice playing.
    kept.push_back(sounds / ".davul.wav.krv-part");
    aged(kept.back(), std::chrono::minutes(0));
    kept.push_back(speech_temp / "krv_tts_fedcba9876543210.mp3");
    aged(kept.back(), std::chrono::minutes(5));

    const char* tmpdir = std::getenv("TMPDIR");
    const std::string saved_tmpdir = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", speech_temp.c_str(), 1);
    auto launcher = make(krv::AppPaths::for_folders(home, resources, data));
    if (tmpdir)
        ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    for (const auto& p : removed) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_FALSE(launcher->root().windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(fs::exists(data / ".launcher_config.json.tmp-31337"));
    EXPECT_FALSE(fs::exists(data / ".config.json.tmp-7"));
    EXPECT_TRUE(fs::exists(data / path_from_utf8("notlar.txt")));
    // The start-up save wrote a whole state file in its place.
    EXPECT_NE(read(data / "launcher_config.json").find("\"actions\""), std::string::npos);
}

}  // namespace
