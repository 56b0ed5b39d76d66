/*
 * Checks how the program's resource folder is found from the folder it runs in, from an optional
 * setting and from what exists on disk. Each test gets a temporary tree with prefix/bin as the
 * program's folder, so an installed copy belongs under prefix/share.
 */
#include "core/app_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class ResourceDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = krv::testing::make_temp_folder("paths");
        program = root / "prefix" / "bin";
        fs::create_directories(program);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, program;
};

TEST_F(ResourceDirTest, InstalledFoldersAreBesideTheProgramsFolder) {
    EXPECT_EQ(installed_data_dir("/usr/bin"), fs::path("/usr/share/krv-vantro"));
    EXPECT_EQ(installed_lib_dir("/usr/bin"), fs::path("/usr/lib/krv-vantro"));
    // A trailing slash must not count as one more level, or the result would lie under
    // /opt/krv/bin.
    EXPECT_EQ(installed_data_dir("/opt/krv/bin/"), fs::path("/opt/krv/share/krv-vantro"));
}

// Which folders exist decides; the setting wins over all of them.
TEST_F(ResourceDirTest, SettingThenBuildTreeThenInstalledTreeThenProgramFolder) {
    const fs::path beside = program / "resources";
    const fs::path installed = root / "prefix" / "share" / "krv-vantro";
    struct Case {
        bool beside, installed;
        std::string setting;
        fs::path want;
    };
    const Case cases[] = {
        {false, false, "", program},
        {false, true, "", installed},
        {true, true, "", beside},
        {true, false, "", beside},
        {true, true, "/elsewhere/res", "/elsewhere/res"},
    };
    for (const auto& c : cases) {
        // Folders made by an earlier case would decide this one, so both places are emptied first.
        fs::remove_all(beside);
        fs::remove_all(root / "prefix" / "share");
        if (c.beside) fs::create_directories(beside);
        if (c.installed) fs::create_directories(installed);
        EXPECT_EQ(find_resource_dir(program, c.setting), c.want)
            << "beside=" << c.beside << " installed=" << c.installed << " setting=" << c.setting;
    }
}

TEST_F(ResourceDirTest, AFileOfTheFoldersNameIsNoResourceFolder) {
    // The unnamed stream closes at the end of its statement, so the file is on disk before the
    // search.
    std::ofstream(program / "resources") << "x";
    fs::create_directories(root / "prefix" / "share");
    std::ofstream(root / "prefix" / "share" / "krv-vantro") << "x";
    EXPECT_EQ(find_resource_dir(program, ""), program);
}

}  // namespace
}  // namespace krv
