#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "state/mapping_upsert.h"
#include "state/state_store.h"

namespace krv {

inline constexpr const char* MAPPING_NO_GIFTS = "Hediye listesi bulunamadı.";
inline constexpr const char* MAPPING_NO_ACTIONS = "Önce aksiyon ekleyin.";
inline constexpr const char* MAPPING_BAD_GIFT = "Hediye seçimi hatalı.";
inline constexpr const char* MAPPING_BAD_ACTION = "Aksiyon seçimi hatalı.";
// An action record without an id (a hand-edited state file) cannot be mapped.
inline constexpr const char* MAPPING_ACTION_WITHOUT_ID = "Bu aksiyonun kimliği yok; eşleştirme yapılamadı.";
inline constexpr const char* MAPPING_CONFLICT_TITLE = "Eşleştirme Çakışması";
inline constexpr const char* MAPPING_CONFLICT_TEXT =
    "Bu aksiyon ve hediye farklı eşleştirmelerde kullanılıyor. Önce çakışan eşleştirmeyi kaldırın.";
inline constexpr const char* MAPPING_GIFT_UPDATED = "Hediye eşleştirmesi güncellendi.";
inline constexpr const char* MAPPING_GIFT_EXISTS = "Bu hediye ve aksiyon zaten eşleştirilmiş.";
inline constexpr const char* MAPPING_GIFT_ADDED = "Hediye eşleştirmesi eklendi.";
inline constexpr const char* LIKE_MIN_TITLE = "Uyarı";
inline constexpr const char* LIKE_MIN_NOT_NUMBER = "Minimum beğeni sayısı sayı olmalı.";
inline constexpr const char* LIKE_MIN_TOO_LOW = "Minimum beğeni 100 olmalı.";
inline constexpr long long LIKE_MIN_LOWEST = 100;

// A like minimum as typed: trimmed, an optional sign and decimal digits. Nothing for any
// other text, and for a number too large to store.
std::optional<long long> parse_like_min(const std::string& text);

// The mapping form's commands: checks, the change under the state lock, the save, the
// rebuild of the panel and the message of each outcome. UI thread only.
class MappingCommands {
public:
    struct Ports {
        StateStore& state;
        std::function<void(const std::string&)> notify;
        std::function<void(const std::string& title, const std::string& text)> show_popup;
        std::function<void()> build_mappings_panel;
    };

    explicit MappingCommands(Ports ports) : _p(std::move(ports)) {}

    // gift_key_map: display text -> gift key of the catalogue (empty: no catalogue).
    void add_mapping_gift(const std::map<std::string, std::string>& gift_key_map, const std::string& gift_display,
                          const std::string& action_name);
    // label: one of the like, follow, subscription and share trigger types; like_min_text is
    // read for the like type only.
    void add_mapping_simple(const std::string& label, const std::string& action_name,
                            const std::string& like_min_text = {});
    // Removes every mapping with this mapping's id, at once, without a question.
    void delete_mapping(const Json& mapping);

private:
    // The first enabled action with exactly this name; nothing when there is none.
    std::optional<Json> _runnable_action_named(const std::string& name) const;
    bool _has_actions() const;
    UpsertOutcome _upsert(const std::string& trigger, const Json& action, const std::string& gift_key,
                          const std::string& gift_name);

    Ports _p;
};

}  // namespace krv
