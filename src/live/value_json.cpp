/*
 * Converts between JSON trees and live event values, in both directions. Decoding walks the tree
 * recursively, carrying a depth count, and turns the two tag members into maps or into an object's
 * conversion; encoding writes the same tags back. Text goes through a nesting check and the parser
 * first, then joins the path that in-memory trees take. The functions share no state, so calls
 * need no order.
 */
#include "live/value_json.h"

#include <limits>
#include <stdexcept>

#include "core/json_read.h"

namespace krv::live {

namespace {

constexpr std::string_view MAP_TAG = "$map";
constexpr std::string_view DICT_TAG = "$dict";

Value decode(const WireJson& j, std::size_t depth);

Value::Members members_of(const WireJson& object, std::size_t depth, std::string_view skip = {}) {
    Value::Members out;
    out.reserve(object.size());
    for (const auto& [k, v] : object.items()) {
        // An empty skip means that nothing is left out; without the first test, a member whose
        // name is "" would be dropped.
        if (!skip.empty() && k == skip) continue;
        out.emplace_back(k, decode(v, depth));
    }
    return out;
}

Value decode_object(const WireJson& j, std::size_t depth) {
    // With a second member present, "$map" is an ordinary attribute: {"$map":{},"a":1} becomes an
    // object with two attributes.
    if (j.size() == 1) {
        auto it = j.find(MAP_TAG);
        // The wrapper and its map count as one level: in {"$map":{"a":[]}} the list is decoded at
        // depth 1, not 2.
        if (it != j.end() && it->is_object()) return Value::map(members_of(*it, depth));
    }
    auto dict = j.find(DICT_TAG);
    if (dict != j.end() && dict->is_object())
        return Value::object(members_of(j, depth, DICT_TAG), members_of(*dict, depth));
    // A "$dict" that is not an object offers no conversion; it is still no attribute.
    return Value::object(members_of(j, depth, dict != j.end() ? DICT_TAG : std::string_view{}));
}

// The walk recurses once per level: containers below the reader's depth limit read as null,
// so no value built in memory, however it was made, can exhaust the stack here or later.
Value decode(const WireJson& j, std::size_t depth) {
    // Scalars at the limit are still read; only containers turn into null.
    if ((j.is_array() || j.is_object()) && depth >= JSON_MAX_DEPTH) return Value();
    switch (j.type()) {
        case WireJson::value_t::boolean:
            return Value::boolean(j.get<bool>());
        case WireJson::value_t::number_integer:
            return Value::integer(j.get<long long>());
        case WireJson::value_t::number_unsigned: {
            auto u = j.get<unsigned long long>();
            // Casting such a number to long long would make it negative, so 9223372036854775808
            // becomes a real, which may round larger neighbours.
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return Value::real(static_cast<double>(u));
            return Value::integer(static_cast<long long>(u));
        }
        case WireJson::value_t::number_float:
            return Value::real(j.get<double>());
        case WireJson::value_t::string:
            return Value::text(j.get<std::string>());
        case WireJson::value_t::array: {
            std::vector<Value> items;
            items.reserve(j.size());
            for (const auto& item : j) items.push_back(decode(item, depth + 1));
            return Value::list(std::move(items));
        }
        case WireJson::value_t::object:
            return decode_object(j, depth + 1);
        default:
            return Value();
    }
}

WireJson members_to_json(const Value::Members& members) {
    WireJson out = WireJson::object();
    for (const auto& [k, v] : members) out[k] = value_to_json(v);
    return out;
}

}  // namespace

Value value_from_json(const WireJson& j) {
    return decode(j, 0);
}

Value value_from_json_text(std::string_view text) {
    // Refuses deep text before a tree is built; value_from_json would instead accept the tree and
    // null its deep parts.
    if (json_nesting_exceeds(text)) throw std::invalid_argument("JSON nested too deeply");
    return value_from_json(WireJson::parse(text));
}

WireJson value_to_json(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::null:
            return nullptr;
        case Value::Kind::boolean:
            return v.as_bool();
        case Value::Kind::integer:
            return *v.to_int();
        case Value::Kind::real:
            return *v.to_real();
        case Value::Kind::text:
            return v.to_text();
        case Value::Kind::list: {
            WireJson out = WireJson::array();
            for (const auto& item : v.items()) out.push_back(value_to_json(item));
            return out;
        }
        case Value::Kind::map: {
            WireJson out = WireJson::object();
            // The wrapper keeps the kind: written bare, the entries would decode as an object's
            // attributes.
            out[std::string(MAP_TAG)] = members_to_json(v.members());
            return out;
        }
        case Value::Kind::object: {
            WireJson out = members_to_json(v.members());
            if (auto dict = v.to_dict()) out[std::string(DICT_TAG)] = members_to_json(dict->members());
            return out;
        }
    }
    // Reached only by a kind without a case above, which would be written as null.
    return nullptr;
}

}  // namespace krv::live
