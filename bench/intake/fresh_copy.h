#pragma once
// A deep copy of a decoded value: new memory, as the relay's decode hands each event to the
// handlers moments after making it (a shallow copy would share the stream's old members).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/event_value.h"

namespace krv::bench {

inline live::Value fresh_copy(const live::Value& v) {
    using live::Value;
    const auto copy_members = [](const Value::Members& members) {
        Value::Members out;
        out.reserve(members.size());
        for (const auto& [name, value] : members) out.emplace_back(name, fresh_copy(value));
        return out;
    };
    switch (v.kind()) {
        case Value::Kind::text:
            return Value::text(std::string(v.text_view()));
        case Value::Kind::list: {
            std::vector<Value> items;
            items.reserve(v.items().size());
            for (const Value& item : v.items()) items.push_back(fresh_copy(item));
            return Value::list(std::move(items));
        }
        case Value::Kind::map:
            return Value::map(copy_members(v.members()));
        case Value::Kind::object: {
            std::optional<Value::Members> dict;
            if (const Value::Members* d = v.dict_members()) dict = copy_members(*d);
            return Value::object(copy_members(v.members()), std::move(dict));
        }
        default:
            return v;  // null, booleans and numbers hold nothing outside themselves
    }
}

}  // namespace krv::bench
