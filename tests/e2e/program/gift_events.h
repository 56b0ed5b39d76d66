#pragma once
// Relay frames of ordinary gifts, for rooms that test how the program counts.
#include <string>

#include "live/value_json.h"
#include "messages.h"

namespace {

// One Rose, sent once (no combo): it counts as exactly one gift.
inline std::string single_rose(long long msg_id, const std::string& viewer) {
    using krv::live::WireJson;
    WireJson user{{"user_id", "8" + viewer}, {"unique_id", viewer}, {"nickname", viewer}};
    WireJson gift{{"id", "eba3a9bb"}, {"name", "Rose"}, {"type", 1}, {"diamond_count", 1}, {"repeat_count", 1}};
    return krv::livesim::event_message(krv::live::EventKind::gift, WireJson{{"id", msg_id},
                                                                            {"user", user},
                                                                            {"gift", gift},
                                                                            {"repeat_count", 1},
                                                                            {"streaking", false},
                                                                            {"repeat_end", 1}});
}

}  // namespace
