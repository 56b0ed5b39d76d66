/*
 * Stores the component's install history as a small JSON file and reads it back leniently, falling
 * back to default values. The list of failed SHA-256 values is kept in order of arrival, without
 * duplicates and limited in length.
 */
#include "speech/component_history.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/json_read.h"

namespace krv::speech {

namespace {
// Enough for every release a machine will ever refuse; the list stays small.
constexpr std::size_t MAX_FAILED = 64;
}  // namespace

bool ComponentHistory::failed(const std::string& sha256) const {
    return std::find(failed_sha256.begin(), failed_sha256.end(), sha256) != failed_sha256.end();
}

void ComponentHistory::add_failed(const std::string& sha256) {
    // A hash already listed keeps its old place, so adding it again does not postpone its removal.
    if (sha256.empty() || failed(sha256)) return;
    failed_sha256.push_back(sha256);
    // New hashes go to the back, so the front holds the oldest: the 65th entry pushes out the
    // first.
    if (failed_sha256.size() > MAX_FAILED) failed_sha256.erase(failed_sha256.begin());
}

ComponentHistory read_component_history(const std::filesystem::path& folder) {
    ComponentHistory h;
    const auto text = read_file_bytes(folder / COMPONENT_HISTORY_FILE);
    const auto doc = text ? parse_json_limited(*text) : std::nullopt;
    // From here on each field is checked on its own, so one that is missing or of the wrong type
    // keeps its default without losing the others.
    if (!doc || !doc->is_object()) return h;
    if (const auto it = doc->find("highest_installed"); it != doc->end() && it->is_string()) {
        h.highest_installed = it->get<std::string>();
    }
    if (const auto it = doc->find("untried"); it != doc->end() && it->is_boolean()) h.untried = it->get<bool>();
    if (const auto it = doc->find("failed_sha256"); it != doc->end() && it->is_array()) {
        for (const auto& sha : *it) {
            // Using add_failed applies the same rules to the file's content: of 70 different
            // hashes the last 64 remain.
            if (sha.is_string()) h.add_failed(sha.get<std::string>());
        }
    }
    return h;
}

bool write_component_history(const std::filesystem::path& folder, const ComponentHistory& history) {
    // ordered_json writes the keys in the order given here; the plain json type would sort them by
    // name.
    const nlohmann::ordered_json doc = {{"highest_installed", history.highest_installed},
                                        {"untried", history.untried},
                                        {"failed_sha256", history.failed_sha256}};
    return write_file_atomic(folder / COMPONENT_HISTORY_FILE, doc.dump(2) + "\n");
}

}  // namespace krv::speech
