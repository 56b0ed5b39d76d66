/*
 * Builds the service's stores, limiters and handlers and puts them behind one HTTP or HTTPS
 * server. The constructor checks the configuration, creates the members and installs the routes;
 * after that bind() must succeed before run() can serve, and run() blocks until stop(). Requests
 * go to the sign-in handler, the profile handler, the component store or a fixed home page, and an
 * exception that escapes a route becomes a JSON 500.
 */
#include "service/server.h"

#include <httplib.h>

#include <stdexcept>

#include "speech/component_manifest.h"

namespace krv::service {

namespace {

constexpr const char* SIGNIN_PATH = "/ajax/result.php";
constexpr const char* PROFILE_PATH = "/vantro/api/krv_vantro_pc_profile.php";
constexpr const char* HOME_PAGE =
    "<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>KRV VANTRO</title></head>"
    "<body><h1>KRV VANTRO</h1><p>Hizmet çalışıyor.</p></body></html>";

// Hands the same configuration back so that the check can sit in the initialiser of _config, the
// first member: a bad configuration throws before the database is opened.
const ServiceConfig& checked(const ServiceConfig& config) {
    if (auto problem = config_problem(config); !problem.empty()) throw std::runtime_error(problem);
    return config;
}

std::unique_ptr<httplib::Server> make_http(const ServiceConfig& config) {
    if (!config.uses_tls()) return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(config.cert_path.c_str(), config.key_path.c_str());
    // SSLServer does not throw for an unreadable certificate or key; it reports the failure
    // through is_valid().
    if (!server->is_valid()) throw std::runtime_error("cannot load the certificate or key");
    return server;
}

}  // namespace

// Members are created in the header's order, and the later ones take references to the earlier
// ones: the handlers use the stores and limiters, so those must stay declared before them. Past
// the first line the settings come from the member _config, not the parameter. The two limiters
// share their limits but count separately.
ServiceServer::ServiceServer(const ServiceConfig& config, const Clock& clock, const Log& log)
    : _config(checked(config)),
      _log(log.area("KRV SERVICE")),
      _db(_config.db_path),
      _accounts(_db, clock),
      _sessions(_db, clock, _config.session_idle_s, _config.session_max_s),
      _profiles(_db, clock),
      _by_client(clock, _config.max_failed_signins, _config.failed_signin_window_s),
      _by_email(clock, _config.max_failed_signins, _config.failed_signin_window_s),
      _signin(_accounts, _sessions, _by_client, _by_email, _config.uses_tls(), _log),
      _profile(_sessions, _profiles, _config.max_body_bytes, _log),
      _components(_config.components_dir),
      _http(make_http(_config)) {
    _install_routes();
}

ServiceServer::~ServiceServer() {
    stop();
}

void ServiceServer::_install_routes() {
    auto& http = *_http;
    // httplib refuses a larger body with status 413, which the error handler below turns into
    // JSON. The profile handler received the same figure as its answer limit.
    http.set_payload_max_length(_config.max_body_bytes);
    auto home = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(HOME_PAGE, "text/html; charset=utf-8");
    };
    http.Get("/", home);
    http.Get("/vantro", home);
    http.Post(SIGNIN_PATH, [this](const httplib::Request& q, httplib::Response& r) { _signin.handle(q, r); });
    http.Post(PROFILE_PATH, [this](const httplib::Request& q, httplib::Response& r) { _profile.handle(q, r); });
    // The voice component releases: the signed manifest, and each file by its SHA-256.
    http.Get(speech::MANIFEST_PATH, [this](const httplib::Request&, httplib::Response& r) {
        if (auto doc = _components.manifest())
            r.set_content(*doc, "application/json");
        else
            r.status = 404;
    });
    // The pattern accepts exactly 64 lower-case hex digits, so a name with dots, slashes or
    // capitals does not match this route; matches[1] is the captured digest.
    http.Get(std::string(speech::COMPONENT_FILES_PATH) + "([0-9a-f]{64})",
             [this](const httplib::Request& q, httplib::Response& r) {
                 if (auto bytes = _components.file(q.matches[1].str())) {
                     r.set_content(*bytes, "application/octet-stream");
                 } else {
                     r.status = 404;
                 }
             });
    // A refused body gets an answer the program can read, not an empty page.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            // This handler also sees other error statuses, such as the 404s above, and leaves them
            // as they are. A 413 that already has a body is kept too.
            if (response.status != 413 || !response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            set_failure(response, 413, "too_large", "İstek çok büyük.");
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler([this](const httplib::Request&, httplib::Response& response, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& error) {
            _log.line(std::string("request failed: ") + error.what());
        } catch (...) {
            _log.line("request failed");
        }
        set_failure(response, 500, "error", "Sunucu hatası.");
    });
}

int ServiceServer::bind() {
    // With port 0 the system picks the port and its number is returned. bind_to_port tells just
    // success or failure, so the other branch returns the configured number itself.
    if (_config.port == 0) return _http->bind_to_any_port(_config.host);
    return _http->bind_to_port(_config.host, _config.port) ? _config.port : -1;
}

bool ServiceServer::run() {
    return _http->listen_after_bind();
}
void ServiceServer::stop() {
    if (_http) _http->stop();
}
bool ServiceServer::is_running() const {
    return _http->is_running();
}

}  // namespace krv::service
