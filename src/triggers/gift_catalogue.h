#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_paths.h"

namespace krv {

// One gift image file of the catalogue, parsed from its name "Name-Coins-Id.png".
struct GiftEntry {
    std::string key;        // "name|coin|id|file": stored in mappings, so its format is persistent
    std::string name;       // name part with "_" as blanks, trimmed
    std::string norm_name;  // normalize_gift_name(name)
    std::string norm_file;  // normalize_gift_name(raw name part); equals norm_name
    std::string coin;       // as written; may be empty or not a number
    std::string id;         // may be empty
    std::string img;        // file name with extension
    std::string display;    // "name (coin)", or name alone without a coin

    bool operator==(const GiftEntry&) const = default;
};

using GiftNormIndex = std::map<std::string, std::vector<GiftEntry>>;

// The matching form of a gift name: "_" as blanks, trimmed, full lower case, NFKD without
// combining marks, then only letters and numbers ("BLOW-A-KISS!" -> "blowakiss").
std::string normalize_gift_name(std::string_view text);

// Parses one file name (with ".png"); file names that are not PNGs give nothing.
std::optional<GiftEntry> parse_gift_file_name(const std::string& file_name);

// resource/gift_images, program/gift_images, cwd/gift_images, program's parent/gift_images;
// a folder equal to an earlier one is dropped.
std::vector<std::filesystem::path> get_gift_dirs(const AppPaths& paths);

// Every PNG of the existing folders, sorted by numeric coin (no number: last), then by the
// lower-cased name, keeping discovery order among equals. Any listing failure: empty.
std::vector<GiftEntry> load_gift_entries(const std::vector<std::filesystem::path>& dirs);

// Normalised name -> entries with that name, in catalogue order; empty names not indexed.
GiftNormIndex build_gift_norm_index(const std::vector<GiftEntry>& entries);

// The catalogue state: built once at start-up, immutable afterwards, so any thread may read it.
class GiftCatalogue {
public:
    GiftCatalogue() = default;
    explicit GiftCatalogue(std::vector<std::filesystem::path> dirs);

    const std::vector<GiftEntry>& gift_entries() const { return _entries; }
    const std::map<std::string, GiftEntry>& gift_entries_by_key() const { return _by_key; }
    const GiftNormIndex& gift_entries_by_norm() const { return _by_norm; }
    const std::vector<std::filesystem::path>& gift_dirs() const { return _dirs; }
    // Beside gift_dirs(): how many entries each folder serves, an image being read from the
    // first folder that holds a file of its name (counted once at load, for the start-up report).
    const std::vector<std::size_t>& images_served_by_dir() const { return _served; }

    // Entries listed under the normalised form of a live gift name (empty when none).
    const std::vector<GiftEntry>& entries_for_name(std::string_view gift_name) const;
    // Full path of the first gift folder that holds a regular file of that bare name.
    std::optional<std::filesystem::path> resolve_gift_image_path(const std::string& file_name) const;

private:
    std::vector<std::filesystem::path> _dirs;
    std::vector<GiftEntry> _entries;
    std::vector<std::size_t> _served;
    std::map<std::string, GiftEntry> _by_key;
    GiftNormIndex _by_norm;
};

}  // namespace krv
