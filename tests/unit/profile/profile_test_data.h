/*
 * Builds the sound bytes, action records and payloads for the profile tests, with defaults that
 * are accepted, so a test changes only the part it is about.
 */
#pragma once
// Small builders for profile payloads and sound bytes shared by the profile tests.
#include <string>

#include "net/profile_payload.h"

namespace krv::testing {

// Bytes that pass the received-file checks for the extension.
inline std::string wav_bytes(std::size_t size, char fill = 'w') {
    // The RIFF and WAVE tags need 12 bytes, so smaller sizes are raised: wav_bytes(1) and
    // wav_bytes(2) both return 12 bytes.
    std::string b(std::max<std::size_t>(size, 12), fill);
    b.replace(0, 4, "RIFF");
    b.replace(8, 4, "WAVE");
    b.resize(size < 12 ? 12 : size);
    return b;
}
inline std::string mp3_bytes(std::size_t size, char fill = 'm') {
    // At least three bytes, because replacing the first three with the tag needs them to be there.
    std::string b(std::max<std::size_t>(size, 3), fill);
    b.replace(0, 3, "ID3");
    return b;
}

inline Json action(const std::string& id, const std::string& name, const std::string& sound = "Ses Yok") {
    Json a = Json::object();
    a["id"] = id;
    a["name"] = name;
    a["enabled"] = true;
    a["keys"] = "ctrl+1";
    a["sound"] = sound;
    a["sound_volume"] = 70;
    return a;
}

inline Json payload(Json actions = Json::array(), Json mappings = Json::array(), Json settings = Json::object(),
                    Json sound_files = Json::object()) {
    Json p = Json::object();
    p["schema_version"] = 1;
    p["actions"] = std::move(actions);
    p["mappings"] = std::move(mappings);
    p["settings"] = std::move(settings);
    p["sound_files"] = std::move(sound_files);
    return p;
}

}  // namespace krv::testing
