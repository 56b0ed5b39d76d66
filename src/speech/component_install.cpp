#include "speech/component_install.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/utf8_path.h"
#include "speech/component_history.h"
#include "speech/component_version.h"
#include "speech/voxora_loader.h"

namespace krv::speech {

namespace fs = std::filesystem;

namespace {

fs::path previous_of(const fs::path& file) {
    fs::path previous = file;
    previous += PREVIOUS_SUFFIX;
    return previous;
}

// Keeps the current file under its ".previous" name (a second name for the same data, so the
// running program's mapping stays valid and the file can be put back).
void keep_previous(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    const fs::path previous = previous_of(file);
    fs::remove(previous, ec);
    fs::create_hard_link(file, previous, ec);
    if (ec) fs::copy_file(file, previous, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("Eski bileşen saklanamadı: " + ec.message());
}

}  // namespace

void install_component(const fs::path& folder, std::string_view library_bytes, const std::string& version) {
    std::error_code ec;
    // A folder made here is its owner's alone: the program refuses a copy others may change.
    if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
    if (ec) throw std::runtime_error("Bileşen klasörü oluşturulamadı: " + path_to_utf8(folder));
    const fs::path library = voxora_library_path(folder);
    const fs::path metadata = folder / COMPONENT_METADATA_FILE;
    // Recorded before the file changes: the new copy is loaded under a trial first, and no
    // later update may go below this version, even when the program has no copy loaded.
    ComponentHistory history = read_component_history(folder);
    if (history.highest_installed.empty() || _version_tuple(version) > _version_tuple(history.highest_installed)) {
        history.highest_installed = version;
    }
    history.untried = true;
    if (!write_component_history(folder, history)) {
        throw std::runtime_error("Bileşen geçmişi yazılamadı: " + path_to_utf8(folder));
    }
    keep_previous(library);
    keep_previous(metadata);
    if (!write_file_atomic(library, library_bytes)) {
        throw std::runtime_error("Bileşen dosyası yazılamadı: " + path_to_utf8(library));
    }
    // The metadata goes last: until it is in place the folder understates its version, which
    // at worst repeats the update; it never claims a version the library does not have.
    const nlohmann::ordered_json doc = {{"name", "voxora"}, {"version", version}};
    if (!write_file_atomic(metadata, doc.dump(2) + "\n")) {
        throw std::runtime_error("Bileşen bilgisi yazılamadı: " + path_to_utf8(metadata));
    }
}

void finish_component_install(const fs::path& folder, bool keep_new) {
    const fs::path library = voxora_library_path(folder);
    const fs::path metadata = folder / COMPONENT_METADATA_FILE;
    std::error_code ec;
    if (keep_new) {
        fs::remove(previous_of(library), ec);
        fs::remove(previous_of(metadata), ec);
        return;
    }
    if (!fs::exists(previous_of(library), ec)) {
        // Nothing to go back to: a copy that does not load is taken away, so that the one
        // shipped with the program is used.
        fs::remove(library, ec);
        fs::remove(metadata, ec);
        return;
    }
    fs::rename(previous_of(library), library, ec);
    // The old library goes back with its own metadata, or with none: never with the new one's.
    if (fs::exists(previous_of(metadata), ec)) {
        fs::rename(previous_of(metadata), metadata, ec);
    } else {
        fs::remove(metadata, ec);
    }
}

}  // namespace krv::speech
