/*
 * Builds the relay's server messages as JSON text; the "type" field tells connect, end, error and
 * event frames apart, and an event frame also nests the event record unchanged beside its kind's
 * name.
 */
#include "messages.h"

#include "live/relay_client.h"

namespace krv::livesim {

using live::WireJson;

std::string connect_message() {
    return WireJson{{"type", "connect"}}.dump();
}

std::string end_message() {
    return WireJson{{"type", "end"}}.dump();
}

std::string error_message(std::string_view code, std::string_view message) {
    WireJson j;
    j["type"] = "error";
    j["error"] = code;
    j["message"] = message;
    return j.dump();
}

std::string event_message(live::EventKind kind, const WireJson& event) {
    WireJson j;
    j["type"] = "event";
    j["kind"] = live::event_kind_name(kind);
    j["event"] = event;
    return j.dump();
}

}  // namespace krv::livesim
