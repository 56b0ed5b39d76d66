#pragma once
#include <string>
#include <string_view>

namespace krv::service {

// "KRV-XXXX-XXXX-XXXX" over A-H, J-N, P-Z and 2-9, drawn from the CSPRNG.
std::string make_transfer_code();
bool is_transfer_code(std::string_view text);

// 256 random bits as 64 lower-case hex digits.
std::string make_session_token();
// SHA-256 of a token as hex; only this digest is ever stored.
std::string token_digest(std::string_view token);

}  // namespace krv::service
