/*
 * Thin inline wrappers over Value's static makers that take strings and containers by value and
 * move them on, so nested events can be written as literals.
 */
#pragma once
#include <string>

#include "live/event_value.h"

// Short builders for live event values in test tables.
namespace krv::live::testing {

inline Value txt(std::string s) {
    return Value::text(std::move(s));
}
inline Value num(long long i) {
    return Value::integer(i);
}
inline Value yes() {
    return Value::boolean(true);
}
inline Value no() {
    return Value::boolean(false);
}
inline Value obj(Value::Members attrs) {
    return Value::object(std::move(attrs));
}
// Attributes and dict entries stay separate lists, so one name can hold a different value in each.
inline Value obj_with_dict(Value::Members attrs, Value::Members dict) {
    return Value::object(std::move(attrs), std::move(dict));
}
inline Value map(Value::Members entries) {
    return Value::map(std::move(entries));
}
inline Value list(std::vector<Value> items) {
    return Value::list(std::move(items));
}

}  // namespace krv::live::testing
