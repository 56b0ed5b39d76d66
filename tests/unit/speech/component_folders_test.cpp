/*
 * Checks where the voice component and its update tool are looked for. The order of the folders
 * matters: the copy under the application data folder comes before those shipped with the program.
 */
#include "speech/component_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "speech/component_update.h"
#include "support/temp_folder.h"

namespace krv::speech {
namespace {

namespace fs = std::filesystem;

class ComponentFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = krv::testing::make_temp_folder("folders");
        fs::create_directories(root / "prefix" / "bin");
        // The three folders are kept apart under one temporary root, so a path taken from the
        // wrong one shows up in the comparison.
        paths = AppPaths::for_folders(root / "prefix" / "bin", root / "res", root / "appdata" / "Korvane");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    AppPaths paths;
};

TEST_F(ComponentFoldersTest, TheRepairedCopyComesFirstThenTheShippedOnes) {
    const std::vector<fs::path> want = {root / "appdata" / "Korvane" / "voxora", root / "prefix" / "bin",
                                        root / "prefix" / "lib" / "krv-vantro" / "voxora"};
    EXPECT_EQ(voxora_search_folders(paths), want);
}

TEST_F(ComponentFoldersTest, TheUpdateToolIsTakenFromWhereItIs) {
    const fs::path beside = root / "prefix" / "bin" / UPDATE_TOOL_NAME;
    const fs::path installed = root / "prefix" / "lib" / "krv-vantro" / UPDATE_TOOL_NAME;
    // Nowhere: the path beside the program, so the failure names it.
    EXPECT_EQ(voxora_update_tool(paths), beside);
    fs::create_directories(installed.parent_path());
    // The unnamed stream closes at the end of the statement, so the file exists before the next
    // lookup. The second file below then takes precedence over this one.
    std::ofstream(installed) << "x";
    EXPECT_EQ(voxora_update_tool(paths), installed);
    std::ofstream(beside) << "x";
    EXPECT_EQ(voxora_update_tool(paths), beside);
}

}  // namespace
}  // namespace krv::speech
