#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "state/records.h"
#include "state/save_status.h"

namespace krv {

// The user's actions, mappings and settings, and the state file they live in.
// Only the UI thread changes them (through update()); any thread may read under the
// state lock through read() or the queries, which copy out what they return.
class StateStore {
public:
    struct Collections {
        Json actions = Json::array();
        Json mappings = Json::array();
        Json settings = default_settings();
    };

    enum class LoadOutcome { missing, loaded, unreadable };

    // save_status: told the outcome of every save (may be null).
    StateStore(std::filesystem::path state_file, const Clock& clock, SaveStatusSink* save_status = nullptr);

    // Reads the state file into the collections (defaults where it is missing or broken).
    // An unreadable file is first copied beside itself as preserved_path() so that the
    // start-up save cannot lose it; when even that copy fails, saving stays off for this
    // store's life (saving_suspended()) and the file is left as it is.
    LoadOutcome load_state();
    // Writes the collections to the state file atomically and reports the outcome; false when
    // that failed or saving is suspended (then nothing is written or reported).
    bool save_state();
    // The state file could be neither read nor preserved: nothing may replace it.
    bool saving_suspended() const { return _saving_suspended; }
    // The file text save_state() writes for the current collections.
    std::string serialize() const;
    // Where the last unreadable state file was preserved (empty when none was).
    std::filesystem::path preserved_path() const { return _preserved; }
    const std::filesystem::path& state_file() const { return _state_file; }

    template <class F>
    auto read(F&& fn) const {
        std::lock_guard lock(_mutex);
        return fn(static_cast<const Collections&>(_data));
    }
    template <class F>
    auto update(F&& fn) {
        std::lock_guard lock(_mutex);
        return fn(_data);
    }

    // One setting (a copy); null when absent.
    Json setting(const std::string& key) const;
    void set_setting(const std::string& key, Json value);

    std::vector<Json> get_runnable_actions() const;
    std::vector<Json> get_runnable_mappings() const;
    std::vector<std::string> get_action_names() const;
    std::optional<Json> get_action_by_id(const std::string& id) const;

    const Clock& clock() const { return _clock; }

private:
    std::filesystem::path _state_file;
    const Clock& _clock;
    mutable std::mutex _mutex;  // the state lock
    Collections _data;
    std::filesystem::path _preserved;
    SaveStatusSink* _save_status;
    bool _saving_suspended = false;
};

// Serialises a JSON value in the state file's layout: 2-space indentation, one member or
// element per line, ": " after keys, non-ASCII written as itself, no trailing newline.
std::string format_state_json(const Json& value);

}  // namespace krv
