/*
 * Moves the user's collections between memory and the JSON state file, and answers lookups with
 * copies. load_state() builds a separate Collections and swaps it in under the state lock once the
 * whole document is read; save_state() goes the other way through serialize(). A file that can be
 * neither read nor copied switches saving off, so loading has to come before the first save.
 */
#include "state/state_store.h"

#include <ctime>
#include <set>
#include <sstream>
#include <system_error>

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/json_read.h"
#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

namespace fs = std::filesystem;

std::string format_state_json(const Json& value) {
    // Invalid UTF-8 inside a string is written as the replacement character. The default handler
    // would throw, and one bad byte would then make every save fail.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

StateStore::StateStore(fs::path state_file, const Clock& clock, SaveStatusSink* save_status)
    : _state_file(std::move(state_file)), _clock(clock), _save_status(save_status) {}

namespace {

std::string timestamp_for_name(double now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to localtime_r. Both fill the
    // caller's tm instead of shared static storage.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Ids are text throughout; a record written with a numeric id is read as its digits.
void ids_as_text(Json& action) {
    auto it = action.find(action_field::ID);
    if (it != action.end() && !it->is_string() && !it->is_null()) *it = json_as_text(*it);
}

}  // namespace

StateStore::LoadOutcome StateStore::load_state() {
    std::error_code ec;
    // A file that cannot even be looked at (a folder without access) is not a missing one.
    if (!fs::exists(_state_file, ec) && !ec) return LoadOutcome::missing;

    Json root;
    bool ok = false;
    if (auto text = read_file_bytes(_state_file)) {
        // A byte-order mark written by another editor is not part of the JSON.
        if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
        if (auto doc = parse_json_limited<Json>(*text)) {
            root = std::move(*doc);
            // Valid JSON with another top level, such as a bare array, counts as unreadable too
            // and is preserved the same way.
            ok = root.is_object();
        }
    }
    if (!ok) {
        fs::path keep = _state_file;
        keep += ".unreadable-" + timestamp_for_name(_clock.now());
        // The time in the name has one-second resolution, so a second copy within the same second
        // gets "-2", the next "-3".
        for (int n = 2; fs::exists(keep, ec); ++n) {
            keep = _state_file;
            keep += ".unreadable-" + timestamp_for_name(_clock.now()) + "-" + std::to_string(n);
        }
        // The copy fails for the reason the read failed (access, a lock, the disk): then the
        // file itself is all there is, and the start-up save must not replace it.
        if (fs::copy_file(_state_file, keep, ec)) {
            _preserved = keep;
        } else {
            _saving_suspended = true;
        }
        return LoadOutcome::unreadable;
    }

    // Filled without the lock, so readers see the old collections until the swap. It starts from
    // the defaults, which a section absent from the file keeps.
    Collections loaded;
    if (auto a = root.find("actions"); a != root.end() && a->is_array()) {
        for (auto& rec : *a) {
            if (!rec.is_object()) continue;
            Json copy = rec;
            // The computed flag is stored in the record, so one that came without it has it in
            // memory and in the next save.
            copy[action_field::ENABLED] = is_action_enabled(rec);
            ids_as_text(copy);
            loaded.actions.push_back(std::move(copy));
        }
    }
    if (auto m = root.find("mappings"); m != root.end()) loaded.mappings = normalize_mappings(*m, _clock);
    if (auto s = root.find("settings"); s != root.end() && s->is_object()) {
        // File values are laid over the defaults key by key: a setting the file lacks keeps its
        // default, and an unknown key survives the next save.
        for (auto& [key, value] : s->items()) loaded.settings[key] = value;
    }
    std::lock_guard lock(_mutex);
    _data = std::move(loaded);
    return LoadOutcome::loaded;
}

std::string StateStore::serialize() const {
    Json root = Json::object();
    {
        // All three collections are copied in one locked step, so the text shows a single moment.
        // The slower formatting runs after the lock is released.
        std::lock_guard lock(_mutex);
        root["actions"] = _data.actions;
        root["mappings"] = _data.mappings;
        root["settings"] = _data.settings;
    }
    return format_state_json(root);
}

// Must not be called from inside read() or update(): serialize() takes the same non-recursive
// lock.
bool StateStore::save_state() {
    if (_saving_suspended) return false;
    bool saved = false;
    try {
        saved = write_file_atomic(_state_file, serialize());
    } catch (...) {
        // memory stays as it is; the sink tells the user
    }
    if (_save_status) _save_status->state_saved(saved);
    return saved;
}

Json StateStore::setting(const std::string& key) const {
    std::lock_guard lock(_mutex);
    auto it = _data.settings.find(key);
    return it == _data.settings.end() ? Json() : *it;
}

// Changes memory only; the value reaches the file with the next save_state().
void StateStore::set_setting(const std::string& key, Json value) {
    std::lock_guard lock(_mutex);
    _data.settings[key] = std::move(value);
}

std::vector<Json> StateStore::get_runnable_actions() const {
    std::lock_guard lock(_mutex);
    std::vector<Json> out;
    for (const auto& a : _data.actions) {
        if (is_action_enabled(a)) out.push_back(a);
    }
    return out;
}

std::vector<Json> StateStore::get_runnable_mappings() const {
    std::lock_guard lock(_mutex);
    // The ids are gathered here and not through get_runnable_actions(), which would take the lock
    // a second time. Mappings of disabled or removed actions drop out because their id is not in
    // the set.
    std::set<std::string> runnable;
    for (const auto& a : _data.actions) {
        if (is_action_enabled(a)) runnable.insert(Action::id_of(a));
    }
    std::vector<Json> out;
    for (const auto& m : _data.mappings) {
        if (m.is_object() && runnable.count(Mapping::from_json(m).action_id)) out.push_back(m);
    }
    return out;
}

std::vector<std::string> StateStore::get_action_names() const {
    std::vector<std::string> names;
    for (const auto& a : get_runnable_actions()) {
        std::string name = Action::from_json(a).name;
        names.push_back(name.empty() ? "Aksiyon" : name);
    }
    // The list is never empty; with no runnable action it holds this one placeholder, which stands
    // for no record.
    if (names.empty()) names.push_back("Aksiyon Yok");
    return names;
}

std::optional<Json> StateStore::get_action_by_id(const std::string& id) const {
    std::lock_guard lock(_mutex);
    for (const auto& a : _data.actions) {
        if (Action::id_of(a) == id) {
            if (is_action_enabled(a)) return a;
            // The first record with the id decides: a disabled one ends the search with nothing.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace krv
