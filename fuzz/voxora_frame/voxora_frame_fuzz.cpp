// What the voice service sends back: a binary reply (header length, headers, audio), a text
// reply's header block, and the date of a refusal. The first input byte picks the reader.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view frame(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            if (const auto reply = voxora::parse_binary_reply(frame)) {
                if (reply->body.data() < frame.data() ||
                    reply->body.data() + reply->body.size() > frame.data() + frame.size())
                    std::abort();
            }
            break;
        case 1:
            (void)voxora::header_path(frame);
            break;
        default:
            (void)voxora::parse_http_date(frame);
            (void)voxora::split_escaped(voxora::xml_escape(voxora::sanitize_text(frame)), 64);
            break;
    }
    return 0;
}
