#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Read Aloud protocol's texts: the request token, time stamps, the two request frames and
// the parsing of the service's replies. Pure functions, no I/O.
namespace voxora {

inline constexpr double WINDOWS_EPOCH_OFFSET_S = 11644473600.0;
inline constexpr std::size_t MAX_ESCAPED_BYTES = 4096;

// Upper-case hex SHA-256 of the 5-minute tick count (100 ns units since 1601) and the token.
std::string sec_ms_gec(double unix_seconds, std::string_view token);

// "Wed Dec 16 2026 08:30:00 GMT+0000 (Coordinated Universal Time)"
std::string js_date(double unix_seconds);

// Seconds since the epoch of an HTTP date ("Wed, 16 Dec 2026 08:30:00 GMT"); empty when malformed.
std::optional<double> parse_http_date(std::string_view text);

// 32 lower-case hex digits from the system's random source.
std::string random_hex32();

// Control characters become spaces and malformed UTF-8 becomes U+FFFD, so the SSML stays well-formed.
std::string sanitize_text(std::string_view text);
std::string xml_escape(std::string_view text);

// Cuts an escaped text into pieces of at most `limit` bytes, at white space when there is some,
// never inside an escape or a UTF-8 sequence. Pieces are trimmed; empty pieces are dropped.
std::vector<std::string> split_escaped(std::string_view escaped, std::size_t limit = MAX_ESCAPED_BYTES);

// "tr-TR-EmelNeural" -> "Microsoft Server Speech Text to Speech Voice (tr-TR, EmelNeural)".
std::string voice_long_name(std::string_view voice);

std::string config_frame(const std::string& date);
std::string ssml_frame(const std::string& request_id, const std::string& date, const std::string& voice,
                       const std::string& rate, const std::string& pitch, const std::string& volume,
                       const std::string& escaped_text);

// The value of the "Path" header in a reply's header block (up to the first blank line).
std::string header_path(std::string_view header_block);

struct BinaryReply {
    std::string path;
    std::string_view body;
};
// Splits a binary reply (2-byte big-endian header length, headers, body); empty when malformed.
std::optional<BinaryReply> parse_binary_reply(std::string_view frame);

std::string user_agent(const std::string& chromium_version);

}  // namespace voxora
