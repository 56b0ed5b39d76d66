/*
 * Turns the panel's button presses into changes of the stored action records and brings the queue,
 * the running test and the sound into line with them. The records are changed inside
 * StateStore::update(); saving and rebuilding follow after it returns, because save_state() takes
 * the same non-recursive lock. Records are looked up again by id at that point, as the caller's
 * copy may be older than the stored one.
 */
#include "triggers/action_commands.h"

#include <chrono>
#include <cmath>

#include "core/text_fold.h"
#include "state/action_names.h"
#include "state/action_rows.h"
#include "state/record_types.h"

namespace krv {

namespace {

std::string id_of(const Json& action) {
    return Action::id_of(action);
}

// Cuts off the fraction, so 79.9 gives 79. NaN and infinity have no int value and take the default
// instead.
int whole_volume(double v) {
    return std::isfinite(v) ? static_cast<int>(v) : DEFAULT_ACTION_VOLUME;
}

// Text or a sound left in an option that is switched off is not stored: the record gets empty keys
// or NO_SOUND.
Json record_from(const std::string& id, const std::string& name, bool enabled, const ActionForm& form) {
    return make_action_record(id, name, enabled, form.use_keys ? trim(form.keys) : std::string(),
                              form.use_sound ? form.sound : std::string(NO_SOUND), whole_volume(form.volume));
}

}  // namespace

std::optional<std::size_t> find_action_index(const Json& actions, const Json& action) {
    if (!actions.is_array() || !action.is_object()) return std::nullopt;
    const std::string id = id_of(action);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // A record without an id is compared whole, so it is no longer found once any of its
        // fields has changed since the caller copied it.
        if (id.empty() ? actions[i] == action : id_of(actions[i]) == id) return i;
    }
    return std::nullopt;
}

long long ActionCommands::system_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::string> ActionCommands::_accepted_name(const ActionForm& form, const std::string& skip_id) {
    const std::string name = trim(form.name);
    const std::string refusal =
        _p.state.read([&](const StateStore::Collections& c) { return action_name_refusal(name, c.actions, skip_id); });
    if (refusal.empty()) return name;
    // Shown after read() has released the state lock, so the view may read the state while the
    // popup opens.
    _p.view.show_popup(ACTION_POPUP_TITLE, refusal);
    return std::nullopt;
}

// Runs inside update(), so it works on the list it is given; reading the store here would
// deadlock. If the clock gives 1000 while 1000 is in the list and 1001 is marked deleted, the new
// id is 1002.
std::string ActionCommands::_fresh_id(const Json& actions) const {
    // Two adds within one clock tick, or a deleted id, must never share an id with a new action.
    long long candidate = _p.now_ns();
    auto taken = [&](const std::string& id) {
        if (_p.worker.is_action_deleted(id)) return true;
        for (const Json& a : actions) {
            if (id_of(a) == id) return true;
        }
        return false;
    };
    while (taken(std::to_string(candidate))) ++candidate;
    return std::to_string(candidate);
}

void ActionCommands::_saved_and_rebuilt() {
    _p.state.save_state();
    _p.view.rebuild_action_panels();
}

bool ActionCommands::add_action_from_form(const ActionForm& form) {
    // The name check and the insertion lock the state separately. They still agree because only
    // the UI thread changes the records.
    const auto name = _accepted_name(form, "");
    if (!name) return false;
    _p.state.update([&](StateStore::Collections& c) {
        if (!c.actions.is_array()) c.actions = Json::array();
        c.actions.push_back(record_from(_fresh_id(c.actions), *name, true, form));
    });
    _saved_and_rebuilt();
    return true;
}

bool ActionCommands::save_action_edit(const Json& action, const ActionForm& form) {
    if (!action.is_object()) return false;
    const auto name = _accepted_name(form, id_of(action));
    if (!name) return false;
    _p.state.update([&](StateStore::Collections& c) {
        const auto index = find_action_index(c.actions, action);
        if (!index) return;  // gone meanwhile (a profile import): nothing to update
        Json& record = c.actions[*index];
        // The id is copied out before the record is replaced, and put back in its stored JSON
        // type: a numeric 7 goes through record_from() as "7" and ends as 7 again. The enabled
        // flag also comes from the stored record, not from the caller's copy.
        const Json id = record.contains(action_field::ID) ? record[action_field::ID] : Json(id_of(action));
        record = record_from(json_as_text(id), *name, is_action_enabled(record), form);
        record[action_field::ID] = id;
    });
    _saved_and_rebuilt();
    return true;
}

void ActionCommands::toggle_action_enabled(const Json& action) {
    if (!action.is_object()) return;
    // The result is empty when the record is gone, otherwise the new state. The stored flag is
    // flipped, whatever the caller's copy says.
    const auto now_enabled = _p.state.update([&](StateStore::Collections& c) -> std::optional<bool> {
        const auto index = find_action_index(c.actions, action);
        if (!index) return std::nullopt;
        Json& record = c.actions[*index];
        const bool enabled = !is_action_enabled(record);
        record[action_field::ENABLED] = enabled;
        return enabled;
    });
    if (!now_enabled) return;
    if (!*now_enabled) {
        const std::string id = id_of(action);
        // The record is already disabled here, so a countdown step that looks it up with
        // get_action_by_id() finds nothing to queue after the purge.
        _p.tests.stop_action_test(action);
        _p.worker._purge_action_from_queue(id);
        if (!id.empty()) _p.worker.stop_current_action_audio(id);
    }
    _saved_and_rebuilt();
    _p.notices.notify(action_display_name(action) + " " + (*now_enabled ? "aktif" : "devre dışı") + ".");
}

void ActionCommands::set_all_actions_enabled(bool enabled) {
    _p.state.update([&](StateStore::Collections& c) {
        for (Json& a : c.actions) {
            if (a.is_object()) a[action_field::ENABLED] = enabled;
        }
    });
    if (!enabled) {
        _p.tests.stop_action_test();
        _p.worker._clear_action_queue();
        _p.worker.stop_current_action_audio();
    }
    _saved_and_rebuilt();
    _p.notices.notify(enabled ? ALL_ACTIONS_ENABLED_NOTICE : ALL_ACTIONS_DISABLED_NOTICE);
}

void ActionCommands::delete_action(const Json& action) {
    const std::string id = id_of(action);
    // An empty id would match every record that has none, and the filters below would drop them
    // all.
    if (id.empty()) return;
    // Marked before the record goes, so there is no moment at which the action is missing from the
    // list but its id is not yet known as deleted.
    _p.worker.deleted_action_ids().add(id);
    _p.state.update([&](StateStore::Collections& c) {
        Json kept = Json::array();
        for (Json& a : c.actions) {
            if (id_of(a) != id) kept.push_back(std::move(a));
        }
        c.actions = std::move(kept);
        Json mappings = Json::array();
        for (Json& m : c.mappings) {
            // Entries that are not objects are kept as they are; the type test comes first so that
            // from_json() is given objects only.
            if (!m.is_object() || Mapping::from_json(m).action_id != id) mappings.push_back(std::move(m));
        }
        c.mappings = std::move(mappings);
    });
    _p.worker._purge_action_from_queue(id);
    // Calling an empty std::function throws, so a chain built without this hook skips it.
    if (_p.forget_fire_count) _p.forget_fire_count(id);
    _saved_and_rebuilt();
    _p.notices.notify(ACTION_DELETED_NOTICE);
}

}  // namespace krv
