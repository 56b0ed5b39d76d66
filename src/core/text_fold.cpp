#include "core/text_fold.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace krv {

namespace {

std::string map_with(std::string_view text, int options) {
    if (text.empty()) return {};
    // utf8proc refuses invalid UTF-8; decode/encode first so bad bytes become U+FFFD.
    std::string clean = utf8_encode(utf8_decode(text));
    utf8proc_uint8_t* out = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(clean.data()),
                          static_cast<utf8proc_ssize_t>(clean.size()), &out, static_cast<utf8proc_option_t>(options));
    if (n < 0) return clean;
    std::unique_ptr<utf8proc_uint8_t, void (*)(void*)> guard(out, std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Where fold_char puts a character that is not a letter or number (a space, never part of
// a letter's UTF-8).
constexpr char FOLD_GAP = ' ';

// What one character adds to normalize_text_for_filter's text: the letters and numbers of
// its compatibility decomposition lowered (dotless i read as i) in UTF-8, FOLD_GAP for each
// other part; combining marks add nothing.
void fold_char(char32_t cp, std::string& folded) {
    auto take = [&](char32_t part) {
        if (utf8proc_get_property(static_cast<utf8proc_int32_t>(part))->combining_class != 0) return;
        part = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(part)));
        if (part == 0x0131) part = U'i';  // dotless i
        if (is_letter_or_number(part)) {
            utf8_append(folded, part);
        } else {
            folded.push_back(FOLD_GAP);
        }
    };
    constexpr auto OPTIONS = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);
    utf8proc_int32_t parts[32];
    int boundclass = UTF8PROC_BOUNDCLASS_START;
    const auto count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), parts,
                                               static_cast<utf8proc_ssize_t>(std::size(parts)), OPTIONS, &boundclass);
    if (count <= 0 || count > static_cast<utf8proc_ssize_t>(std::size(parts))) {
        take(cp);
        return;
    }
    for (utf8proc_ssize_t k = 0; k < count; ++k) take(static_cast<char32_t>(parts[k]));
}

// fold_char of every two-byte character (U+0080 to U+07FF: accented Latin, Greek, Cyrillic,
// Hebrew, Arabic), worked out once: nearly every Turkish comment has some.
class TwoByteFolds {
public:
    TwoByteFolds() {
        for (char32_t cp = FIRST; cp < END; ++cp) {
            _starts[cp - FIRST] = static_cast<std::uint32_t>(_folded.size());
            fold_char(cp, _folded);
        }
        _starts[END - FIRST] = static_cast<std::uint32_t>(_folded.size());
    }
    std::string_view of(char32_t cp) const {
        const std::uint32_t start = _starts[cp - FIRST];
        return std::string_view(_folded).substr(start, _starts[cp - FIRST + 1] - start);
    }

private:
    static constexpr char32_t FIRST = 0x80;
    static constexpr char32_t END = 0x800;
    std::string _folded;
    std::array<std::uint32_t, END - FIRST + 1> _starts{};
};

const TwoByteFolds& two_byte_folds() {
    static const TwoByteFolds FOLDS;
    return FOLDS;
}

// Which symbols of the blocks chat is full of (punctuation, arrows, dingbats such as hearts and
// stars; emoji) fold to nothing but a gap, worked out once by fold_char: the rest of those
// blocks, such as enclosed or squared letters and numbers, still go through fold_char.
class GapSymbols {
public:
    GapSymbols() {
        for (const Range& r : RANGES) {
            for (char32_t cp = r.first; cp < r.end; ++cp) {
                std::string folded;
                fold_char(cp, folded);
                if (folded.size() == 1 && folded[0] == FOLD_GAP) _bits[r.offset + (cp - r.first)] = true;
            }
        }
    }
    bool folds_to_gap(char32_t cp) const {
        for (const Range& r : RANGES) {
            if (cp >= r.first && cp < r.end) return _bits[r.offset + (cp - r.first)];
        }
        return false;
    }

private:
    struct Range {
        char32_t first;
        char32_t end;
        std::size_t offset;  // of the range's first bit
    };
    static constexpr Range RANGES[] = {{0x2000, 0x2C00, 0}, {0x1F000, 0x1FB00, 0xC00}};
    static constexpr std::size_t BITS = 0xC00 + 0xB00;

    std::bitset<BITS> _bits;
};

const GapSymbols& gap_symbols() {
    static const GapSymbols SYMBOLS;
    return SYMBOLS;
}

}  // namespace

std::vector<char32_t> utf8_decode(std::string_view text) {
    std::vector<char32_t> cps;
    cps.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // An ASCII byte is its own code point; the library is for the rest.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            cps.push_back(static_cast<char32_t>(text[i]));
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                  static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (n <= 0) {
            cps.push_back(0xFFFD);
            ++i;
        } else {
            cps.push_back(static_cast<char32_t>(cp));
            i += static_cast<std::size_t>(n);
        }
    }
    return cps;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));  // ASCII is its own UTF-8
        return;
    }
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    if (n <= 0) n = utf8proc_encode_char(0xFFFD, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string utf8_encode(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) utf8_append(out, cp);
    return out;
}

std::size_t utf8_length(std::string_view text) {
    return utf8_decode(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t max_chars) {
    auto cps = utf8_decode(text);
    if (cps.size() <= max_chars) return std::string(text);
    cps.resize(max_chars);
    return utf8_encode(cps);
}

bool is_unicode_space(char32_t cp) {
    if (cp == 0x1C || cp == 0x1D || cp == 0x1E || cp == 0x1F || cp == 0x85) return true;
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp < 0x80) return cp == U' ';  // the only ASCII space separator
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool is_letter_or_number(char32_t cp) {
    if (cp < 0x80) return (cp >= U'0' && cp <= U'9') || ((cp | 0x20) >= U'a' && (cp | 0x20) <= U'z');
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

std::string trim(std::string_view text) {
    // Most texts start and end with a visible ASCII character: nothing to decode then.
    auto plain_edge = [](char c) { return c > 0x20 && c < 0x7F; };
    if (text.empty() || (plain_edge(text.front()) && plain_edge(text.back()))) return std::string(text);
    auto cps = utf8_decode(text);
    std::size_t b = 0, e = cps.size();
    while (b < e && is_unicode_space(cps[b])) ++b;
    while (e > b && is_unicode_space(cps[e - 1])) --e;
    if (b == 0 && e == cps.size()) return std::string(text);
    return utf8_encode(std::vector<char32_t>(cps.begin() + static_cast<long>(b), cps.begin() + static_cast<long>(e)));
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string casefold(std::string_view text) {
    // Plain ASCII folds to itself with A-Z lowered, without decoding and a library call (a
    // badge label is folded on every live event that carries one).
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return map_with(text, UTF8PROC_STABLE | UTF8PROC_CASEFOLD);
}

std::string normalize_text_for_filter(std::string_view text) {
    std::string out;
    append_normalized_for_filter(out, text);
    return out;
}

void append_normalized_for_filter(std::string& out, std::string_view text) {
    // Character by character, as a compatibility decomposition of the whole text would give:
    // each character decomposes on its own, and the only reordering it makes is among
    // combining marks, which are all dropped. ASCII is its own decomposition.
    const std::size_t start = out.size();
    out.reserve(start + text.size());
    bool pending_space = false;
    auto put = [&](char c) {
        if (c == FOLD_GAP) {
            pending_space = true;
            return;
        }
        if (pending_space && out.size() > start) out.push_back(' ');
        pending_space = false;
        out.push_back(c);
    };
    const TwoByteFolds& two_byte = two_byte_folds();
    const GapSymbols& gaps = gap_symbols();
    std::string folded;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            const bool alnum = (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
            put(!alnum ? FOLD_GAP : static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte));
            continue;
        }
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte >= 0xC2 && byte <= 0xDF && (next & 0xC0) == 0x80) {
            const auto cp = static_cast<char32_t>(((byte & 0x1F) << 6) | (next & 0x3F));
            i += 2;
            for (char c : two_byte.of(cp)) put(c);
            continue;
        }
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (n <= 0) {
            cp = 0xFFFD;  // a byte that is not UTF-8
            ++i;
        } else {
            i += static_cast<std::size_t>(n);
        }
        if (gaps.folds_to_gap(static_cast<char32_t>(cp))) {
            put(FOLD_GAP);
            continue;
        }
        folded.clear();
        fold_char(static_cast<char32_t>(cp), folded);
        for (char c : folded) put(c);
    }
}

}  // namespace krv
