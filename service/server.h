#pragma once
#include <memory>
#include <ostream>

#include "core/clock.h"
#include "core/log.h"
#include "service/accounts.h"
#include "service/component_store.h"
#include "service/config.h"
#include "service/database.h"
#include "service/profile_handler.h"
#include "service/profiles.h"
#include "service/rate_limiter.h"
#include "service/sessions.h"
#include "service/signin_handler.h"

namespace httplib {
class Server;
}

namespace krv::service {

// The whole service on one HTTP(S) server: GET / (and the product page), the sign-in form,
// the profile endpoint. bind() then run() (blocking) on any thread; stop() from another.
class ServiceServer {
public:
    // Throws std::runtime_error when the configuration cannot be served (see config_problem)
    // or the certificate and key cannot be loaded.
    ServiceServer(const ServiceConfig& config, const Clock& clock, const Log& log);
    ~ServiceServer();

    // Binds the configured host and port (port 0: any free port). Returns the port, or -1.
    int bind();
    // Serves until stop(); false when it could not serve.
    bool run();
    void stop();
    bool is_running() const;

    AccountStore& accounts() { return _accounts; }

private:
    void _install_routes();

    ServiceConfig _config;
    Log _log;
    Database _db;
    AccountStore _accounts;
    SessionStore _sessions;
    ProfileStore _profiles;
    RateLimiter _by_client;
    RateLimiter _by_email;
    SignInHandler _signin;
    ProfileHandler _profile;
    ComponentStore _components;
    std::unique_ptr<httplib::Server> _http;
};

}  // namespace krv::service
