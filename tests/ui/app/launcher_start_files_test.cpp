// Start-up with the user's folders under a Turkish name, and leftovers of killed saves.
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

    auto launcher = make(krv::AppPaths::for_folders(home, resources, data));
    EXPECT_FALSE(launcher->root().windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(fs::exists(data / ".launcher_config.json.tmp-31337"));
    EXPECT_FALSE(fs::exists(data / ".config.json.tmp-7"));
    EXPECT_TRUE(fs::exists(data / path_from_utf8("notlar.txt")));
    // The start-up save wrote a whole state file in its place.
    EXPECT_NE(read(data / "launcher_config.json").find("\"actions\""), std::string::npos);
}

}  // namespace
