// The WAV chunk walk over any bytes: whatever it finds must lie inside the bytes it was given.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/wav_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto chunks = krv::find_wav_chunks(bytes);
    if (!chunks) return 0;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (!chunks->format.empty() &&
        (chunks->format.data() < begin || chunks->format.data() + chunks->format.size() > end))
        std::abort();
    if (chunks->data_offset > bytes.size()) std::abort();
    if (chunks->format.size() >= 16) {
        (void)krv::read_le16(chunks->format, 0);
        (void)krv::read_le32(chunks->format, 4);
    }
    return 0;
}
