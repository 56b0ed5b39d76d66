/*
 * Keeps one email and password pair in a small JSON file. Writing seals the password with the
 * given protector, encodes the result as Base64 and replaces the file in one step; reading goes
 * the opposite way and gives nothing as soon as one step fails. The Base64 helpers need libsodium
 * initialised and see to that themselves.
 */
#include "net/signin_file.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/json_read.h"

namespace krv::net {
namespace {

constexpr std::uintmax_t MAX_SIGNIN_FILE_BYTES = 64 * 1024;

// The size is checked before the content is loaded, so a file above 65536 bytes is not read at
// all. A missing file fails at the size query.
std::optional<std::string> read_small_file(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MAX_SIGNIN_FILE_BYTES) return std::nullopt;
    return read_file_bytes(file);
}

}  // namespace

std::string to_base64(std::string_view bytes) {
    // sodium_init may be called repeatedly: it returns 1 when already done, and only a negative
    // result is a failure.
    if (sodium_init() < 0) return {};
    // The length macro counts the terminating NUL: 3 bytes need 4 characters, so the buffer has 5
    // and is cut to 4 below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> from_base64(std::string_view text) {
    if (sodium_init() < 0) return std::nullopt;
    // An upper bound, cut to the real length afterwards: 8 characters hold at most 6 bytes and get
    // room for 9.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    // With no characters to ignore and no end pointer, a line break or trailing text makes the
    // decoding fail; this variant also requires the "=" padding.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

std::optional<StoredSignin> read_signin_file(const std::filesystem::path& file, platform::DataProtector* protector) {
    const auto text = read_small_file(file);
    if (!text) return std::nullopt;
    const auto parsed = parse_json_limited(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& doc = *parsed;
    const auto email = doc.find(SIGNIN_EMAIL_MEMBER);
    if (email == doc.end() || !email->is_string()) return std::nullopt;
    StoredSignin stored;
    stored.email = email->get<std::string>();
    // A clear password wins over a protected one and needs no protector, so protector may be null
    // for such a file.
    if (const auto clear = doc.find(SIGNIN_CLEAR_MEMBER); clear != doc.end() && clear->is_string()) {
        stored.password = clear->get<std::string>();
        stored.held_in_clear = true;
        return stored;
    }
    const auto sealed_b64 = doc.find(SIGNIN_PROTECTED_MEMBER);
    if (!protector || sealed_b64 == doc.end() || !sealed_b64->is_string()) return std::nullopt;
    const auto sealed = from_base64(sealed_b64->get<std::string>());
    if (!sealed) return std::nullopt;
    auto password = protector->unprotect(*sealed);
    if (!password) return std::nullopt;
    stored.password = std::move(*password);
    return stored;
}

bool write_signin_file(const std::filesystem::path& file, std::string_view email, std::string_view password,
                       platform::DataProtector& protector) {
    // Sealing comes first, so when it fails an existing file stays as it was.
    const auto sealed = protector.protect(password);
    if (!sealed) return false;
    nlohmann::ordered_json doc;
    doc[SIGNIN_EMAIL_MEMBER] = std::string(email);
    doc[SIGNIN_PROTECTED_MEMBER] = to_base64(*sealed);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return write_file_atomic(file, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace krv::net
