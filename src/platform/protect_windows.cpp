/*
 * Seals and opens strings with the Windows Data Protection API, without ever showing a prompt.
 * Both directions of the protector go through one static helper, which turns a failed call into an
 * empty optional.
 */
#include "platform/protect.h"

#ifdef _WIN32
#include <windows.h>
// dpapi.h needs the types windows.h declares.
#include <dpapi.h>

namespace krv::platform {
namespace {

// The Data Protection API bound to the current user.
class DpapiProtector final : public DataProtector {
public:
    std::optional<std::string> protect(std::string_view clear) override { return run(clear, /*seal=*/true); }
    std::optional<std::string> unprotect(std::string_view sealed) override { return run(sealed, false); }
    std::string description() const override { return "Windows Data Protection API (current user)"; }

private:
    // The const_cast is only there because DATA_BLOB has no const form; the input is read, not
    // written.
    static std::optional<std::string> run(std::string_view in, bool seal) {
        DATA_BLOB input{static_cast<DWORD>(in.size()), reinterpret_cast<BYTE*>(const_cast<char*>(in.data()))};
        DATA_BLOB output{};
        const BOOL ok =
            seal
                ? CryptProtectData(&input, L"KRV VANTRO", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)
                : CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output);
        if (!ok) return std::nullopt;
        // The API allocates the output buffer, so it is copied out, wiped because it may hold
        // clear text, and given back with LocalFree.
        std::string out(reinterpret_cast<char*>(output.pbData), output.cbData);
        SecureZeroMemory(output.pbData, output.cbData);
        LocalFree(output.pbData);
        return out;
    }
};

}  // namespace

std::unique_ptr<DataProtector> make_dpapi_protector() {
    return std::make_unique<DpapiProtector>();
}

}  // namespace krv::platform
#endif
