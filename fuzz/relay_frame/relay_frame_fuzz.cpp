// A relay frame as a room sends it: decoded, and its event read the way the handlers read it.
#include <cstdint>
#include <string>
#include <string_view>

#include "live/event_identity.h"
#include "live/relay_client.h"
#include "live/value_json.h"
#include "live/viewer_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const auto message = krv::live::parse_relay_message(frame, reason);
    if (!message || message->type != krv::live::RelayMessage::Type::event) return 0;
    const krv::live::Value& event = message->event;
    (void)krv::live::get_event_message_id(event);
    (void)krv::live::get_stable_user_key(event);
    const auto viewer = krv::live::safe_user_info(event);
    (void)viewer;
    (void)event.to_text();
    // The encoding back to JSON is what the simulator sends: it must take any decoded value.
    (void)krv::live::value_to_json(event).dump();
    return 0;
}
