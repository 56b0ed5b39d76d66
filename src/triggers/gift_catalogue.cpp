/*
 * Lists gift images from several folders, reads name, coin and id out of each file name, and finds
 * gifts again by name or image file. Names are folded to bare letters and digits, with the same
 * folding for the index and for lookups, so variants in case, accents or punctuation meet. The
 * constructor lists and sorts first and builds its lookup tables from the sorted entries. Folder
 * order is a priority: the first folder with a file is credited with serving it, and
 * resolve_gift_image_path returns the first match.
 */
#include "triggers/gift_catalogue.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>

#include "core/ascii_text.h"
#include "core/text_fold.h"
#include "core/utf8_path.h"

namespace krv {

namespace fs = std::filesystem;

namespace {

bool is_combining(char32_t cp) {
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC || cat == UTF8PROC_CATEGORY_ME;
}

// utf8proc_tolower maps one code point to one, so the two code points needed for U+0130 are
// written by hand.
std::string lower_ordinary(std::string_view text) {
    std::string out;
    for (char32_t cp : utf8_decode(text)) {
        // Full mapping of the capital dotted I is "i" + combining dot above.
        if (cp == 0x130) {
            out += "i\xCC\x87";
            continue;
        }
        utf8_append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}

// Splits accented letters into base and mark and replaces compatibility forms, such as full-width
// letters, by plain ones. utf8proc allocates the result with malloc, hence the free; a negative
// length means an error, and the text comes back unchanged.
std::string nfkd(const std::string& text) {
    utf8proc_uint8_t* out = nullptr;
    auto n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
    if (n < 0) return text;
    std::string result(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return result;
}

std::string underscores_to_blanks(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

bool ends_with_png(const std::string& name) {
    return name.size() >= 4 && ascii_lower(std::string_view(name).substr(name.size() - 4)) == ".png";
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// An empty or non-numeric coin counts as 1000000000, which places it after ordinary prices.
std::uint64_t coin_sort_value(const std::string& coin) {
    constexpr std::uint64_t NO_PRICE = 1000000000;
    if (!all_digits(coin)) return NO_PRICE;
    std::uint64_t v = 0;
    for (char c : coin) {
        // Checked before the multiplication, so that v * 10 + 9 still fits in 64 bits.
        if (v > (UINT64_MAX - 9) / 10) return UINT64_MAX;  // absurdly long numbers sort last of all
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

std::string join(const std::vector<std::string>& parts, std::size_t count, char sep) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace

// "Rose_Gold 2!" gives "rosegold2" and "Café" gives "cafe". Text without a letter or digit gives
// "", which callers must handle as no usable name.
std::string normalize_gift_name(std::string_view text) {
    if (text.empty()) return {};
    // Plain ASCII keeps its letters and digits, lowered: what the steps below give it, without
    // decoding (a gift name is folded on every gift and every "x" in chat).
    if (is_ascii(text)) {
        std::string out;
        for (char c : text) {
            if (c >= 'A' && c <= 'Z') {
                // Setting bit 0x20 lowers an ASCII capital: 'A' is 0x41 and becomes 0x61, 'a'.
                out.push_back(static_cast<char>(c | 0x20));
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::string step = trim(underscores_to_blanks(std::string(text)));
    // Decomposition has to precede the loop below: only when "é" is already "e" plus a mark can
    // the mark be dropped and the letter kept.
    step = nfkd(lower_ordinary(step));
    std::string out;
    for (char32_t cp : utf8_decode(step)) {
        if (is_combining(cp) || !is_letter_or_number(cp)) continue;
        utf8_append(out, cp);
    }
    return out;
}

// Coin and id are taken from the end, so a name may itself contain hyphens: "Heart-Me-10-5655.png"
// gives name "Heart-Me", coin "10", id "5655". With two pieces, as in "Rose-1.png", the second is
// the coin and there is no id; a single piece is all name.
std::optional<GiftEntry> parse_gift_file_name(const std::string& file_name) {
    if (!ends_with_png(file_name)) return std::nullopt;
    std::string stem = file_name.substr(0, file_name.size() - 4);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        auto dash = stem.find('-', start);
        pieces.push_back(stem.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    GiftEntry e;
    std::string raw_name;
    if (pieces.size() >= 3) {
        e.coin = pieces[pieces.size() - 2];
        e.id = pieces.back();
        raw_name = join(pieces, pieces.size() - 2, '-');
    } else if (pieces.size() == 2) {
        e.coin = pieces[1];
        raw_name = pieces[0];
    } else {
        raw_name = stem;
    }
    e.name = trim(underscores_to_blanks(raw_name));
    e.norm_name = normalize_gift_name(e.name);
    e.norm_file = normalize_gift_name(raw_name);
    e.img = file_name;
    // The key includes the file name, so equally named gifts with different images stay distinct,
    // while the same file name in two folders yields equal keys.
    e.key = e.name + "|" + e.coin + "|" + e.id + "|" + e.img;
    e.display = e.coin.empty() ? e.name : e.name + " (" + e.coin + ")";
    return e;
}

std::vector<fs::path> get_gift_dirs(const AppPaths& paths) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    std::vector<fs::path> candidates = {paths.resource_dir / "gift_images", paths.program_dir / "gift_images"};
    if (!ec) candidates.push_back(cwd / "gift_images");
    candidates.push_back(paths.program_dir.parent_path() / "gift_images");
    std::vector<fs::path> dirs;
    std::vector<fs::path> seen;
    for (const auto& c : candidates) {
        // Candidates are compared in absolute, normalised form but returned as built. When the
        // working directory is the program folder, both lead to the same place and only the
        // earlier candidate stays.
        fs::path norm = fs::absolute(c, ec).lexically_normal();
        if (ec) norm = c.lexically_normal();
        if (std::find(seen.begin(), seen.end(), norm) != seen.end()) continue;
        seen.push_back(norm);
        dirs.push_back(c);
    }
    return dirs;
}

namespace {

struct GiftListing {
    std::vector<GiftEntry> entries;   // sorted as load_gift_entries promises
    std::vector<std::size_t> served;  // per folder, see GiftCatalogue::images_served_by_dir
};

GiftListing list_gift_folders(const std::vector<fs::path>& dirs) {
    GiftListing listing{{}, std::vector<std::size_t>(dirs.size(), 0)};
    std::vector<GiftEntry> entries;
    std::map<std::string, std::size_t> first_file_dir;  // image name -> first folder with a file of it
    // An exception from any folder discards the whole listing, not just that folder. The served
    // counts still get one zero per folder, so indexing by folder stays valid.
    try {
        for (std::size_t d = 0; d < dirs.size(); ++d) {
            if (!fs::is_directory(dirs[d])) continue;
            for (const auto& item : fs::directory_iterator(dirs[d])) {
                auto e = parse_gift_file_name(path_to_utf8(item.path().filename()));
                if (!e) continue;
                std::error_code ec;
                // emplace keeps an existing value, so the earliest folder with a regular file of
                // this name wins.
                if (item.is_regular_file(ec)) first_file_dir.emplace(e->img, d);
                entries.push_back(std::move(*e));
            }
        }
    } catch (...) {
        return {{}, std::vector<std::size_t>(dirs.size(), 0)};
    }
    for (const auto& e : entries) {
        // Counts entries, not distinct files: if folders 0 and 1 both hold "Rose-1.png", folder 0
        // gets 2 and folder 1 gets 0.
        if (auto it = first_file_dir.find(e.img); it != first_file_dir.end()) ++listing.served[it->second];
    }
    std::vector<std::pair<std::uint64_t, std::string>> keys;
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        order[i] = i;
        keys.emplace_back(coin_sort_value(entries[i].coin), lower_ordinary(entries[i].name));
    }
    // Sorting indices leaves keys aligned with the unsorted entries. Prices compare as numbers, so
    // 5 comes before 10, then lowered names decide; full ties keep their listing order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    listing.entries.reserve(entries.size());
    for (auto i : order) listing.entries.push_back(std::move(entries[i]));
    return listing;
}

}  // namespace

std::vector<GiftEntry> load_gift_entries(const std::vector<fs::path>& dirs) {
    return list_gift_folders(dirs).entries;
}

GiftNormIndex build_gift_norm_index(const std::vector<GiftEntry>& entries) {
    GiftNormIndex index;
    for (const auto& e : entries) {
        // Entries whose name folds to nothing are left out; otherwise all symbol-only names would
        // share one slot.
        if (!e.norm_name.empty()) index[e.norm_name].push_back(e);
    }
    return index;
}

GiftCatalogue::GiftCatalogue(std::vector<fs::path> dirs) : _dirs(std::move(dirs)) {
    auto listing = list_gift_folders(_dirs);
    _entries = std::move(listing.entries);
    _served = std::move(listing.served);
    _by_norm = build_gift_norm_index(_entries);
    // Entries with equal keys come from the same file name and so have equal fields; replacing one
    // loses nothing.
    for (const auto& e : _entries) _by_key.insert_or_assign(e.key, e);
}

// Returns a reference, so the empty result is a static that outlives the call; a found list lives
// as long as the index does.
const std::vector<GiftEntry>& GiftCatalogue::entries_for_name(std::string_view gift_name) const {
    static const std::vector<GiftEntry> NONE;
    auto it = _by_norm.find(normalize_gift_name(gift_name));
    return it == _by_norm.end() ? NONE : it->second;
}

std::optional<fs::path> GiftCatalogue::resolve_gift_image_path(const std::string& file_name) const {
    // Names come from mappings and shared profiles: only a bare file name may reach the folders.
    if (file_name.empty() || file_name == "." || file_name == ".." ||
        file_name.find_first_of("/\\") != std::string::npos || file_name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    for (const auto& dir : _dirs) {
        std::error_code ec;
        fs::path p = dir / path_from_utf8(file_name);
        // Asks the disk on each call, unlike the entries listed at construction. The error_code
        // form turns a failure into "not here", and the next folder is tried.
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

}  // namespace krv
