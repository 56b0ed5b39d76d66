#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Folds a text for comparisons that ignore case, accents and punctuation:
// NFKD, combining marks dropped, ordinary lower case with dotless i read as i, every
// character that is not a letter or number made a space, white space collapsed.
std::string normalize_text_for_filter(std::string_view text);
// The same fold appended to `out` (a key built around it needs no second string).
void append_normalized_for_filter(std::string& out, std::string_view text);

// Unicode full case folding (for reading flags such as "HAYIR").
std::string casefold(std::string_view text);

// Trims Unicode white space at both ends.
std::string trim(std::string_view text);
// Every byte below 0x80: the text folds, trims and decodes as itself byte by byte.
bool is_ascii(std::string_view text);

// UTF-8 helpers. Invalid bytes decode as U+FFFD.
std::vector<char32_t> utf8_decode(std::string_view text);
std::string utf8_encode(const std::vector<char32_t>& cps);
void utf8_append(std::string& out, char32_t cp);
std::size_t utf8_length(std::string_view text);
// The first max_chars characters (code points) of text.
std::string utf8_prefix(std::string_view text, std::size_t max_chars);

bool is_unicode_space(char32_t cp);
bool is_letter_or_number(char32_t cp);

}  // namespace krv
