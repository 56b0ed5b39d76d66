#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krv::live {

// A value read from a live event: null, boolean, integer, real, text, list, plain
// key-value map, or object with attributes. An object may also offer a conversion to a
// plain key-value map (its "as dict" form). Reading never fails: a missing attribute,
// key or index reads as null.
class Value {
public:
    enum class Kind { null, boolean, integer, real, text, list, map, object };
    using Members = std::vector<std::pair<std::string, Value>>;  // in arrival order

    Value() = default;
    static Value boolean(bool b);
    static Value integer(long long i);
    static Value real(double d);
    static Value text(std::string s);
    static Value list(std::vector<Value> items);
    static Value map(Members entries);
    // An object with attributes; `as_dict`, when given, is what its conversion returns.
    static Value object(Members attributes, std::optional<Members> as_dict = std::nullopt);

    Kind kind() const { return _kind; }
    bool is_null() const { return _kind == Kind::null; }
    bool is_text() const { return _kind == Kind::text; }
    bool is_map() const { return _kind == Kind::map; }
    bool is_object() const { return _kind == Kind::object; }
    bool is_list() const { return _kind == Kind::list; }
    bool is_number() const { return _kind == Kind::integer || _kind == Kind::real; }
    bool is_bool() const { return _kind == Kind::boolean; }

    // One bit per member name, chosen by name_bit(): a clear bit means no member has that name,
    // so most reads of an absent attribute end without comparing any names.
    static constexpr std::uint64_t name_bit(std::string_view name) {
        if (name.empty()) return 1;
        const auto front = static_cast<unsigned char>(name.front());
        const auto back = static_cast<unsigned char>(name.back());
        return std::uint64_t{1} << ((name.size() * 7 + front + back * 3) & 63);
    }
    // False when this object or map surely has no member whose name_bit() is among `bits`:
    // a reader of several names can then skip them all at once.
    bool may_have_any(std::uint64_t bits) const {
        return (_kind == Kind::object || _kind == Kind::map) && (_names & bits) != 0;
    }

    // The null value that every missing read returns.
    static const Value& null_value() { return NULL_VALUE; }

    // Most reads ask for an absent name: these end inline on a clear name bit (a constant
    // name folds to a bit test), and only a possible match walks the members.
    // An object's attribute (null for other kinds or when absent).
    const Value& attr(std::string_view name) const {
        if (_kind != Kind::object || !(_names & name_bit(name))) return NULL_VALUE;
        return _find_member(name);
    }
    // A map's entry (null for other kinds or when absent).
    const Value& key(std::string_view name) const {
        if (_kind != Kind::map || !(_names & name_bit(name))) return NULL_VALUE;
        return _find_member(name);
    }
    // An object's attribute or a map's entry, whichever this value is.
    const Value& get(std::string_view name) const {
        if ((_kind != Kind::object && _kind != Kind::map) || !(_names & name_bit(name))) return NULL_VALUE;
        return _find_member(name);
    }
    // A list's element (null when out of range).
    const Value& at(std::size_t index) const;
    const std::vector<Value>& items() const;  // a list's elements (empty otherwise)
    const Members& members() const;           // a map's entries or an object's attributes

    // The object's conversion to a plain map, when it offers one.
    std::optional<Value> to_dict() const;
    // The entries that conversion would hold, read in place (null when it offers none).
    const Members* dict_members() const { return _kind == Kind::object ? _dict.get() : nullptr; }
    // An entry of `members` by name (null when absent), as key() and attr() read them.
    static const Value& find(const Members& members, std::string_view name);

    // Present: not null, not "", not 0, not false.
    bool present() const {
        switch (_kind) {
            case Kind::null:
                return false;
            case Kind::boolean:
                return _bool;
            case Kind::integer:
                return _int != 0;
            case Kind::real:
                return _real != 0.0;
            case Kind::text:
                return !_text.empty();
            default:
                return true;
        }
    }
    // Truth the way the program's readers use it: null, false, 0, "" and empty containers are false.
    bool truthy() const {
        if (_kind == Kind::list || _kind == Kind::map) return _has_entries();
        return present();
    }

    // Integer conversion: integers; reals cut towards zero; booleans 0/1; texts holding an
    // optionally signed decimal integer (surrounding blanks allowed); otherwise nothing.
    std::optional<long long> to_int() const;
    std::optional<double> to_real() const;
    // Text form: texts as themselves, integers as their digits, reals in shortest form,
    // booleans "True"/"False", null "" (lists and maps in a JSON-like form).
    std::string to_text() const;
    // to_text() with surrounding blanks removed, without copying a text first.
    std::string trimmed_text() const;
    bool as_bool() const { return _bool; }
    // A text's characters read in place ("" for every other kind).
    std::string_view text_view() const { return _kind == Kind::text ? std::string_view(_text) : std::string_view(); }

    // Whether two names of `size` bytes are equal: short names are compared a word at a time
    // instead of through a library call.
    static bool same_name(const char* a, const char* b, std::size_t size) {
        if (size >= 8 && size <= 16) return same_ends<std::uint64_t>(a, b, size);
        if (size >= 4 && size < 8) return same_ends<std::uint32_t>(a, b, size);
        if (size > 16) return std::memcmp(a, b, size) == 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

private:
    // The first and the last word of two names of `size` bytes (one word <= size <= two words),
    // compared at once; the two may overlap.
    template <class Word>
    static bool same_ends(const char* a, const char* b, std::size_t size) {
        Word a1, a2, b1, b2;
        std::memcpy(&a1, a, sizeof(Word));
        std::memcpy(&b1, b, sizeof(Word));
        std::memcpy(&a2, a + size - sizeof(Word), sizeof(Word));
        std::memcpy(&b2, b + size - sizeof(Word), sizeof(Word));
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    static std::uint64_t name_bits(const Members& members);
    // The first member named `name`, for an object or map whose name bits allow it.
    const Value& _find_member(std::string_view name) const;
    bool _has_entries() const;  // a list's elements or a map's entries

    // What every missing read returns; made at compile time, so reading it tests no guard.
    static const Value NULL_VALUE;

    Kind _kind = Kind::null;
    bool _bool = false;
    long long _int = 0;
    double _real = 0.0;
    std::string _text;
    std::shared_ptr<const std::vector<Value>> _items;
    std::shared_ptr<const Members> _members;
    std::shared_ptr<const Members> _dict;
    std::uint64_t _names = 0;  // of _members
};

// The first present value among the named attributes/keys of v (null when none is).
const Value& first_present(const Value& v, std::initializer_list<std::string_view> names);
// The first present value among candidates.
const Value& first_present_of(std::initializer_list<const Value*> candidates);
// `first` when present, else what `second()` reads when that is (null otherwise): the
// fallback is only read when needed.
template <class Read>
const Value& present_or(const Value& first, Read second) {
    return first.present() ? first : first_present_of({&second()});
}

}  // namespace krv::live
