// Who may read what an atomic write leaves: its owner alone, whatever the umask says.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

#include <fstream>

#include "core/atomic_file.h"
#include "support/temp_folder.h"
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
TEST(AtomicWriteMode, TheOwnerAloneReadsTheFileAndANarrowerModeIsKept) {
    GTEST_SKIP() << "POSIX file modes and umask: on Windows the user's own app-data folder decides who reads";
}
#else
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600.
    return st.st_mode & 07777;
}

TEST(AtomicWriteMode, TheOwnerAloneReadsTheFileAndANarrowerModeIsKept) {
    const fs::path dir = krv::testing::make_temp_folder("atomic");
    // umask returns the mask it replaces, kept here because it belongs to the whole process. With
    // 0 nothing is masked out, so a 0600 result comes from the write itself.
    const mode_t old_umask = ::umask(0);  // the widest a user may have
    struct Case {
        int before;  // -1: no file yet
        unsigned after;
    } cases[] = {{-1, 0600}, {0644, 0600}, {0666, 0600}, {0400, 0400}, {0600, 0600}};
    for (const auto& c : cases) {
        // The decimal mode names the file: 0644 gives f420, so no case meets another's file.
        const fs::path file = dir / ("f" + std::to_string(c.before));
        if (c.before >= 0) {
            std::ofstream(file) << "eski";
            // The mode is set after the text, since 0400 would refuse the stream's open.
            fs::permissions(file, static_cast<fs::perms>(c.before));
        }
        EXPECT_TRUE(krv::write_file_atomic(file, "yeni")) << c.before;
        EXPECT_EQ(mode_of(file), c.after) << std::oct << c.before;
    }
    ::umask(old_umask);
    fs::remove_all(dir);
}

#endif

}  // namespace
