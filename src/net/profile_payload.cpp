// Building an export's payload and checking a received one.
#include "net/profile_payload.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "core/text_fold.h"
#include "net/profile_values.h"
#include "state/record_types.h"
#include "state/setting_keys.h"

namespace krv::net {

namespace fs = std::filesystem;

namespace {

constexpr auto member = member_of;

// An action's sound as it travels: a bare name, or "Ses Yok".
std::string travelling_sound_name(const Action& action) {
    // The folder part goes first, so the length limit applies to the bare name:
    // "C:\sounds\horn.wav" travels as "horn.wav".
    std::string name = utf8_prefix(last_path_component(action.sound), PROFILE_SOUND_NAME_MAX);
    return name.empty() ? std::string(NO_SOUND) : name;
}

// The payload's form of an action, whose id and name the caller has already read.
Json travelling_action(const Action& action, const std::string& id, const std::string& name) {
    // Export and import both build their actions here, so the same limits hold in either
    // direction.
    return make_action_record(id, name, action.enabled, utf8_prefix(action.keys, PROFILE_KEYS_MAX),
                              travelling_sound_name(action), read_action_volume(&action.sound_volume));
}

// Trimming comes before cutting, so blanks at the start don't use up the allowed length.
std::string clean_text(const std::string& text, std::size_t max_chars) {
    return utf8_prefix(trim(text), max_chars);
}

// Mappings are normalized first and then kept only if their action survived, so the result holds
// no mapping to an action the caller dropped. The limit counts kept mappings, not the ones passed
// over.
Json mappings_of(const Json& mappings, const std::set<std::string>& action_ids, const Clock& clock, std::size_t limit) {
    Json out = Json::array();
    for (auto& m : normalize_mappings(mappings, clock)) {
        if (out.size() >= limit) break;
        if (action_ids.count(m[mapping_field::ACTION_ID].get<std::string>())) out.push_back(std::move(m));
    }
    return out;
}

// Compares whole path components after resolving links and "..", so "/a/sounds2/x.wav" doesn't
// count as inside "/a/sounds". When either path can't be resolved the answer is false.
bool lies_inside(const fs::path& file, const fs::path& dir) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path d = fs::weakly_canonical(dir, ec);
    if (ec || d.empty()) return false;
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty() && std::next(di) == d.end()) break;  // a trailing separator
        if (fi == f.end() || *fi != *di) return false;
    }
    // The folder itself isn't inside itself: at least one component must be left over.
    return fi != f.end();
}

// The file's bytes when it is an own sound that may travel; nothing when it must be omitted.
enum class SoundChoice { embed, omit, shipped };

// Decides the fate of one sound. `embedded` and `total` are the file count and raw byte count
// taken so far, and `bytes` is meaningful only when the result is embed.
SoundChoice choose_sound(const std::string& name, const ProfileSoundSource& source, std::size_t embedded,
                         std::size_t total, std::string& bytes) {
    const auto path = source.resolve ? source.resolve(name) : std::nullopt;
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return SoundChoice::omit;
    // Checked ahead of the size limits, so a large shipped sound is not reported as omitted.
    for (const auto& dir : source.shipped_dirs) {
        if (lies_inside(*path, dir)) return SoundChoice::shipped;
    }
    const auto size = fs::file_size(*path, ec);
    if (ec || embedded >= PROFILE_MAX_SOUND_FILES || size == 0 || size > PROFILE_MAX_SOUND_BYTES ||
        total + size > PROFILE_MAX_TOTAL_SOUND_BYTES) {
        return SoundChoice::omit;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) return SoundChoice::omit;
    // The buffer has room for one byte more than the limit. A file that grew or shrank after its
    // size was taken then gives a different count, and the last line omits it instead of embedding
    // a partial copy.
    bytes.assign(PROFILE_MAX_SOUND_BYTES + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes.size() == size ? SoundChoice::embed : SoundChoice::omit;
}

}  // namespace

// Both separators count on every system, because a profile may come from another one. A name that
// ends in a separator gives an empty string.
std::string last_path_component(std::string_view name) {
    const auto cut = name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

std::string profile_sound_extension(std::string_view name) {
    // As a path library splits it: leading dots belong to the stem.
    const auto first = name.find_first_not_of('.');
    if (first == std::string_view::npos) return {};
    // For "a.b.WAV" the last dot is at 3 and the result is ".wav". For ".wav" the only dot is at
    // 0, before the first other character at 1, so there is no extension.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < first) return {};
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

bool is_safe_sound_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    // Windows drops trailing dots and blanks, so such a name would end up as a different file.
    if (name.back() == '.' || name.back() == ' ') return false;
    // Windows opens a device for these stems, whatever the extension.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // Upper-cased so the device check ignores case: "con.wav" has the stem "con", becomes "CON"
    // and is refused.
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    static const std::set<std::string> DEVICES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (DEVICES.count(stem)) return false;
    // Covers COM0 to COM9 and LPT0 to LPT9. "COM10.wav" has a stem of five characters and passes.
    if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' &&
        stem[3] <= '9') {
        return false;
    }
    return true;
}

std::string base64_encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // The length from libsodium includes a terminating NUL: 3 bytes need 4 characters plus 1, and
    // the resize below brings the 5 back to 4.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> base64_decode_strict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // An upper bound, since four characters carry at most three bytes. Padding makes the real
    // length smaller, and `len` trims the string to it.
    std::string out(text.size() / 4 * 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports where it stopped instead of failing on leftover
    // text, so the comparison with the end of the input is what refuses trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

// Works in dependent steps: the accepted actions supply the ids that let mappings through and the
// names of the sounds to collect. Bad records are skipped, so an export always yields a payload
// unless something throws.
BuiltPayload build_profile_payload(const ProfileSnapshot& snapshot, const ProfileSoundSource& sounds,
                                   const Clock& clock, std::string_view app_version) {
    BuiltPayload built;
    Json actions = Json::array();
    std::set<std::string> ids;
    if (snapshot.actions.is_array()) {
        std::size_t considered = 0;
        for (const auto& a : snapshot.actions) {
            // Counts the records looked at, including skipped ones, so nothing after the first 500
            // entries is read.
            if (considered++ >= PROFILE_MAX_ACTIONS) break;
            if (!a.is_object()) continue;
            const Action action = Action::from_json(a);
            const std::string id = clean_text(action.id, PROFILE_ID_MAX);
            const std::string name = clean_text(action.name, PROFILE_NAME_MAX);
            if (id.empty() || name.empty()) continue;
            // The id is stored in its trimmed and shortened form, which is what mappings_of
            // compares against.
            ids.insert(id);
            actions.push_back(travelling_action(action, id, name));
        }
    }
    Json settings = Json::object();
    for (const char* key : PROFILE_SETTINGS_KEYS) {
        if (const Json* v = snapshot.settings.is_object() ? member(snapshot.settings, key) : nullptr)
            settings[key] = *v;
    }
    // Overrides whatever the snapshot held, so a profile never leaves with this switched on.
    settings[setting_key::TTS_ENABLED] = false;

    // A set, so a sound shared by several actions is embedded once. Its order also decides which
    // sounds get the space when the limits are reached.
    std::set<std::string> names;  // byte order of UTF-8 is code-point order
    for (const auto& a : actions) {
        const std::string s = a[action_field::SOUND].get<std::string>();
        if (!s.empty() && s != NO_SOUND) names.insert(s);
    }
    Json sound_files = Json::object();
    Json omitted = Json::array();
    std::size_t total = 0;
    for (const auto& name : names) {
        std::string bytes;
        SoundChoice choice = SoundChoice::omit;
        // The lookup and the path calls can throw. `choice` then stays omit, and one unreadable
        // sound doesn't end the export.
        try {
            choice = choose_sound(name, sounds, sound_files.size(), total, bytes);
        } catch (...) {
        }
        // A shipped sound is neither embedded nor listed as omitted, so it doesn't raise the count
        // in the status line.
        if (choice == SoundChoice::shipped) continue;
        if (choice == SoundChoice::omit) {
            omitted.push_back(name);
            continue;
        }
        total += bytes.size();
        sound_files[name] = base64_encode(bytes);
    }

    // Taken before the array is moved into the payload below.
    built.omitted_count = omitted.size();
    Json mappings = mappings_of(snapshot.mappings, ids, clock, PROFILE_MAX_MAPPINGS);
    Json& p = built.payload;
    p = Json::object();
    p["schema_version"] = PROFILE_SCHEMA_VERSION;
    p["app_version"] = std::string(app_version);
    p["actions"] = std::move(actions);
    p["mappings"] = std::move(mappings);
    p["settings"] = std::move(settings);
    p["sound_files"] = std::move(sound_files);
    p["omitted_sounds"] = std::move(omitted);
    return built;
}

namespace {

// Checks the content against the extension, so renaming some other file to ".wav" isn't enough.
bool has_sound_signature(const std::string& ext, const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // "RIFF" sits at offset 0 and "WAVE" at offset 8, hence the minimum of 12 bytes.
    if (ext == ".wav")
        return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
    if (ext == ".mp3") {
        // Without an ID3 tag the data must open with a frame sync, eleven set bits: FF FB passes
        // because FB & E0 is E0.
        return bytes.compare(0, 3, "ID3") == 0 || (bytes.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0);
    }
    return ext == ".mpeg";
}

// Keeps the files that pass every check and drops the others without refusing the profile. Names
// are reduced to their last component, so a received path can't choose a folder.
std::vector<std::pair<std::string, std::string>> clean_sound_files(const Json& files) {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> taken;
    std::size_t total = 0;
    for (const auto& [key, value] : files.items()) {
        const std::string name = utf8_prefix(last_path_component(key), PROFILE_SOUND_NAME_MAX);
        const std::string ext = profile_sound_extension(name);
        if ((ext != ".wav" && ext != ".mp3" && ext != ".mpeg") || !value.is_string()) continue;
        // Different keys can shrink to one name, as "a/x.wav" and "b/x.wav" do. The first that
        // passes all checks keeps it.
        if (!is_safe_sound_file_name(name) || taken.count(name)) continue;
        const std::string& text = value.get_ref<const std::string&>();
        // Tested before decoding to avoid a needless allocation. The limit works out at 699051 * 4
        // = 2796204 characters, which can still decode to 2097153 bytes, one too many, so the
        // decoded size is checked as well.
        if (text.size() > (PROFILE_MAX_SOUND_BYTES + 2) / 3 * 4) continue;  // decodes to more than the limit
        auto bytes = base64_decode_strict(text);
        if (!bytes || bytes->empty() || bytes->size() > PROFILE_MAX_SOUND_BYTES) continue;
        // Ends the loop rather than skipping, so a smaller file further on isn't tried.
        if (total + bytes->size() > PROFILE_MAX_TOTAL_SOUND_BYTES) break;
        if (!has_sound_signature(ext, *bytes)) continue;
        total += bytes->size();
        taken.insert(name);
        out.emplace_back(name, std::move(*bytes));
    }
    return out;
}

}  // namespace

// Two levels of strictness: a wrong version, a wrong container type or an oversized list refuses
// the whole profile, while a bad record inside a list is only dropped or corrected.
SanitizeResult sanitize_profile_payload(const Json& value, const Clock& clock) {
    SanitizeResult r;
    auto fail = [&r](const char* text) {
        r.error = text;
        return r;
    };
    const Json* schema = value.is_object() ? member(value, "schema_version") : nullptr;
    // A missing or unreadable version counts as 0, which never equals the schema version, so it is
    // refused.
    const auto version = schema ? read_profile_integer(*schema) : std::optional<long long>(0);
    if (!value.is_object() || version.value_or(0) != PROFILE_SCHEMA_VERSION) return fail(PROFILE_BAD_FORMAT);

    static const Json EMPTY_ARRAY = Json::array();
    static const Json EMPTY_OBJECT = Json::object();
    // An absent list counts as empty. The size limits apply to the received count, before any
    // record is dropped.
    const Json* actions = member(value, "actions");
    if (!actions) actions = &EMPTY_ARRAY;
    if (!actions->is_array() || actions->size() > PROFILE_MAX_ACTIONS) return fail(PROFILE_BAD_ACTIONS);
    const Json* mappings = member(value, "mappings");
    if (!mappings) mappings = &EMPTY_ARRAY;
    if (!mappings->is_array() || mappings->size() > PROFILE_MAX_MAPPINGS) return fail(PROFILE_BAD_MAPPINGS);
    const Json* settings = member(value, "settings");
    if (!settings) settings = &EMPTY_OBJECT;
    if (!settings->is_object()) return fail(PROFILE_BAD_SETTINGS);
    const Json* sounds = member(value, "sound_files");
    // Null and an empty array are also accepted as "no sounds" here, unlike for the lists above.
    if (!sounds || sounds->is_null() || (sounds->is_array() && sounds->empty())) sounds = &EMPTY_OBJECT;
    if (!sounds->is_object() || sounds->size() > PROFILE_MAX_SOUND_FILES) return fail(PROFILE_BAD_SOUNDS);

    CleanProfile clean;
    std::set<std::string> ids, folded_names;
    for (const auto& a : *actions) {
        if (!a.is_object()) continue;
        const Action action = Action::from_json(a);
        const std::string id = clean_text(action.id, PROFILE_ID_MAX);
        const std::string name = clean_text(action.name, PROFILE_NAME_MAX);
        if (id.empty() || name.empty() || ids.count(id)) continue;
        // Names must differ after case folding: with "Horn" and "HORN" the second action is
        // dropped. Its id is not recorded, so mappings that point only to it are dropped too.
        if (!folded_names.insert(casefold(name)).second) continue;
        ids.insert(id);
        clean.actions.push_back(travelling_action(action, id, name));
    }
    clean.mappings = mappings_of(*mappings, ids, clock, PROFILE_MAX_MAPPINGS);
    clean.settings = correct_profile_settings(*settings);
    clean.sound_files = clean_sound_files(*sounds);
    if (const Json* omitted = member(value, "omitted_sounds"); omitted && omitted->is_array()) {
        for (const auto& el : *omitted) {
            // Surplus entries are cut off instead of refusing the profile, unlike the surplus in
            // the lists above.
            if (clean.omitted_sounds.size() >= PROFILE_MAX_OMITTED_SOUNDS) break;
            clean.omitted_sounds.push_back(utf8_prefix(last_path_component(json_as_text(el)), PROFILE_SOUND_NAME_MAX));
        }
    }
    r.profile = std::move(clean);
    return r;
}

}  // namespace krv::net
