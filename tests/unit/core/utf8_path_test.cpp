// Paths built from UTF-8 texts: Turkish names must name the very file on disk, and texts made
// from paths must come back unchanged.
#include "core/utf8_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/app_paths.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class Utf8PathTest : public ::testing::Test {
protected:
    // Each test works in a folder of its own, and TearDown removes it with everything the test
    // wrote.
    void SetUp() override { root = krv::testing::make_temp_folder("utf8-path"); }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(Utf8PathTest, TurkishNamesNameTheSameFileBothWays) {
    // The names mix letters inside Latin-1 (ç, ö, ü) with ones outside it (ş, ğ, İ), so a
    // conversion through a narrow code page would show up; the plain name is the control.
    for (const std::string name : {"şarkı.mp3", "Çağrı", "Gül-1-İğneli.png", "ÖZEL ÜÇ.wav", "plain.mp3"}) {
        const fs::path p = krv::path_from_utf8(name);
        EXPECT_EQ(krv::path_to_utf8(p), name);
        // Compares the path's own UTF-8 form byte by byte, so two conversions that are wrong in
        // opposite ways can't cancel out.
        EXPECT_TRUE(p.u8string() == std::u8string(name.begin(), name.end())) << name;
        // The file made through the path is listed under the same text.
        std::ofstream(root / p) << "x";
        bool listed = false;
        // Files from earlier rounds are still in the folder, so one match among the entries is
        // enough.
        for (const auto& e : fs::directory_iterator(root)) listed |= krv::path_to_utf8(e.path().filename()) == name;
        EXPECT_TRUE(listed) << name;
    }
    EXPECT_EQ(krv::path_to_utf8(krv::path_from_utf8("şarkı.mp3").extension()), ".mp3");
    EXPECT_TRUE(krv::path_from_utf8("").empty());
}

TEST_F(Utf8PathTest, OpenCFileWritesAndReadsATurkishName) {
    const fs::path file = root / krv::path_from_utf8("Çağrı") / krv::path_from_utf8("şarkı.mp3");
    fs::create_directories(file.parent_path());
    std::FILE* out = krv::open_c_file(file, "wbx");
    ASSERT_NE(out, nullptr);
    std::fputs("ses", out);
    std::fclose(out);
    EXPECT_EQ(krv::open_c_file(file, "wbx"), nullptr);  // exclusive creation refuses an existing file
    std::FILE* in = krv::open_c_file(file, "rb");
    ASSERT_NE(in, nullptr);
    // Eight zeroed bytes leave the three that are read terminated for the text comparison.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 3u);
    std::fclose(in);
    EXPECT_STREQ(buf, "ses");
}

TEST_F(Utf8PathTest, AppDataFromATurkishUserFolder) {
    const char* old = std::getenv("APPDATA");
    // Copied before set_env, because changing the environment may invalidate the pointer getenv
    // returned.
    const std::string saved = old ? old : "";
    const fs::path appdata = root / krv::path_from_utf8("Çağrı") / "AppData";
    krv::test::set_env("APPDATA", krv::path_to_utf8(appdata));
    const krv::AppPaths paths = krv::AppPaths::from_environment();
    EXPECT_EQ(paths.app_data_dir, appdata / "Korvane");
    EXPECT_EQ(krv::path_to_utf8(paths.state_file), krv::path_to_utf8(appdata / "Korvane" / "launcher_config.json"));
    paths.create_folders();
    EXPECT_TRUE(fs::is_directory(root / krv::path_from_utf8("Çağrı") / "AppData" / "Korvane" / "ses-efektler"));

    krv::test::set_env("APPDATA", "");  // empty counts as unset
    EXPECT_TRUE(krv::env_path("APPDATA").empty());
    // Joining the folder name to an empty path would give the relative path "Korvane", which
    // depends on the working directory.
    EXPECT_NE(krv::AppPaths::from_environment().app_data_dir, fs::path("Korvane"));
    // The environment belongs to the whole process, so later tests must find it as it was,
    // including unset rather than empty.
    if (old) {
        krv::test::set_env("APPDATA", saved);
    } else {
        krv::test::unset_env("APPDATA");
    }
}

}  // namespace
