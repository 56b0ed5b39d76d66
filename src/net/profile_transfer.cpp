/*
 * Carries profile settings to and from a web service, one JSON POST per exchange. Export builds a
 * payload from a snapshot and hands back the code found in the answer; import sends such a code
 * and hands back a profile only once sanitize_profile_payload has accepted it. Both go through
 * _profile_api_request, which turns a failed exchange into one text for the user. The thread
 * runner keeps its workers in a list under a mutex, each with a flag telling that its work is over
 * and a join will not wait for it.
 */
#include "net/profile_transfer.h"

#include <algorithm>
#include <memory>

#include "core/json_read.h"
#include "core/text_fold.h"
#include "net/profile_values.h"
#include "net/url_policy.h"

namespace krv::net {

namespace {

ProfileApiResult failure(std::string text) {
    ProfileApiResult r;
    r.error = std::move(text);
    return r;
}

bool is_code_symbol(char c) {
    return (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O') || (c >= '2' && c <= '9');
}

}  // namespace

ProfileApiResult _profile_api_request(HttpClient& http, const ProfileApiSettings& settings, std::string_view operation,
                                      const Json& members, const std::atomic<bool>* cancel) {
    Json body = Json::object();
    body["operation"] = std::string(operation);
    if (members.is_object()) {
        // Copied after "operation" is set, so a member of that name would replace it.
        for (const auto& [key, value] : members.items()) body[key] = value;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = join_url(settings.service_url, PROFILE_PATH);
    request.headers = {{"User-Agent", "KRV-Vantro-PC/" + settings.app_version + " Mozilla/5.0"},
                       {"Referer", settings.product_url},
                       {"Accept", "application/json"},
                       {"X-KRV-Vantro-PC-Client", "1"},
                       {"Content-Type", "application/json"}};
    // The replace handler writes U+FFFD where a string holds invalid UTF-8; the default handler
    // would throw instead.
    request.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.connect_timeout_s = settings.connect_timeout_s;
    request.timeout_s = settings.timeout_s;
    // With redirects off, a 3xx answer arrives here and gets its own text below.
    request.follow_redirects = false;
    request.cancel = cancel;

    const HttpResponse response = http.perform(request);
    // The order of these checks picks the text the user sees: size first, then a timeout, and only
    // then the general lack of an answer.
    if (response.too_large || response.body.size() > PROFILE_MAX_ANSWER_BYTES) return failure(PROFILE_TOO_LARGE);
    if (response.timed_out) return failure(PROFILE_TIMED_OUT);
    if (!response.answered()) return failure(PROFILE_NO_CONNECTION);
    if (response.status >= 300 && response.status <= 399) return failure(PROFILE_REDIRECTED);
    auto answer = parse_json_limited<Json>(response.body);
    if (!answer) return failure(PROFILE_NOT_JSON);
    if (!answer->is_object()) return failure(PROFILE_NOT_OBJECT);
    const auto ok = answer->find("ok");
    // Judged by json_truth, so 1 passes as well as true, while 0, "" or a missing member is a
    // refusal. Among refusals, a "login" status wins over a message sent with it.
    if (ok == answer->end() || !json_truth(*ok)) {
        const auto status = answer->find("status");
        if (status != answer->end() && status->is_string() && status->get_ref<const std::string&>() == "login") {
            return failure(PROFILE_LOGIN);
        }
        const auto message = answer->find("message");
        std::string text = message == answer->end() ? std::string() : trim(json_as_text(*message));
        return failure(text.empty() ? std::string(PROFILE_NOT_DONE) : utf8_prefix(text, PROFILE_MESSAGE_MAX));
    }
    ProfileApiResult r;
    r.answer = std::move(answer);
    return r;
}

bool is_transfer_code(std::string_view code) {
    if (code.size() != 18 || code.substr(0, 4) != "KRV-") return false;
    for (std::size_t i = 4; i < code.size(); ++i) {
        // In "KRV-ABCD-EFGH-JKLM" the prefix fills 0 to 3, the groups start at 4, 9 and 14, and
        // the dashes between them stand at 8 and 13, which makes 18 characters.
        const bool dash_place = i == 8 || i == 13;
        if (dash_place ? code[i] != '-' : !is_code_symbol(code[i])) return false;
    }
    return true;
}

std::string normalize_transfer_code_input(std::string_view text) {
    std::string code = trim(text);
    // Only a to z change ('a' 97 becomes 'A' 65), so the bytes of multi-byte characters stay
    // intact whatever the locale.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return code;
}

ExportOutcome run_profile_export(HttpClient& http, const ProfileApiSettings& settings, const ProfileSnapshot& snapshot,
                                 const ProfileSoundSource& sounds, const Clock& clock,
                                 const std::atomic<bool>* cancel) {
    ExportOutcome out;
    try {
        BuiltPayload built = build_profile_payload(snapshot, sounds, clock, settings.app_version);
        Json members = Json::object();
        members["profile"] = std::move(built.payload);
        auto result = _profile_api_request(http, settings, "export", members, cancel);
        if (!result.answer) {
            out.error = result.error;
            return out;
        }
        const auto code = result.answer->find("code");
        if (code == result.answer->end() || !code->is_string() || trim(code->get<std::string>()).empty()) {
            out.error = PROFILE_NO_CODE;
            return out;
        }
        out.code = trim(code->get<std::string>());
        // Moving the payload out of built leaves this count intact; it is reported only together
        // with a code.
        out.omitted_count = built.omitted_count;
    } catch (...) {
        out.error = PROFILE_NO_CODE;
    }
    return out;
}

ImportOutcome run_profile_import(HttpClient& http, const ProfileApiSettings& settings, const std::string& code,
                                 const Clock& clock, const std::atomic<bool>* cancel) {
    ImportOutcome out;
    try {
        Json members = Json::object();
        members["code"] = code;
        auto result = _profile_api_request(http, settings, "import", members, cancel);
        if (!result.answer) {
            out.error = result.error;
            return out;
        }
        const auto profile = result.answer->find("profile");
        // A missing "profile" is passed on as null, so the sanitizer decides the error text for
        // that case too.
        auto clean = sanitize_profile_payload(profile == result.answer->end() ? Json() : *profile, clock);
        if (!clean.profile) {
            out.error = clean.error;
            return out;
        }
        out.profile = std::move(clean.profile);
    } catch (...) {
        out.error = PROFILE_NOT_DONE;
    }
    return out;
}

void ProfileWorkerThreads::start(std::function<void()> work) {
    std::lock_guard lock(_mutex);
    _reap_finished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // An exception leaving a thread function would end the program, so it is swallowed here. The
    // flag is set on both paths, and the thread holds its own share of it.
    std::thread t([work = std::move(work), done] {
        try {
            work();
        } catch (...) {
        }
        done->store(true);
    });
    _workers.push_back({std::move(t), std::move(done)});
}

// The caller must hold _mutex, as start does. Only workers whose flag is set are joined, so start
// does not wait for running work.
void ProfileWorkerThreads::_reap_finished() {
    for (auto it = _workers.begin(); it != _workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = _workers.erase(it);
        } else {
            ++it;
        }
    }
}

void ProfileWorkerThreads::join_all() {
    std::vector<Worker> workers;
    {
        // The list is taken under the lock but joined outside it, so work that calls running()
        // while it ends cannot deadlock with this wait.
        std::lock_guard lock(_mutex);
        workers.swap(_workers);
    }
    for (auto& w : workers) {
        if (w.thread.joinable()) w.thread.join();
    }
}

// Finished workers stay listed until the next start or join_all, so the flags are counted, not the
// list's length.
std::size_t ProfileWorkerThreads::running() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_workers.begin(), _workers.end(), [](const Worker& w) { return !w.done->load(); }));
}

}  // namespace krv::net
