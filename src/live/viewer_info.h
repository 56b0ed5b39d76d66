#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "live/event_value.h"

namespace krv {
class StateStore;
}

namespace krv::live {

// Role flags read from any live event; a reading only ever raises them.
struct RoleFlags {
    bool mod = false;
    bool admin = false;
    bool any() const { return mod || admin; }
};

// Who caused a live event: the display id shown in logs and spoken aloud, the live
// client's user object (null when the event has none) and the role flags.
struct ViewerInfo {
    std::string user_id = "user";
    Value user_obj;
    RoleFlags role_flags;
};

inline constexpr const char* SCOPE_EVERYONE = "Herkes";
inline constexpr const char* SCOPE_MODERATORS = "Moderatörler";
inline constexpr const char* MODERATOR_TAG = "Mod";

// Reads the viewer from the event's `user_info`, the event's own map form and its `user`
// attribute, in that order; the earliest display id wins, the flags add up. Never fails.
ViewerInfo safe_user_info(const Value& event);

// The user object's own moderator or admin attributes (maps and badges do not count).
bool user_is_moderator(const Value& user_obj);

// "Mod" for a moderator or admin (by flags or by the user object), else "".
std::string get_user_primary_tag(const Value& user_obj, const std::optional<RoleFlags>& role_flags = std::nullopt);

// Scope decisions for a given label, so each rule can be checked on its own.
// Gift and like scopes fold the label and look at the user object alone.
bool gift_or_like_scope_admits(const std::string& label, const Value& user_obj);
// The chat-reading scope compares its label exactly and honours role flags.
bool tts_scope_admits(const std::string& label, const Value& user_obj, const std::optional<RoleFlags>& role_flags);

// The three audience scopes as kept in the settings map; each call reads one setting.
class AudienceScopes {
public:
    explicit AudienceScopes(const StateStore& state) : _state(state) {}

    bool user_matches_gift_scope(const Value& user_obj) const;
    bool user_matches_like_scope(const Value& user_obj) const;
    bool user_matches_tts_scope(const Value& user_obj, const std::optional<RoleFlags>& role_flags = std::nullopt) const;

private:
    // The scope's label, or nothing for "Herkes" (also what an absent or null setting means),
    // which every scope admits: the usual setting is decided in place, without a copy.
    std::optional<std::string> _label_unless_everyone(std::string_view key) const;

    const StateStore& _state;
};

}  // namespace krv::live
