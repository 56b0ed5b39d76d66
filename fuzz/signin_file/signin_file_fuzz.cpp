// The remembered sign-in file: read under a fixed key, whatever its bytes.
#include <cstdint>

#include "net/signin_file.h"
#include "platform/protect.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed key, so that a sealed password in the corpus opens and the path past it is reached.
    static krv::platform::SecretboxProtector protector(krv::platform::KEY_SOURCE_FILE, krv::platform::SecretKey{},
                                                       "fuzz key");
    const auto file = krv::fuzzing::write_scratch("config.json", data, size);
    (void)krv::net::read_signin_file(file, &protector);
    (void)krv::net::from_base64(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
