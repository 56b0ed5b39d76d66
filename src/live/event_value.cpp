/*
 * Builds the values of live events and reads them back as members, elements, numbers or text. Each
 * factory sets the kind and the one field that belongs to it; lists and members sit behind shared
 * pointers to const data, so copies of a value share them. The name bits stored with the members
 * let the inline readers in the header skip the walk done here, so bits and members must be set
 * together. Reads that find nothing return a reference to a static null or empty container, which
 * callers can hold without a lifetime concern.
 */
#include "live/event_value.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/text_fold.h"

namespace krv::live {

namespace {

const Value::Members& no_members() {
    static const Value::Members NONE;
    return NONE;
}

// Names are short and mostly differ in length: that is checked before comparing them.
const Value* find_member(const Value::Members& members, std::string_view name) {
    // In arrival order, so the earliest of several members with the same name wins.
    for (const auto& [k, v] : members) {
        if (k.size() == name.size() && Value::same_name(k.data(), name.data(), name.size())) return &v;
    }
    return nullptr;
}

}  // namespace

#if defined(__clang__) && __clang_major__ < 15
// clang 14 cannot evaluate libstdc++'s constexpr std::string constructor: set at start-up there.
const Value Value::NULL_VALUE;
#else
// constinit makes a start-up initialization a compile error, so static objects elsewhere can refer
// to this value while they are being set up.
constinit const Value Value::NULL_VALUE;
#endif

// Different names can share a bit: "cat" and "cut" have the same length and ends, and both give
// (21 + 99 + 348) & 63 = 20. A set bit therefore still needs the name comparison.
std::uint64_t Value::name_bits(const Members& members) {
    std::uint64_t bits = 0;
    for (const auto& [name, value] : members) bits |= name_bit(name);
    return bits;
}

Value Value::boolean(bool b) {
    Value v;
    v._kind = Kind::boolean;
    v._bool = b;
    return v;
}

Value Value::integer(long long i) {
    Value v;
    v._kind = Kind::integer;
    v._int = i;
    return v;
}

Value Value::real(double d) {
    Value v;
    v._kind = Kind::real;
    v._real = d;
    return v;
}

Value Value::text(std::string s) {
    Value v;
    v._kind = Kind::text;
    v._text = std::move(s);
    return v;
}

Value Value::list(std::vector<Value> items) {
    Value v;
    v._kind = Kind::list;
    v._items = std::make_shared<const std::vector<Value>>(std::move(items));
    return v;
}

Value Value::map(Members entries) {
    Value v;
    v._kind = Kind::map;
    // Must come before the move below: bits taken from the emptied entries would make every lookup
    // read as null.
    v._names = name_bits(entries);
    v._members = std::make_shared<const Members>(std::move(entries));
    return v;
}

Value Value::object(Members attributes, std::optional<Members> as_dict) {
    Value v;
    v._kind = Kind::object;
    // Covers the attributes only. Entries of `as_dict` are not reachable through attr(), and an
    // empty `as_dict` still counts as offering a conversion, unlike none at all.
    v._names = name_bits(attributes);
    v._members = std::make_shared<const Members>(std::move(attributes));
    if (as_dict) v._dict = std::make_shared<const Members>(std::move(*as_dict));
    return v;
}

// Works on a bare member list, which carries no name bits, so an absent name costs a full walk.
const Value& Value::find(const Members& members, std::string_view name) {
    const Value* found = find_member(members, name);
    return found ? *found : NULL_VALUE;
}

const Value& Value::_find_member(std::string_view name) const {
    if (!_members) return NULL_VALUE;  // a value moved from keeps its kind and name bits
    const Value* found = find_member(*_members, name);
    return found ? *found : NULL_VALUE;
}

const Value& Value::at(std::size_t index) const {
    if (_kind != Kind::list || !_items || index >= _items->size()) return NULL_VALUE;
    return (*_items)[index];
}

const std::vector<Value>& Value::items() const {
    static const std::vector<Value> NONE;
    return (_kind == Kind::list && _items) ? *_items : NONE;
}

const Value::Members& Value::members() const {
    return _members ? *_members : no_members();
}

std::optional<Value> Value::to_dict() const {
    if (_kind != Kind::object || !_dict) return std::nullopt;
    // Copies the entries and computes name bits for them; dict_members() reads the same entries
    // without the copy.
    return Value::map(*_dict);
}

bool Value::_has_entries() const {
    return _kind == Kind::list ? !items().empty() : !members().empty();
}

std::optional<long long> Value::to_int() const {
    switch (_kind) {
        case Kind::boolean:
            return _bool ? 1 : 0;
        case Kind::integer:
            return _int;
        case Kind::real:
            // Converting a double outside the range of long long is undefined, so NaN, infinities
            // and anything beyond 9.2e18, just inside the limit of about 9.223e18, are turned away
            // first.
            if (!std::isfinite(_real) || std::fabs(_real) > 9.2e18) return std::nullopt;
            return static_cast<long long>(_real);
        case Kind::text: {
            std::size_t b = 0, e = _text.size();
            while (b < e && std::isspace(static_cast<unsigned char>(_text[b]))) ++b;
            while (e > b && std::isspace(static_cast<unsigned char>(_text[e - 1]))) --e;
            std::size_t i = b;
            if (i < e && (_text[i] == '+' || _text[i] == '-')) ++i;
            if (i == e) return std::nullopt;
            // strtoll alone would stop at the first other character and read "12a" as 12. For "
            // -42 " b is 1, i is 2 and e is 4, so only "42" is checked here, while the conversion
            // starts at the sign.
            for (std::size_t j = i; j < e; ++j) {
                if (_text[j] < '0' || _text[j] > '9') return std::nullopt;
            }
            // strtoll sets errno on overflow but does not clear it on success; an old ERANGE would
            // reject a good number.
            errno = 0;
            long long out = std::strtoll(_text.c_str() + b, nullptr, 10);
            if (errno == ERANGE) return std::nullopt;
            return out;
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> Value::to_real() const {
    switch (_kind) {
        case Kind::boolean:
            return _bool ? 1.0 : 0.0;
        case Kind::integer:
            return static_cast<double>(_int);
        case Kind::real:
            return _real;
        case Kind::text: {
            if (_text.empty()) return std::nullopt;
            char* end = nullptr;
            double d = std::strtod(_text.c_str(), &end);
            while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
            // Anything but blanks after the number rejects the text: "1.5 " gives 1.5, "1.5x"
            // gives nothing. Unlike to_int(), exponents are taken, so "1e3" gives 1000.
            if (!end || *end != '\0' || end == _text.c_str()) return std::nullopt;
            return d;
        }
        default:
            return std::nullopt;
    }
}

std::string Value::trimmed_text() const {
    return _kind == Kind::text ? trim(_text) : trim(to_text());
}

std::string Value::to_text() const {
    switch (_kind) {
        case Kind::null:
            return {};
        case Kind::boolean:
            return _bool ? "True" : "False";
        case Kind::integer:
            return std::to_string(_int);
        case Kind::real: {
            std::ostringstream os;
            // This 17-digit text remains only when no precision below reads back equal, as with
            // NaN, which never equals itself.
            os.precision(17);
            os << _real;
            std::string s = os.str();
            // Shortest form that reads back the same value.
            for (int p = 1; p <= 17; ++p) {
                std::ostringstream t;
                t.precision(p);
                t << _real;
                // For 2.5, one digit gives "2", which reads back as another value; two digits give
                // "2.5" and end the search.
                if (std::strtod(t.str().c_str(), nullptr) == _real) {
                    s = t.str();
                    break;
                }
            }
            // Keeps a whole real apart from an integer: 2.0 prints as "2" and becomes "2.0". The
            // 'e' leaves exponent forms alone, the 'n' leaves "inf" and "nan".
            if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
            return s;
        }
        case Kind::text:
            return _text;
        case Kind::list: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : items()) {
                if (!first) out += ", ";
                first = false;
                // Nested texts are not quoted and a null adds nothing, so the result cannot be
                // parsed back: 1 and null give "[1, ]".
                out += item.to_text();
            }
            return out + "]";
        }
        // Maps and objects both land here; an object shows its attributes, not its as-dict
        // entries.
        default: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : members()) {
                if (!first) out += ", ";
                first = false;
                out += k + ": " + v.to_text();
            }
            return out + "}";
        }
    }
}

const Value& first_present(const Value& v, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        // Order is priority, but a value that is not present is passed over: with 0 under the
        // first name and 5 under the second, the result is 5. The reference points into the
        // members of `v`.
        const Value& candidate = v.get(name);
        if (candidate.present()) return candidate;
    }
    return Value::null_value();
}

const Value& first_present_of(std::initializer_list<const Value*> candidates) {
    for (const Value* c : candidates) {
        // Null pointers are allowed and skipped. The result is the candidate itself, not a copy,
        // so it lives only as long as that does.
        if (c && c->present()) return *c;
    }
    return Value::null_value();
}

}  // namespace krv::live
