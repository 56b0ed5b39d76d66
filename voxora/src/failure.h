#pragma once
#include <stdexcept>
#include <string>

namespace voxora {

// A failure of one synthesis: the kind name and the message handed across the C interface.
// The speech engine classifies failures by the words these texts contain, so each kind names
// its condition plainly (status numbers, "timed out", "connection refused", "EOF", ...).
class Failure : public std::runtime_error {
public:
    Failure(std::string kind, const std::string& message) : std::runtime_error(message), _kind(std::move(kind)) {}
    const std::string& kind() const { return _kind; }

private:
    std::string _kind;
};

inline constexpr const char* KIND_HANDSHAKE = "WSServerHandshakeError";
inline constexpr const char* KIND_CONNECT = "ClientConnectorError";
inline constexpr const char* KIND_TIMEOUT = "TimeoutError";
inline constexpr const char* KIND_DISCONNECTED = "ServerDisconnectedError";
inline constexpr const char* KIND_NO_AUDIO = "NoAudioReceived";
inline constexpr const char* KIND_SKEW = "SkewAdjustmentError";
inline constexpr const char* KIND_UNEXPECTED = "UnexpectedResponse";
inline constexpr const char* KIND_UNKNOWN = "UnknownResponse";
inline constexpr const char* KIND_GENERAL = "VoxoraException";
// Final failures: retrying the same call cannot help.
inline constexpr const char* KIND_VALUE = "ValueError";
inline constexpr const char* KIND_FILE = "FileError";
inline constexpr const char* KIND_CANCELLED = "Cancelled";
// The service sent more audio than one text can need: asking again would only repeat it.
inline constexpr const char* KIND_AUDIO_LIMIT = "AudioLimitExceeded";

}  // namespace voxora
