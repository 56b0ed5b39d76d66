/*
 * Speaks one text with an online voice: the text is prepared, synthesized into a temporary MP3 and
 * played on the mixer, and the file is deleted when the call ends. speak_edge_blocking drives that
 * path and sorts failures into temporary ones, which set a back-off and return retry_later, and
 * final ones, which are recorded and logged. _mutex guards the back-off and version fields,
 * _channel_mutex the playing channel, and no function holds both. A stop has to raise the shared
 * generation before it cancels or halts, because the steps here tell a stop from a failure by
 * comparing generations.
 */
#include "speech/edge_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string_view>

#include "core/ascii_text.h"
#include "core/text_fold.h"
#include "core/utf8_path.h"
#include "speech/speech_settings.h"
#include "speech/tts_text.h"
#include "state/setting_keys.h"

namespace krv::speech {

namespace {

// Entries must be lower case, since the searched text is lowered first and matched by substring.
// The count has to equal the number of words: a larger one would leave empty entries at the end,
// and an empty word is found in every text.
constexpr std::array<std::string_view, 34> TEMPORARY_ERROR_WORDS = {
    "403",
    "408",
    "425",
    "429",
    "500",
    "502",
    "503",
    "504",
    "forbidden",
    "timeout",
    "timed out",
    "temporarily unavailable",
    "wsserverhandshakeerror",
    "websocket",
    "invalid response status",
    "connection reset",
    "connection aborted",
    "connection closed",
    "connection refused",
    "cannot connect",
    "server disconnected",
    "network is unreachable",
    "name resolution",
    "dns",
    "eof",
    "clientconnectorerror",
    "clientoserror",
    "serverconnectionerror",
    "voxoraexception",
    "noaudioreceived",
    "no audio received",
    "skewadjustmenterror",
    "unexpectedresponse",
    "unknownresponse",
};

// The back-off waits by failure count: 1st 2 s, 2nd 4 s, 3rd 8 s, 4th 12 s, later 15 s.
constexpr std::array<int, 5> BACKOFF_WAITS_S = {2, 4, 8, 12, 15};

// Used for the wording of the error message; the comparison itself uses VOXORA_MIN_TUPLE, so a new
// minimum has to be entered here too.
constexpr std::string_view MIN_VERSION_TEXT = "7.2.8";

// Tidies a joined "kind: message" when one half is empty: "TimeoutError: " becomes "TimeoutError"
// and ": reset" becomes "reset". A text of nothing but colons and spaces gives an empty string.
std::string strip_colons_and_spaces(const std::string& text) {
    const auto first = text.find_first_not_of(": ");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(": ");
    return text.substr(first, last - first + 1);
}

// "+12%" / "-7Hz": a sign, digits, then the unit.
bool has_signed_form(const std::string& text, std::string_view unit) {
    // This length test is what demands a digit, because all_of is true for an empty range: "+%"
    // has 2 characters where at least 3 are needed.
    if (text.size() < 2 + unit.size()) return false;
    if (text[0] != '+' && text[0] != '-') return false;
    if (text.compare(text.size() - unit.size(), unit.size(), unit) != 0) return false;
    const auto digits = std::string_view(text).substr(1, text.size() - 1 - unit.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// to_string writes the minus itself, so only zero and positive values get a sign added: 0 gives
// "+0Hz", -7 gives "-7Hz".
std::string with_sign(int value, std::string_view unit) {
    return (value >= 0 ? "+" : "") + std::to_string(value) + std::string(unit);
}

// Deletes the temporary file when the synthesis and playback are over, whatever happened.
struct TempFileGuard {
    std::filesystem::path path;
    ~TempFileGuard() {
        // The error_code form reports a failed removal without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

long long round_half_even(double value) {
    // Limited first: converting a value beyond the integer's range is undefined.
    constexpr double LIMIT = 9.0e15;
    // clamp lets NaN through, so it has to be caught before the conversion.
    if (std::isnan(value)) return 0;
    return static_cast<long long>(std::nearbyint(std::clamp(value, -LIMIT, LIMIT)));
}

// Kind and message are searched as one text, so a bare kind such as "TimeoutError" with no message
// still counts as temporary.
bool is_temporary_tts_error(const std::string& kind, const std::string& message) {
    const std::string text = ascii_lower(kind + " " + message);
    return std::any_of(TEMPORARY_ERROR_WORDS.begin(), TEMPORARY_ERROR_WORDS.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// The context, synthesizer and mixer are held by reference and must outlive the engine.
EdgeSpeechEngine::EdgeSpeechEngine(SpeechContext& ctx, Synthesizer& synthesizer, SpeechMixer& mixer,
                                   std::filesystem::path temp_dir, EdgeTimeouts timeouts)
    : _ctx(ctx), _synthesizer(synthesizer), _mixer(mixer), _temp_dir(std::move(temp_dir)), _timeouts(timeouts) {}

void EdgeSpeechEngine::set_component_version(const std::string& version_text, bool version_ok) {
    std::lock_guard lock(_mutex);
    _edge_version_text = version_text;
    _edge_version_ok = version_ok;
}

std::string EdgeSpeechEngine::edge_version_text() const {
    std::lock_guard lock(_mutex);
    return _edge_version_text;
}

bool EdgeSpeechEngine::voxora_ready() const {
    bool ok = false;
    {
        std::lock_guard lock(_mutex);
        ok = _edge_version_ok;
    }
    // Asked after the lock is released, so a slow present() does not hold up the other users of
    // _mutex; an unsupported version is refused without asking.
    return ok && _synthesizer.present();
}

// The result is rounded, so it can be shorter than the real rest: 2.5 s left gives 2 and 0.4 s
// gives 0, while speak_edge_blocking still refuses until the exact time. Callers that wait on this
// number therefore need a margin. A back-off already over gives 0.
int EdgeSpeechEngine::edge_retry_wait_remaining() const {
    double until = edge_blocked_until();
    double left = until - _ctx.clock.now();
    if (!std::isfinite(left)) return 0;
    return static_cast<int>(std::max<long long>(0, round_half_even(left)));
}

void EdgeSpeechEngine::mark_edge_healthy() {
    {
        std::lock_guard lock(_mutex);
        _edge_blocked_until = 0.0;
        _edge_last_error.clear();
        // The next temporary failure starts again at the 2 s wait.
        _edge_failure_count = 0;
    }
    // Posted with _mutex free, because the status refresh may ask this engine for values that need
    // the same lock.
    _ctx.post_engine_status();
}

void EdgeSpeechEngine::mark_edge_temporary_error(const std::string& kind, const std::string& message) {
    const double now = _ctx.clock.now();
    bool print = false;
    int wait = 0;
    {
        std::lock_guard lock(_mutex);
        _edge_failure_count += 1;
        // The count picks the wait and stays at the last entry: failure 1 reads index 0 for 2 s,
        // failure 6 is limited to 5 and reads index 4 for 15 s.
        const auto index = std::min<std::size_t>(static_cast<std::size_t>(_edge_failure_count), BACKOFF_WAITS_S.size());
        wait = BACKOFF_WAITS_S[index - 1];
        _edge_blocked_until = now + wait;
        _edge_last_error = strip_colons_and_spaces(kind + ": " + message);
        // Limits the log to one line per current wait. Printed at 100 s, a failure at 103 s with a
        // 4 s wait stays silent, and one at 108 s with an 8 s wait is printed.
        if (now - _edge_last_error_printed_at >= wait) {
            _edge_last_error_printed_at = now;
            print = true;
        }
    }
    if (print) {
        _ctx.diagnostics.area("KRV TTS").line("Edge Türkçe ses geçici olarak erişilemiyor. " + std::to_string(wait) +
                                              " sn sonra aynı mesaj otomatik tekrar denenecek.");
    }
    _ctx.post_engine_status();
}

// Without reset_failures the count survives: after three failures the block is lifted at once, but
// the next failure still waits 12 s. Unlike mark_edge_healthy this posts no status refresh.
void EdgeSpeechEngine::clear_edge_backoff(bool reset_failures) {
    std::lock_guard lock(_mutex);
    _edge_blocked_until = 0.0;
    _edge_last_error.clear();
    if (reset_failures) _edge_failure_count = 0;
}

std::string EdgeSpeechEngine::edge_last_error() const {
    std::lock_guard lock(_mutex);
    return _edge_last_error;
}

int EdgeSpeechEngine::edge_failure_count() const {
    std::lock_guard lock(_mutex);
    return _edge_failure_count;
}

double EdgeSpeechEngine::edge_blocked_until() const {
    std::lock_guard lock(_mutex);
    return _edge_blocked_until;
}

// Accepts a number, a boolean or a numeric text and limits it to -50..50, so "80" gives 50 and
// "12.5" gives 12. A missing value or another type gives 0.
int EdgeSpeechEngine::_signed_setting(const char* key) const {
    const Json v = _ctx.store.setting(key);
    double value = 0.0;
    if (v.is_number()) {
        value = v.get<double>();
    } else if (v.is_boolean()) {
        value = v.get<bool>() ? 1.0 : 0.0;
    } else if (v.is_string()) {
        const std::string text = trim(v.get<std::string>());
        char* end = nullptr;
        value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
        // The whole text must be a number: strtod would read 12 from "12abc", but the leftover
        // letters turn it into 0.
        if (!text.empty() && (end == nullptr || *end != '\0')) value = 0.0;
    }
    return clamped_whole(value, -50, 50, 0);
}

std::string EdgeSpeechEngine::_edge_rate_string() const {
    return with_sign(_signed_setting(setting_key::TTS_RATE_PERCENT), "%");
}

std::string EdgeSpeechEngine::_edge_pitch_string() const {
    return with_sign(_signed_setting(setting_key::TTS_PITCH_HZ), "Hz");
}

SynthesisResult EdgeSpeechEngine::_voxora_to_file(const std::string& text, const std::filesystem::path& path) {
    // speak_edge_blocking has tested this already, but set_component_version may run on another
    // thread in between.
    if (!voxora_ready()) {
        std::string version = edge_version_text();
        if (version.empty()) version = "bilinmiyor";
        return {false, "RuntimeError",
                "voxora güncel değil (kurulu: " + version + "). Gerekli sürüm: " + std::string(MIN_VERSION_TEXT) +
                    " veya üzeri."};
    }
    std::string rate = _edge_rate_string();
    std::string pitch = _edge_pitch_string();
    // Keeps a malformed value from reaching the component; strings built by with_sign pass this
    // test, so the neutral value is just a fallback.
    if (!has_signed_form(rate, "%")) rate = "+0%";
    if (!has_signed_form(pitch, "Hz")) pitch = "+0Hz";
    return _synthesizer.synthesize(text, EDGE_VOICE, rate, pitch, EDGE_VOLUME, path, _timeouts.connect_s,
                                   _timeouts.receive_s);
}

// Has to agree with the names built by _create_temp_file; change the prefix, digit count or suffix
// in both.
bool is_speech_temporary(const std::filesystem::path& name) {
    static constexpr std::string_view PREFIX = "krv_tts_";
    static constexpr std::string_view SUFFIX = ".mp3";
    const std::string text = path_to_utf8(name.filename());
    // The length must be 8 + 16 + 4 = 28, and the first character from position 8 that is not a
    // lower-case hex digit must be the dot at 24. Upper-case digits are refused.
    return text.size() == PREFIX.size() + 16 + SUFFIX.size() && text.compare(0, PREFIX.size(), PREFIX) == 0 &&
           text.compare(text.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) == 0 &&
           text.find_first_not_of("0123456789abcdef", PREFIX.size()) == PREFIX.size() + 16;
}

// Creates the file empty to reserve its name and leaves it to the caller to delete. A name that is
// taken or cannot be opened costs one attempt; after 100 the folder is reported as unusable by an
// exception.
std::filesystem::path EdgeSpeechEngine::_create_temp_file() const {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "krv_tts_";
        for (int i = 0; i < 16; ++i) name.push_back(HEX[random() % 16]);
        name += ".mp3";
        std::filesystem::path path = _temp_dir / name;
        // "x": created new, never an existing file.
        if (std::FILE* f = open_c_file(path, "wbx")) {
            std::fclose(f);
            return path;
        }
    }
    throw std::runtime_error("geçici ses dosyası oluşturulamadı: " + path_to_utf8(_temp_dir));
}

// A call without a generation is not tied to stops and always counts as current.
bool EdgeSpeechEngine::_generation_current(std::optional<long long> generation) const {
    return !generation || *generation == _ctx.generation.load();
}

SpeakOutcome EdgeSpeechEngine::speak_edge_blocking(const std::string& text_in, double volume,
                                                   std::optional<long long> generation, bool play_audio) {
    if (!tts_text_has_speakable_content(text_in)) return SpeakOutcome::failed;
    const std::string text = prepare_tts_text(text_in);
    // Tested again because preparing the text can remove everything that was speakable.
    if (!tts_text_has_speakable_content(text)) return SpeakOutcome::failed;
    if (!voxora_ready()) {
        _ctx.post_engine_status();
        return SpeakOutcome::failed;
    }
    // Refused without contacting the service, so an early call neither adds to the failure count
    // nor lengthens the wait.
    if (_ctx.clock.now() < edge_blocked_until()) return SpeakOutcome::retry_later;

    // A file that cannot be created is the worker's error to report.
    TempFileGuard temp{_create_temp_file()};

    SynthesisResult failure;
    try {
        SynthesisResult result = _voxora_to_file(text, temp.path);
        if (result.ok) {
            // The setting or generation may have changed during the synthesis; the finished file
            // is then dropped unplayed and the back-off state stays as it was.
            if (!_generation_current(generation) || !_ctx.tts_enabled()) return SpeakOutcome::failed;
            // Marked before playback, since the service has done its part; a playback failure does
            // not bring the back-off back.
            mark_edge_healthy();
            if (!play_audio) return SpeakOutcome::success;
            return _play_tts_mp3_blocking(temp.path, volume, generation) ? SpeakOutcome::success : SpeakOutcome::failed;
        }
        // A stop cancels the call under way: that is no failure of the service to report.
        if (!_generation_current(generation) || !_ctx.tts_enabled()) return SpeakOutcome::failed;
        failure = std::move(result);
    } catch (...) {
        const std::string described = describe_current_exception();
        // Splits at the first ": " only, so "OSError: open: denied" gives kind "OSError" and
        // message "open: denied". Without a separator the whole text is the kind.
        const auto colon = described.find(": ");
        failure.kind = described.substr(0, colon);
        failure.message = colon == std::string::npos ? std::string() : described.substr(colon + 2);
    }

    const std::string message = trim(failure.message);
    if (is_temporary_tts_error(failure.kind, message)) {
        mark_edge_temporary_error(failure.kind, message);
        return SpeakOutcome::retry_later;
    }
    // A final failure replaces the last error but leaves the block time and failure count alone,
    // so the next text may be tried at once.
    const std::string error = failure.kind + ": " + utf8_prefix(message, 140);
    {
        std::lock_guard lock(_mutex);
        _edge_last_error = error;
    }
    _ctx.diagnostics.area("KRV TTS").line(error);
    _ctx.post_engine_status();
    return SpeakOutcome::failed;
}

bool EdgeSpeechEngine::_play_tts_mp3_blocking(const std::filesystem::path& file, double volume,
                                              std::optional<long long> generation) {
    if (!_mixer.available()) return false;
    std::optional<int> channel;
    bool played = false;
    try {
        {
            // Held across starting and recording the channel, so stop_speech_channel cannot run in
            // between and miss a sound that has just begun.
            std::lock_guard lock(_channel_mutex);
            // NaN would pass through clamp, so a volume that is not finite becomes 0, which is
            // silence.
            channel = _mixer.play_once(file, std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0));
            _tts_edge_channel = channel;
        }
        // Nothing is left to clean up here: _tts_edge_channel was set to the same empty value and
        // there is no sound to release.
        if (!channel) return true;  // no free channel: nothing was played
        played = true;
        while (_mixer.busy(*channel)) {
            if (_ctx.app_closing.load() || !_generation_current(generation) || !_ctx.tts_enabled()) {
                _mixer.halt(*channel);
                played = false;
                break;
            }
            _ctx.sleeper.sleep_for(PLAYBACK_POLL_S);
        }
        // A stop from outside halts the channel before the poll sees the new generation.
        if (played && (_ctx.app_closing.load() || !_generation_current(generation) || !_ctx.tts_enabled())) {
            played = false;
        }
    } catch (...) {
        played = false;
    }
    std::lock_guard lock(_channel_mutex);
    // Cleared under the lock before the release, so a later stop cannot halt a channel number that
    // may carry another sound by then. The local copy still allows the release when a stop has
    // already cleared the member.
    _tts_edge_channel.reset();
    if (channel) {
        try {
            _mixer.release(*channel);
        } catch (...) {
            // The sound is freed with the mixer at the latest.
        }
    }
    return played;
}

// Exceptions stay inside, so a stop goes on to silence the channel after a failed cancel.
void EdgeSpeechEngine::cancel_synthesis() {
    try {
        _synthesizer.cancel();
    } catch (...) {
        // A call that cannot be cancelled ends at its own time-out.
    }
}

void EdgeSpeechEngine::stop_speech_channel() {
    std::lock_guard lock(_channel_mutex);
    if (!_tts_edge_channel) return;
    try {
        _mixer.halt(*_tts_edge_channel);
    } catch (...) {
        // Stopping a channel that has just finished is harmless.
    }
    // Only the number is forgotten; the thread in _play_tts_mp3_blocking still owns the sound and
    // releases it after its poll ends.
    _tts_edge_channel.reset();
}

}  // namespace krv::speech
