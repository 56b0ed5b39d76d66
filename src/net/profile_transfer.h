#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "net/http_client.h"
#include "net/profile_payload.h"

namespace krv::net {

inline constexpr const char* PROFILE_PATH = "/vantro/api/krv_vantro_pc_profile.php";
inline constexpr double PROFILE_CONNECT_TIMEOUT_S = 5.0;
inline constexpr double PROFILE_TIMEOUT_S = 20.0;
inline constexpr std::size_t PROFILE_MAX_ANSWER_BYTES = 8388608;
// A service message longer than this is cut before it reaches the status line.
inline constexpr std::size_t PROFILE_MESSAGE_MAX = 300;

inline constexpr const char* PROFILE_REDIRECTED = "Sunucu oturumu yönlendirme yaptı.";
inline constexpr const char* PROFILE_TOO_LARGE = "Sunucu yanıtı çok büyük.";
inline constexpr const char* PROFILE_NOT_JSON = "Sunucudan geçerli bir ayar yanıtı alınamadı.";
inline constexpr const char* PROFILE_NOT_OBJECT = "Sunucu ayar yanıtı geçersiz.";
inline constexpr const char* PROFILE_LOGIN = "Oturum doğrulanamadı. Yeniden giriş yapın.";
inline constexpr const char* PROFILE_NOT_DONE = "Ayar işlemi tamamlanamadı.";
inline constexpr const char* PROFILE_TIMED_OUT = "Sunucu zamanında yanıt vermedi.";
inline constexpr const char* PROFILE_NO_CONNECTION = "Sunucuya bağlanılamadı.";
inline constexpr const char* PROFILE_NO_CODE = "Paylaşım kodu oluşturulamadı.";

struct ProfileApiSettings {
    std::string service_url;  // base address of the maker's web service
    std::string product_url;  // sent as Referer
    std::string app_version;  // in the User-Agent
    double connect_timeout_s = PROFILE_CONNECT_TIMEOUT_S;
    double timeout_s = PROFILE_TIMEOUT_S;
};

struct ProfileApiResult {
    std::optional<Json> answer;  // the answer object on success
    std::string error;           // the text for the user otherwise
};

// One profile request through the shared client (its cookies carry the session): a JSON POST
// of {"operation": operation, ...members}, redirects not followed, the answer checked.
// cancel, when set, abandons the exchange (program end).
ProfileApiResult _profile_api_request(HttpClient& http, const ProfileApiSettings& settings, std::string_view operation,
                                      const Json& members, const std::atomic<bool>* cancel = nullptr);

// "KRV-" and three groups of four of A-H, J-N, P-Z, 2-9, separated by "-".
bool is_transfer_code(std::string_view code);
// What the code entry holds, trimmed and upper-cased.
std::string normalize_transfer_code_input(std::string_view text);

struct ExportOutcome {
    std::string code;  // empty on failure
    std::size_t omitted_count = 0;
    std::string error;
};

struct ImportOutcome {
    std::optional<CleanProfile> profile;  // empty on failure
    std::string error;
};

// The background halves of the two buttons: build and send, or fetch and check.
ExportOutcome run_profile_export(HttpClient& http, const ProfileApiSettings& settings, const ProfileSnapshot& snapshot,
                                 const ProfileSoundSource& sounds, const Clock& clock,
                                 const std::atomic<bool>* cancel = nullptr);
ImportOutcome run_profile_import(HttpClient& http, const ProfileApiSettings& settings, const std::string& code,
                                 const Clock& clock, const std::atomic<bool>* cancel = nullptr);

// One thread per button press; each is joined when the runner ends (they stop quickly once
// the cancel flag given to their requests is set).
class ProfileWorkerThreads {
public:
    ProfileWorkerThreads() = default;
    ~ProfileWorkerThreads() { join_all(); }
    ProfileWorkerThreads(const ProfileWorkerThreads&) = delete;
    ProfileWorkerThreads& operator=(const ProfileWorkerThreads&) = delete;

    void start(std::function<void()> work);
    void join_all();
    // Threads started and not yet finished.
    std::size_t running() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void _reap_finished();

    mutable std::mutex _mutex;
    std::vector<Worker> _workers;
};

}  // namespace krv::net
