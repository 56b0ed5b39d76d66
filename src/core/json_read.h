#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace krv {

// Deeper input than this is refused: no file, frame or answer of ours nests beyond a handful
// of levels, and refusing early keeps every later recursive walk safe.
inline constexpr std::size_t JSON_MAX_DEPTH = 256;

// True when the arrays and objects of a JSON text nest deeper than max_depth. A flat scan
// (strings and escapes skipped) that never recurses, whatever the input.
bool json_nesting_exceeds(std::string_view text, std::size_t max_depth = JSON_MAX_DEPTH);

// Parses JSON that comes from outside (files, frames, service answers): nothing when the
// text is not JSON or nests deeper than max_depth. Never throws.
template <class J = nlohmann::json>
std::optional<J> parse_json_limited(std::string_view text, std::size_t max_depth = JSON_MAX_DEPTH) {
    if (json_nesting_exceeds(text, max_depth)) return std::nullopt;
    J doc = J::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

}  // namespace krv
