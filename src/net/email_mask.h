#pragma once
#include <string>
#include <string_view>

namespace krv::net {

// "abcde@x.com" -> "a***e@x.com"; "ab@x.com" -> "ab***@x.com"; without exactly one "@"
// the address is returned unchanged. Lengths count characters, not bytes.
std::string mask_email(std::string_view address);

// Trimmed and lower-cased, as the address is sent, remembered and shown.
std::string normalize_email(std::string_view address);

}  // namespace krv::net
