// Whole-file reads: every byte comes back, and what cannot be read gives nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ReadFileBytes, ReturnsEveryByteAndNothingForWhatCannotBeRead) {
    const fs::path dir = krv::testing::make_temp_folder("file-bytes");
    // 3 << 20 is 3,145,728 bytes.
    std::string big(3 << 20, '\0');
    // The pattern repeats every 251 bytes, out of step with power-of-two blocks, so a lost or
    // doubled block changes the content.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    // The explicit length keeps the NUL from ending the text after "a".
    const std::string with_nul("a\0b\r\n\xff", 6);
    for (const std::string& content : {std::string(), with_nul, big}) {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the read.
        std::ofstream(dir / "f", std::ios::binary | std::ios::trunc) << content;
        const auto read = krv::read_file_bytes(dir / "f");
        // An empty file must give an empty string, not nullopt.
        ASSERT_TRUE(read.has_value()) << content.size();
        EXPECT_TRUE(*read == content) << content.size() << " bytes written, " << read->size() << " read";
    }
    EXPECT_EQ(krv::read_file_bytes(dir / "missing"), std::nullopt);
    EXPECT_EQ(krv::read_file_bytes(dir), std::nullopt);  // a folder
    fs::remove_all(dir);
}

}  // namespace
