/*
 * Builds small resource trees in a temporary folder, runs report_resources on them and compares
 * the whole printed text, so a change in wording, order or line breaks fails here. One test fills
 * two image folders and a sound pack, the other points at folders that do not exist.
 */
#include "triggers/resource_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "trigger_fixtures.h"

namespace krv {
namespace {

using testing::make_temp_folder;
using testing::touch;
namespace fs = std::filesystem;

// Images are counted where they are read from: a name in two folders counts for the first.
TEST(ResourceReport, NamesTheFoldersTheResourcesCameFrom) {
    const fs::path root = make_temp_folder("report");
    const fs::path res = root / "share";
    const fs::path program = root / "bin";
    for (const auto& d : {res / "gift_images", program / "gift_images", res / "KRV vantro sesler"})
        fs::create_directories(d);
    touch(res / "gift_images" / "Rose-1-eba3a9bb.png");
    touch(res / "gift_images" / "Lion-29999-4fb89af2.png");
    // Same file name as in the share folder, which is searched first, so the count for bin is 1:
    // good_afternoon alone.
    touch(program / "gift_images" / "Rose-1-eba3a9bb.png");
    touch(program / "gift_images" / "good_afternoon-399.png");
    touch(res / "KRV vantro sesler" / "alkis.mp3");
    // The upper-case extension counts as well. With alkis.mp3 that makes 2 files, since the text
    // file and the folder named alt.mp3 are left out.
    touch(res / "KRV vantro sesler" / "zil.WAV");
    touch(res / "KRV vantro sesler" / "notlar.txt");
    fs::create_directories(res / "KRV vantro sesler" / "alt.mp3");  // a folder is no sound

    const AppPaths paths = AppPaths::for_folders(program, res, root / "appdata");
    // The order of this list decides which folder a duplicate name is credited to.
    const GiftCatalogue gifts({res / "gift_images", program / "gift_images"});
    std::ostringstream out;
    report_resources(out, paths, gifts);

    const std::string r = res.string(), p = program.string();
    EXPECT_EQ(out.str(), "[KRV APP] resource folder: " + r + "\n" +                                               //
                             "[KRV APP] gift images: 4 (" + r + "/gift_images: 3, " + p + "/gift_images: 1)\n" +  //
                             "[KRV APP] sound pack: 2 files in " + r + "/KRV vantro sesler\n");
    // Reached even after a mismatch, because EXPECT_EQ does not end the test.
    fs::remove_all(root);
}

TEST(ResourceReport, MissingFoldersReportNothingFound) {
    const fs::path root = make_temp_folder("report-empty");
    // None of these folders is created. The report still prints its three lines: the image line
    // has no folder list in brackets, while the sound line names the place that was searched.
    const AppPaths paths = AppPaths::for_folders(root / "bin", root / "bin", root / "appdata");
    std::ostringstream out;
    report_resources(out, paths, GiftCatalogue({root / "bin" / "gift_images"}));
    EXPECT_EQ(out.str(), "[KRV APP] resource folder: " + (root / "bin").string() + "\n" + "[KRV APP] gift images: 0\n" +
                             "[KRV APP] sound pack: 0 files in " + (root / "bin" / "KRV vantro sesler").string() +
                             "\n");
    fs::remove_all(root);
}

}  // namespace
}  // namespace krv
