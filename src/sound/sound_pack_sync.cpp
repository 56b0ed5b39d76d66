/*
 * Fills the user sound folder from the other sound folders on a background thread. The thread runs
 * sync_alt_sounds, which checks the stop flag before each entry and hands the same test to the
 * copy, so stop() can also interrupt a large file. The SoundLibrary must outlive the SoundPackSync
 * that refers to it.
 */
#include "sound/sound_pack_sync.h"

#include <system_error>

#include "core/utf8_path.h"
#include "sound/sound_copy.h"
#include "sound/sound_names.h"

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent() reports false with an error when the paths can't be compared on disk; the
    // textual comparison then decides.
    return fs::equivalent(a, b, ec) || a.lexically_normal() == b.lexically_normal();
}

}  // namespace

std::size_t sync_alt_sounds(const SoundLibrary& library, const std::function<bool()>& should_stop) {
    const fs::path user_dir = library.user_sound_dir();
    std::error_code ec;
    fs::create_directories(user_dir, ec);
    // Tests the outcome instead of the creation error: without a folder there is nowhere to copy
    // to.
    if (!fs::is_directory(user_dir, ec)) return 0;

    std::size_t copied = 0;
    for (const fs::path& dir : library.get_sound_dirs()) {
        if (same_folder(dir, user_dir) || !fs::is_directory(dir, ec)) continue;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (should_stop && should_stop()) return copied;
            const std::string name = path_to_utf8(it->path().filename());
            if (!is_accepted_sound_name(name)) continue;
            std::error_code file_ec;
            if (!it->is_regular_file(file_ec)) continue;
            const fs::path target = user_dir / path_from_utf8(name);
            // This also settles duplicates between folders: the file from the earlier folder is
            // already here when the later one comes up.
            if (fs::exists(target, file_ec)) continue;
            // Created again if the user removed it meanwhile.
            fs::create_directories(user_dir, file_ec);
            if (copy_file_into_place(it->path(), target, should_stop) == CopyResult::copied) ++copied;
        }
        ec.clear();
    }
    return copied;
}

void SoundPackSync::start() {
    // A thread that has run to its end stays joinable until joined, so this holds after the copy
    // has finished too.
    if (_thread.joinable()) return;
    _thread = std::thread([this] {
        try {
            sync_alt_sounds(_library, [this] { return _stop.load(); });
        } catch (...) {
            // A failing copy is silent; the user still has the pack folder itself.
        }
        // Set after the try block, so a stopped or failed run counts as finished as well.
        _finished.store(true);
    });
}

void SoundPackSync::stop() {
    // The flag must be set before joining, or the join would wait for the whole copy.
    _stop.store(true);
    if (_thread.joinable()) _thread.join();
}

}  // namespace krv::sound
