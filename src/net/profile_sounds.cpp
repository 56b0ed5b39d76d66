/*
 * Places a received profile's sound files in the user's sound folder and points the profile's
 * actions at the names they ended up with. Each file is matched against what the lookup already
 * finds, then written through a temporary file if needed, under a name derived from its content
 * when its own name is taken. The outcome for each received name is collected first, and the
 * actions are rewritten from it in a second pass.
 */
#include "net/profile_sounds.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "core/text_fold.h"
#include "core/utf8_path.h"
#include "sound/sound_copy.h"
#include "state/record_types.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace krv::net {

namespace fs = std::filesystem;

namespace {

// Leftover temporaries are recognised by this prefix plus 16 hex digits, so create_temporary and
// is_profile_sound_temporary must change together.
constexpr const char* TEMP_PREFIX = ".krv-profile-";
constexpr std::size_t RENAMED_NAME_MAX = 160;

// `identical` means the target already holds these very bytes and can be used; `occupied` means it
// holds something else.
enum class Placed { written, identical, occupied, failed };

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex writes a terminating NUL, which needs the extra byte and is popped
    // afterwards.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    return hex;
}

// A new file in `dir` that did not exist before ("x": exclusive creation).
std::pair<std::FILE*, fs::path> create_temporary(const fs::path& dir) {
    // Exclusive creation fails when the name exists, so each attempt draws a new one. Other errors
    // also end after eight tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path path = dir / (TEMP_PREFIX + random_hex(8));
        std::FILE* f = open_c_file(path, "wbx");
        if (f) return {f, path};
    }
    return {nullptr, {}};
}

bool write_all(std::FILE* f, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    if (std::fflush(f) != 0) return false;
#ifndef _WIN32
    // Pushes the data to disk before the file gets its final name, so a crash is less likely to
    // leave a damaged sound under that name.
    if (::fsync(fileno(f)) != 0) return false;
#endif
    return true;
}

}  // namespace

bool is_profile_sound_temporary(const fs::path& name) {
    const std::string text = path_to_utf8(name.filename());
    const std::string_view prefix = TEMP_PREFIX;
    return text.size() == prefix.size() + 16 && text.compare(0, prefix.size(), prefix) == 0 &&
           text.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

namespace {

Placed place_file(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link also counts as an existing target.
    if (fs::exists(fs::symlink_status(target, ec))) {
        return file_holds_bytes(target, bytes) ? Placed::identical : Placed::occupied;
    }
    auto [file, temp] = create_temporary(target.parent_path());
    if (!file) return Placed::failed;
    const bool ok = write_all(file, bytes);
    // Closing happens even after a failed write, and its result counts because a write error may
    // only surface here.
    const bool closed = std::fclose(file) == 0;
    Placed result = Placed::failed;
    if (ok && closed) {
        switch (sound::move_without_replacing(temp, target)) {
            case sound::MoveResult::moved:
                return Placed::written;
            case sound::MoveResult::target_exists:
                // The target appeared after the first check, so its content decides again.
                result = file_holds_bytes(target, bytes) ? Placed::identical : Placed::occupied;
                break;
            case sound::MoveResult::failed:
                break;
        }
    }
    // Reached by every outcome except a successful move, which leaves no temporary behind.
    fs::remove(temp, ec);
    return result;
}

bool target_inside(const fs::path& dir, const std::string& name) {
    if (!is_safe_sound_file_name(name)) return false;
    const fs::path named = path_from_utf8(name);
    // A second check on the built path: it must be exactly one component below the folder.
    const fs::path target = (dir / named).lexically_normal();
    return target.parent_path() == dir.lexically_normal() && target.filename() == named;
}

}  // namespace

bool file_holds_bytes(const fs::path& file, std::string_view bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Reading one byte more than expected exposes a longer file: against 4 expected bytes, a
    // 5-byte file gives a count of 5.
    std::string content(bytes.size() + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<std::size_t>(in.gcount()) == bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), content.begin());
}

// The name depends only on the received name and the content, so importing the same profile again
// arrives at the same file. "horn.wav" becomes "horn-aktarim-", ten hex digits of the SHA-256 and
// ".wav".
std::string profile_renamed_sound_name(std::string_view name, std::string_view bytes) {
    const std::string ext = profile_sound_extension(name);
    const std::string_view stem = name.substr(0, name.size() - ext.size());
    const std::size_t ext_len = utf8_length(ext);
    // For ".wav" this leaves 160 - 4 = 156 characters of the stem. At least one is kept however
    // long the extension is.
    const std::size_t keep = std::max<std::size_t>(1, ext_len < RENAMED_NAME_MAX ? RENAMED_NAME_MAX - ext_len : 0);
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    // The extension keeps its case as received; only the comparison lower-cases it.
    return utf8_prefix(stem, keep) + "-aktarim-" + std::string(hex.data(), 10) +
           std::string(name.substr(name.size() - ext.size()));
}

InstallResult install_profile_sounds(CleanProfile& profile, const ProfileSoundFolders& folders) {
    InstallResult result;
    const fs::path& dir = folders.user_sound_dir;
    std::error_code ec;
    // An error here isn't reported directly; without the folder, place_file can't create its
    // temporary and returns failed.
    fs::create_directories(dir, ec);

    auto resolve = [&](const std::string& name) -> std::optional<fs::path> {
        if (name.find('\0') != std::string::npos || !folders.resolve) return std::nullopt;
        return folders.resolve(name);
    };
    std::map<std::string, std::string> installed;  // received name -> name it plays under now
    std::set<std::string> refused;                 // held by another file: counts as missing
    std::set<std::string> unwritten;               // a copy under a new name failed
    for (const auto& [name, bytes] : profile.sound_files) {
        const auto existing = resolve(name);
        // A sound with the same content is reused wherever the lookup found it, without a second
        // copy.
        if (existing && file_holds_bytes(*existing, bytes)) {
            installed[name] = name;
            continue;
        }
        const std::string target = existing ? profile_renamed_sound_name(name, bytes) : name;
        if (!target_inside(dir, target)) continue;
        switch (place_file(dir / path_from_utf8(target), bytes)) {
            case Placed::written:
                ++result.written;
                installed[name] = target;
                break;
            case Placed::identical:
                installed[name] = target;
                break;
            case Placed::occupied:
                refused.insert(name);
                break;
            case Placed::failed:
                // The lookup still finds a different sound under this name. Recording it stops the
                // second pass from giving the action that other sound.
                if (existing) unwritten.insert(name);
                break;
        }
    }

    for (auto& action : profile.actions) {
        const std::string sound = last_path_component(json_as_text(action[action_field::SOUND]));
        std::string now = NO_SOUND;
        // The installed names are consulted before the lookup, so a renamed copy wins over the
        // local file that holds the original name.
        if (auto it = installed.find(sound); it != installed.end()) {
            now = it->second;
        } else if (refused.count(sound)) {
            ++result.missing;
        } else if (unwritten.count(sound) || sound.empty() || sound == NO_SOUND) {
        } else if (resolve(sound)) {
            now = sound;
        } else {
            ++result.missing;
        }
        action[action_field::SOUND] = now;
    }
    return result;
}

}  // namespace krv::net
