#include "live/viewer_info.h"

#include <span>
#include <string_view>

#include "core/text_fold.h"
#include "state/records.h"
#include "state/state_store.h"

namespace krv::live {

namespace {

using Names = std::span<const std::string_view>;

constexpr std::string_view MAP_ID_KEYS[] = {"unique_id", "uniqueId", "display_id", "displayId", "nickname",
                                            "nickName",  "user_id",  "userId",     "id",        "uid"};
constexpr std::string_view OBJECT_ID_ATTRS[] = {"unique_id", "uniqueId", "username", "display_id",
                                                "displayId", "nickname", "nickName"};
constexpr std::string_view MAP_MOD_KEYS[] = {"is_moderator", "isModerator", "isMod", "moderator"};
constexpr std::string_view OBJECT_MOD_ATTRS[] = {"is_moderator", "is_mod", "moderator"};
constexpr std::string_view ADMIN_NAMES[] = {"is_admin", "isAdmin", "admin"};
constexpr std::string_view BADGE_NAMES[] = {"badges", "badge_list", "badgeList", "badgesList"};
constexpr std::string_view BADGE_LABEL_NAMES[] = {"name",      "display_name", "displayName", "badge_name",
                                                  "badgeName", "badge_type",   "badgeType"};
constexpr std::string_view MODERATOR_TEST_ATTRS[] = {"is_moderator", "is_mod", "moderator", "is_admin", "admin"};

// The first non-empty (truthy) value among the names in a map's entries or an object's
// attributes.
const Value* first_truthy(const Value::Members& members, Names names) {
    for (auto name : names) {
        const Value& c = Value::find(members, name);
        if (c.truthy()) return &c;
    }
    return nullptr;
}

// The same in a value, whichever of map or object it is.
const Value* first_truthy(const Value& v, Names names) {
    return (v.is_map() || v.is_object()) ? first_truthy(v.members(), names) : nullptr;
}

bool any_truthy(const Value::Members& members, Names names) {
    return first_truthy(members, names) != nullptr;
}

void read_badge(const Value& badge, RoleFlags& flags) {
    std::string label;
    if (badge.is_text()) {
        label = badge.to_text();
    } else if (badge.is_map() || badge.is_object()) {
        if (const Value* l = first_truthy(badge, BADGE_LABEL_NAMES)) label = l->to_text();
    }
    if (label.empty()) return;
    label = casefold(label);
    if (label.find("mod") != std::string::npos) flags.mod = true;
    if (label.find("admin") != std::string::npos) flags.admin = true;
}

void read_badges(const Value* badges, RoleFlags& flags) {
    if (!badges) return;
    if (badges->is_map()) {
        for (const auto& [name, badge] : badges->members()) read_badge(badge, flags);
    } else if (badges->is_list()) {
        for (const auto& badge : badges->items()) read_badge(badge, flags);
    } else {
        read_badge(*badges, flags);
    }
}

void fill_id(std::string& user_id, const Value* candidate) {
    if (user_id.empty() && candidate) user_id = candidate->to_text();
}

// A plain map's entries: a map value's own, or an object's conversion read in place.
void read_map_entries(const Value::Members& m, std::string& user_id, RoleFlags& flags) {
    if (user_id.empty()) fill_id(user_id, first_truthy(m, MAP_ID_KEYS));
    if (any_truthy(m, MAP_MOD_KEYS)) flags.mod = true;
    if (any_truthy(m, ADMIN_NAMES)) flags.admin = true;
    read_badges(first_truthy(m, BADGE_NAMES), flags);
}

void read_map(const Value& v, std::string& user_id, RoleFlags& flags) {
    if (v.is_map()) read_map_entries(v.members(), user_id, flags);
}

void read_object(const Value& v, std::string& user_id, RoleFlags& flags) {
    if (!v.is_object()) return;
    const Value::Members& m = v.members();
    if (user_id.empty()) fill_id(user_id, first_truthy(m, OBJECT_ID_ATTRS));
    if (any_truthy(m, OBJECT_MOD_ATTRS)) flags.mod = true;
    if (any_truthy(m, ADMIN_NAMES)) flags.admin = true;
    read_badges(first_truthy(m, BADGE_NAMES), flags);
}

bool folds_to_moderators(const std::string& label) {
    return normalize_text_for_filter(label) == "moderatorler";
}

}  // namespace

ViewerInfo safe_user_info(const Value& event) {
    std::string user_id;
    RoleFlags flags;

    // Conversions to a plain map are read in place: one event is read several times, and
    // copying its maps was most of the cost.
    const Value& user_info = event.attr("user_info");
    if (!user_info.is_null()) {
        if (const auto* converted = user_info.dict_members()) read_map_entries(*converted, user_id, flags);
        if (user_info.is_map()) {
            read_map(user_info, user_id, flags);
        } else {
            read_object(user_info, user_id, flags);
        }
    }

    if (const auto* whole = event.dict_members()) {
        read_map_entries(*whole, user_id, flags);
        for (auto name : {"user", "user_info", "userInfo"}) read_map(Value::find(*whole, name), user_id, flags);
    }

    const Value& user = event.attr("user");
    if (!user.is_null()) {
        if (const auto* converted = user.dict_members()) read_map_entries(*converted, user_id, flags);
        read_object(user, user_id, flags);
    }

    ViewerInfo info;
    if (!user_id.empty()) info.user_id = std::move(user_id);
    info.user_obj = user;
    info.role_flags = flags;
    return info;
}

bool user_is_moderator(const Value& user_obj) {
    return user_obj.is_object() && any_truthy(user_obj.members(), MODERATOR_TEST_ATTRS);
}

std::string get_user_primary_tag(const Value& user_obj, const std::optional<RoleFlags>& role_flags) {
    if ((role_flags && role_flags->any()) || user_is_moderator(user_obj)) return MODERATOR_TAG;
    return {};
}

bool gift_or_like_scope_admits(const std::string& label, const Value& user_obj) {
    if (label == SCOPE_EVERYONE) return true;
    if (folds_to_moderators(label)) return user_is_moderator(user_obj);
    return true;
}

bool tts_scope_admits(const std::string& label, const Value& user_obj, const std::optional<RoleFlags>& role_flags) {
    if (label == SCOPE_EVERYONE) return true;
    if (role_flags && label == SCOPE_MODERATORS && role_flags->any()) return true;
    if (user_obj.is_null()) return false;
    if (label == SCOPE_MODERATORS) return user_is_moderator(user_obj);
    return true;
}

std::string AudienceScopes::_label(const char* key) const {
    const Json value = _state.setting(key);
    return value.is_null() ? std::string(SCOPE_EVERYONE) : json_as_text(value);
}

bool AudienceScopes::user_matches_gift_scope(const Value& user_obj) const {
    return gift_or_like_scope_admits(_label("gift_scope"), user_obj);
}

bool AudienceScopes::user_matches_like_scope(const Value& user_obj) const {
    return gift_or_like_scope_admits(_label("like_scope"), user_obj);
}

bool AudienceScopes::user_matches_tts_scope(const Value& user_obj, const std::optional<RoleFlags>& role_flags) const {
    return tts_scope_admits(_label("tts_scope"), user_obj, role_flags);
}

}  // namespace krv::live
