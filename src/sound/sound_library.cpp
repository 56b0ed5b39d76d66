/*
 * Finds sound files by name across several folders and lists the names on offer. get_sound_dirs
 * builds the ordered folder list, and both the listing and resolve_sound_path walk it from the
 * front, so its order decides which of two equally named files is used. Folders in that list need
 * not exist; its users cope with missing ones. File system errors are taken as "not there" rather
 * than thrown.
 */
#include "sound/sound_library.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "core/text_fold.h"
#include "core/unicode_lower.h"
#include "core/utf8_path.h"
#include "sound/sound_names.h"
#include "state/records.h"

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

// Two spellings of one folder (a link, "..", a trailing separator) count as the same folder.
fs::path comparable(const fs::path& path) {
    // weakly_canonical resolves links in the part of the path that exists, so a folder still to be
    // created gets a key too. On an error the purely textual form has to do.
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

bool is_existing_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A bare name only: never let a stored name step out of a sound folder.
bool is_bare_name(const std::string& name) {
    // "a/b.wav" has the file name "b.wav", which differs from the whole path, so it is refused.
    // "." and ".." are their own file names and need the extra tests.
    const fs::path path(name);
    return !name.empty() && path.filename() == path && name != "." && name != "..";
}

}  // namespace

SoundLibrary::SoundLibrary(const AppPaths& paths, CurrentDir current_dir)
    : _program_dir(paths.program_dir),
      _resource_dir(paths.resource_dir),
      _user_sound_dir(paths.user_sound_dir),
      _current_dir(std::move(current_dir)) {
    if (!_current_dir) {
        _current_dir = [] {
            std::error_code ec;
            fs::path cwd = fs::current_path(ec);
            // An empty path stands for an unknown working directory; get_sound_dirs then leaves
            // that folder out.
            return ec ? fs::path() : cwd;
        };
    }
}

fs::path SoundLibrary::get_sound_dir() const {
    std::error_code ec;
    fs::create_directories(_user_sound_dir, ec);
    return _user_sound_dir;
}

std::vector<fs::path> SoundLibrary::get_sound_dirs() const {
    std::vector<fs::path> candidates{
        _resource_dir / SOUND_PACK_FOLDER,
        _resource_dir / SOUND_EFFECTS_FOLDER,
        _program_dir / SOUND_PACK_FOLDER,
    };
    const fs::path cwd = _current_dir();
    if (!cwd.empty()) candidates.push_back(cwd / SOUND_PACK_FOLDER);
    candidates.push_back(_program_dir.parent_path() / SOUND_PACK_FOLDER);
    candidates.push_back(_user_sound_dir);

    std::vector<fs::path> dirs;
    std::vector<fs::path> seen;
    for (const fs::path& dir : candidates) {
        // The key serves only for comparing; the list returned keeps the folder's first spelling.
        fs::path key = comparable(dir);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(std::move(key));
        dirs.push_back(dir);
    }
    return dirs;
}

std::vector<std::string> SoundLibrary::get_sound_files() const {
    struct Found {
        std::string lower;
        std::string name;
    };
    std::vector<Found> found;
    std::unordered_set<std::string> seen;
    for (const fs::path& dir : get_sound_dirs()) {
        if (!is_existing_dir(dir)) continue;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = path_to_utf8(it->path().filename());
            // Duplicates are matched by exact spelling, so "Bip.wav" and "bip.wav" both stay in
            // the list.
            if (!is_accepted_sound_name(name) || !seen.insert(name).second) continue;
            // Braced initializers are evaluated left to right, so the lower-cased copy is made
            // before the name is moved away.
            found.push_back({unicode_lower(name), std::move(name)});  // "Şelale" sorts with "şelale"
        }
    }
    if (found.empty()) return {NO_SOUND};
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.lower < b.lower; });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (Found& f : found) names.push_back(std::move(f.name));
    return names;
}

std::optional<fs::path> SoundLibrary::resolve_sound_path(const std::string& name) const {
    if (!is_bare_name(name)) return std::nullopt;
    for (const fs::path& dir : get_sound_dirs()) {
        fs::path candidate = dir / path_from_utf8(name);
        std::error_code ec;
        // A directory of that name, or an entry that can't be read, doesn't end the search; the
        // next folder is tried.
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::size_t count_sound_files(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which ends the loop: one unreadable entry is just not counted.
        std::error_code file_ec;
        if (it->is_regular_file(file_ec) && is_accepted_sound_name(path_to_utf8(it->path().filename()))) ++n;
    }
    return n;
}

}  // namespace krv::sound
