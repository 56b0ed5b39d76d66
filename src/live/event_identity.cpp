#include "live/event_identity.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/text_fold.h"
#include "live/viewer_info.h"

namespace krv::live {

namespace {

// Names read in turn, with their Value::name_bit()s joined: an object whose name bits hold
// none of them has none of the names, and is passed over at once.
// Each name's own bit also lets an absent one be passed over without working it out again.
template <std::size_t N>
struct AttrNames {
    std::array<std::string_view, N> names;
    std::array<std::uint64_t, N> name_bits;
    std::uint64_t bits;
};

template <std::size_t N>
consteval AttrNames<N> attr_names(const std::string_view (&names)[N]) {
    AttrNames<N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out.names[i] = names[i];
        out.name_bits[i] = Value::name_bit(names[i]);
        out.bits |= out.name_bits[i];
    }
    return out;
}

constexpr auto EVENT_ID_ATTRS = attr_names({"id", "msg_id", "message_id", "msgId", "messageId"});
constexpr auto COMMON_ID_NAMES = attr_names({"msg_id", "message_id", "msgId", "messageId", "id"});
constexpr auto EVENT_KEY_ATTRS = attr_names({"user_id", "userId", "sec_uid", "secUid"});
constexpr auto USER_KEY_ATTRS = attr_names({"unique_id", "uniqueId", "user_id", "userId"});

bool is_present(const Value& v) {
    return v.present();
}

// A message id candidate: present, and not the text "0" either.
bool usable_id(const Value& v) {
    return v.present() && !(v.is_text() && v.text_view() == "0");
}

// The first of the named attributes, in the list's order, that `accept` takes (null when none
// is): the ids take a usable id, the user keys any present value.
template <std::size_t N, class Accept>
const Value* first_attr(const Value& v, const AttrNames<N>& names, Accept accept) {
    if (!v.may_have_any(names.bits)) return nullptr;
    for (std::size_t i = 0; i < N; ++i) {
        if (!v.may_have_any(names.name_bits[i])) continue;
        const Value& c = v.attr(names.names[i]);
        if (accept(c)) return &c;
    }
    return nullptr;
}

// A map's entries as Value::key reads them, here those of an object's map form read in place.
const Value* first_usable_entry(const Value::Members& entries, std::span<const std::string_view> names) {
    for (auto name : names) {
        const Value& c = Value::find(entries, name);
        if (usable_id(c)) return &c;
    }
    return nullptr;
}

}  // namespace

std::string get_event_message_id(const Value& event) {
    const Value* found = first_attr(event, EVENT_ID_ATTRS, usable_id);
    if (!found) {
        const Value& common = event.attr("common");
        found = first_attr(common, COMMON_ID_NAMES, usable_id);
        if (!found) {
            if (const auto* converted = common.dict_members())
                found = first_usable_entry(*converted, COMMON_ID_NAMES.names);
        }
    }
    return found ? found->trimmed_text() : std::string();
}

std::string get_stable_user_key(const Value& event, const std::string& fallback) {
    return get_stable_user_key(event, safe_user_info(event), fallback);
}

std::string get_stable_user_key(const Value& event, const ViewerInfo& viewer, const std::string& fallback) {
    const Value* chosen = first_attr(event, EVENT_KEY_ATTRS, is_present);
    if (!chosen && !viewer.user_obj.is_null()) chosen = first_attr(viewer.user_obj, USER_KEY_ATTRS, is_present);
    std::string key = chosen ? chosen->trimmed_text() : trim(viewer.user_id.empty() ? fallback : viewer.user_id);
    // One named result on every path, so it is made in place instead of moved out.
    if (key.empty()) key = fallback;
    return key;
}

}  // namespace krv::live
