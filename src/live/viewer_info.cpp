#include "live/viewer_info.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "core/text_fold.h"
#include "state/records.h"
#include "state/setting_keys.h"
#include "state/state_store.h"

namespace krv::live {

namespace {

// Every name of the lists below, once. A member's name is looked up in a small hash table of
// these: one probe and one text comparison in most cases.
constexpr std::string_view KNOWN_NAMES[] = {
    "id",         "uid",         "name",        "user",         "admin",       "isMod",      "badges",
    "is_mod",     "userId",      "isAdmin",     "user_id",      "is_admin",    "nickName",   "nickname",
    "uniqueId",   "userInfo",    "username",    "badgeList",    "badgeName",   "badgeType",  "displayId",
    "moderator",  "unique_id",   "user_info",   "badge_list",   "badge_name",  "badge_type", "badgesList",
    "display_id", "displayName", "isModerator", "display_name", "is_moderator"};
constexpr std::size_t KNOWN_COUNT = std::size(KNOWN_NAMES);

constexpr std::size_t KNOWN_TABLE_SIZE = 64;  // a power of two, about twice the names
constexpr std::uint8_t NO_NAME = 0xff;
static_assert(KNOWN_COUNT < KNOWN_TABLE_SIZE && KNOWN_COUNT < NO_NAME && KNOWN_COUNT <= 64);

// The length and the first and last characters tell these names apart well enough.
constexpr std::size_t name_hash(std::string_view name) {
    return (name.size() * 7 + static_cast<unsigned char>(name.front()) + static_cast<unsigned char>(name.back()) * 3) &
           (KNOWN_TABLE_SIZE - 1);
}

// Open addressing: a name sits at its hash or at the first free place after it.
constexpr auto KNOWN_TABLE = [] {
    std::array<std::uint8_t, KNOWN_TABLE_SIZE> table{};
    table.fill(NO_NAME);
    for (std::size_t index = 0; index < KNOWN_COUNT; ++index) {
        std::size_t place = name_hash(KNOWN_NAMES[index]);
        while (table[place] != NO_NAME) place = (place + 1) & (KNOWN_TABLE_SIZE - 1);
        table[place] = static_cast<std::uint8_t>(index);
    }
    return table;
}();

// A known name's place in KNOWN_NAMES; KNOWN_COUNT for any other name.
constexpr std::size_t known_index(std::string_view name) {
    if (name.empty()) return KNOWN_COUNT;
    for (std::size_t place = name_hash(name);; place = (place + 1) & (KNOWN_TABLE_SIZE - 1)) {
        const std::uint8_t index = KNOWN_TABLE[place];
        if (index == NO_NAME) return KNOWN_COUNT;
        const std::string_view known = KNOWN_NAMES[index];
        if (std::is_constant_evaluated()) {
            if (known == name) return index;
        } else if (known.size() == name.size() && Value::same_name(known.data(), name.data(), name.size())) {
            return index;
        }
    }
}

// Each name is found at its own place, so none is listed twice.
static_assert([] {
    for (std::size_t index = 0; index < KNOWN_COUNT; ++index) {
        if (known_index(KNOWN_NAMES[index]) != index) return false;
    }
    return true;
}());

// A name list as places in KNOWN_NAMES, in the list's own order, and the same places as bits.
template <std::size_t N>
struct NameList {
    std::array<std::uint8_t, N> order;
    std::uint64_t bits;
    std::uint64_t value_name_bits;  // the names' Value::name_bit()s
};

// A name missing from KNOWN_NAMES stops the build.
template <std::size_t N>
consteval NameList<N> name_list(const std::string_view (&names)[N]) {
    NameList<N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t index = known_index(names[i]);
        if (index == KNOWN_COUNT) throw "a name list holds a name missing from KNOWN_NAMES";
        out.order[i] = static_cast<std::uint8_t>(index);
        out.bits |= std::uint64_t{1} << index;
        out.value_name_bits |= Value::name_bit(names[i]);
    }
    return out;
}

// The name lists, each in its order of preference.
constexpr auto MAP_ID_KEYS = name_list(
    {"unique_id", "uniqueId", "display_id", "displayId", "nickname", "nickName", "user_id", "userId", "id", "uid"});
constexpr auto OBJECT_ID_ATTRS =
    name_list({"unique_id", "uniqueId", "username", "display_id", "displayId", "nickname", "nickName"});
constexpr auto MAP_MOD_KEYS = name_list({"is_moderator", "isModerator", "isMod", "moderator"});
constexpr auto OBJECT_MOD_ATTRS = name_list({"is_moderator", "is_mod", "moderator"});
constexpr auto ADMIN_NAMES = name_list({"is_admin", "isAdmin", "admin"});
constexpr auto BADGE_NAMES = name_list({"badges", "badge_list", "badgeList", "badgesList"});
constexpr auto BADGE_LABEL_NAMES =
    name_list({"name", "display_name", "displayName", "badge_name", "badgeName", "badge_type", "badgeType"});
constexpr auto MODERATOR_TEST_ATTRS = name_list({"is_moderator", "is_mod", "moderator", "is_admin", "admin"});
constexpr auto EVENT_USER_KEYS = name_list({"user", "user_info", "userInfo"});

// A map's entries or an object's attributes, walked once: for each known name, the entry that
// Value::find returns for it (the first of that name). Each name list is then read from here
// in its own order, as if each of its names had been looked up in turn; a list none of whose
// names is there costs one bit test.
class KnownMembers {
public:
    explicit KnownMembers(const Value::Members& members) {
        for (const auto& [name, value] : members) {
            const std::size_t index = known_index(name);
            if (index == KNOWN_COUNT) continue;
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (_seen & bit) continue;
            _seen |= bit;
            _first[index] = &value;
        }
    }

    // The value of the list's first name whose entry is truthy (null when none is).
    template <std::size_t N>
    const Value* first_truthy(const NameList<N>& names) const {
        if (!(_seen & names.bits)) return nullptr;
        for (auto index : names.order) {
            if (const Value* v = find(index); v && v->truthy()) return v;
        }
        return nullptr;
    }
    template <std::size_t N>
    bool any_truthy(const NameList<N>& names) const {
        return first_truthy(names) != nullptr;
    }
    const Value* find(std::uint8_t index) const { return (_seen >> index) & 1 ? _first[index] : nullptr; }

private:
    std::uint64_t _seen = 0;  // one bit per place in KNOWN_NAMES that the walk met
    // Only the places _seen marks are set: clearing them all cost more than the walk.
    std::array<const Value*, KNOWN_COUNT> _first;
};

// The first truthy attribute of an object among the list's names, in its order, looked up
// one by one: an object's name bits rule out a whole list at once, which is the usual case
// and costs less than walking its attributes.
template <std::size_t N>
const Value* first_truthy_attr(const Value& object, const NameList<N>& names) {
    if (!object.may_have_any(names.value_name_bits)) return nullptr;
    for (auto index : names.order) {
        const Value& v = object.attr(KNOWN_NAMES[index]);
        if (v.truthy()) return &v;
    }
    return nullptr;
}

void read_badge(const Value& badge, RoleFlags& flags) {
    std::string label;
    if (badge.is_text()) {
        label = badge.to_text();
    } else if (badge.is_map() || badge.is_object()) {
        if (const Value* l = KnownMembers(badge.members()).first_truthy(BADGE_LABEL_NAMES)) label = l->to_text();
    }
    if (label.empty()) return;
    label = casefold(label);
    if (label.find("mod") != std::string::npos) flags.mod = true;
    if (label.find("admin") != std::string::npos) flags.admin = true;
}

void read_badges(const Value& badges, RoleFlags& flags) {
    if (badges.is_map()) {
        for (const auto& [name, badge] : badges.members()) read_badge(badge, flags);
    } else if (badges.is_list()) {
        for (const auto& badge : badges.items()) read_badge(badge, flags);
    } else {
        read_badge(badges, flags);
    }
}

void fill_id(std::string& user_id, const Value* candidate) {
    if (!user_id.empty() || !candidate) return;
    if (candidate->is_text()) {
        user_id.assign(candidate->text_view());  // no temporary copy
    } else {
        user_id = candidate->to_text();
    }
}

// A plain map's entries: a map value's own, or an object's conversion read in place.
void read_map_entries(const KnownMembers& m, std::string& user_id, RoleFlags& flags) {
    if (user_id.empty()) fill_id(user_id, m.first_truthy(MAP_ID_KEYS));
    if (m.any_truthy(MAP_MOD_KEYS)) flags.mod = true;
    if (m.any_truthy(ADMIN_NAMES)) flags.admin = true;
    if (const Value* badges = m.first_truthy(BADGE_NAMES)) read_badges(*badges, flags);
}

void read_map_entries(const Value::Members& m, std::string& user_id, RoleFlags& flags) {
    read_map_entries(KnownMembers(m), user_id, flags);
}

void read_map(const Value* v, std::string& user_id, RoleFlags& flags) {
    if (v && v->is_map()) read_map_entries(v->members(), user_id, flags);
}

void read_object(const Value& v, std::string& user_id, RoleFlags& flags) {
    if (!v.is_object()) return;
    if (user_id.empty()) fill_id(user_id, first_truthy_attr(v, OBJECT_ID_ATTRS));
    if (first_truthy_attr(v, OBJECT_MOD_ATTRS)) flags.mod = true;
    if (first_truthy_attr(v, ADMIN_NAMES)) flags.admin = true;
    if (const Value* badges = first_truthy_attr(v, BADGE_NAMES)) read_badges(*badges, flags);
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
            read_map(&user_info, user_id, flags);
        } else {
            read_object(user_info, user_id, flags);
        }
    }

    if (const auto* whole = event.dict_members()) {
        const KnownMembers entries(*whole);
        read_map_entries(entries, user_id, flags);
        for (auto index : EVENT_USER_KEYS.order) read_map(entries.find(index), user_id, flags);
    }

    const Value& user = event.attr("user");
    if (!user.is_null()) {
        if (const auto* converted = user.dict_members()) read_map_entries(*converted, user_id, flags);
        read_object(user, user_id, flags);
    }

    // Made in place rather than assigned over a default display id and user object; the
    // default display id is only made for an event that names no one.
    ViewerInfo info{.user_id = std::move(user_id), .user_obj = user, .role_flags = flags};
    if (info.user_id.empty()) info.user_id = ViewerInfo().user_id;
    return info;
}

bool user_is_moderator(const Value& user_obj) {
    return user_obj.is_object() && first_truthy_attr(user_obj, MODERATOR_TEST_ATTRS);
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

std::optional<std::string> AudienceScopes::_label_unless_everyone(std::string_view key) const {
    return _state.read([key](const StateStore::Collections& c) -> std::optional<std::string> {
        // The settings are searched here, in the order find() would: find() measures the key
        // and compares it in full against every setting before it, under the state lock.
        if (!c.settings.is_object()) return std::nullopt;
        for (const auto& [name, value] : c.settings.get_ref<const Json::object_t&>()) {
            if (name.size() != key.size() || !Value::same_name(name.data(), key.data(), key.size())) continue;
            if (value.is_null()) return std::nullopt;
            if (value.is_string() && value.get_ref<const std::string&>() == std::string_view(SCOPE_EVERYONE)) {
                return std::nullopt;
            }
            return json_as_text(value);
        }
        return std::nullopt;
    });
}

bool AudienceScopes::user_matches_gift_scope(const Value& user_obj) const {
    const auto label = _label_unless_everyone(setting_key::GIFT_SCOPE);
    return !label || gift_or_like_scope_admits(*label, user_obj);
}

bool AudienceScopes::user_matches_like_scope(const Value& user_obj) const {
    const auto label = _label_unless_everyone(setting_key::LIKE_SCOPE);
    return !label || gift_or_like_scope_admits(*label, user_obj);
}

bool AudienceScopes::user_matches_tts_scope(const Value& user_obj, const std::optional<RoleFlags>& role_flags) const {
    const auto label = _label_unless_everyone(setting_key::TTS_SCOPE);
    return !label || tts_scope_admits(*label, user_obj, role_flags);
}

}  // namespace krv::live
