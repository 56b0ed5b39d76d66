#pragma once
#include <functional>
#include <string>

#include "core/notices.h"
#include "state/state_store.h"
#include "triggers/action_tests.h"
#include "triggers/action_worker.h"

namespace krv {

inline constexpr const char* ACTION_POPUP_TITLE = "Uyarı";
inline constexpr const char* ACTION_DELETED_NOTICE =
    "Aksiyon silindi. Bağlı eşleştirmeler ve bekleyen tetiklemeler temizlendi.";
inline constexpr const char* ALL_ACTIONS_ENABLED_NOTICE = "Tüm aksiyonlar aktif.";
inline constexpr const char* ALL_ACTIONS_DISABLED_NOTICE = "Tüm aksiyonlar devre dışı.";
inline constexpr int DEFAULT_ACTION_VOLUME = 80;

// What the new-action form or the edit window holds when its button is pressed.
struct ActionForm {
    std::string name;  // as entered
    bool use_keys = false;
    std::string keys;  // as entered
    bool use_sound = false;
    std::string sound = NO_SOUND;
    double volume = DEFAULT_ACTION_VOLUME;
};

// What the action commands need from the front end (UI thread).
class ActionCommandsView {
public:
    virtual ~ActionCommandsView() = default;
    virtual void show_popup(const std::string& title, const std::string& message) = 0;
    // Rebuilds the actions panel and the mappings panel from the state.
    virtual void rebuild_action_panels() = 0;
};

// The commands of the actions panel and the edit window: add, edit, switch one or all,
// delete. Every change is made under the state lock, saved at once and followed by a
// rebuild of both panels. UI thread only.
class ActionCommands {
public:
    using NanoClock = std::function<long long()>;

    struct Deps {
        StateStore& state;
        ActionWorker& worker;
        ActionTests& tests;
        Notices& notices;
        ActionCommandsView& view;
        // Forgets an action's fire counter (gift aggregation).
        std::function<void(const std::string&)> forget_fire_count;
        // Nanoseconds since the epoch, for new ids.
        NanoClock now_ns = system_nanoseconds;
    };

    explicit ActionCommands(Deps deps) : _p(std::move(deps)) {}

    // "AKSİYON EKLE"; false when the name was refused (a popup said why).
    bool add_action_from_form(const ActionForm& form);
    // "KAYDET" of the edit window for that record; false when the name was refused.
    bool save_action_edit(const Json& action, const ActionForm& form);
    void toggle_action_enabled(const Json& action);
    void set_all_actions_enabled(bool enabled);
    void delete_action(const Json& action);

    static long long system_nanoseconds();

private:
    // The trimmed name, or nothing after a refusal popup.
    std::optional<std::string> _accepted_name(const ActionForm& form, const std::string& skip_id);
    std::string _fresh_id(const Json& actions) const;
    void _saved_and_rebuilt();

    Deps _p;
};

// The list position of a record: by its id, or, for a record without one, the first equal record.
std::optional<std::size_t> find_action_index(const Json& actions, const Json& action);

}  // namespace krv
