#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace krv::net {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent as is with POST; set Content-Type in headers
    double connect_timeout_s = 10.0;
    double timeout_s = 30.0;  // whole exchange, redirects included
    bool follow_redirects = false;
    // false: the exchange ends as soon as the status is known (probe); body stays empty.
    bool read_body = true;
    // Set from another thread to abandon the exchange promptly (program end).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    int status = 0;     // final status, 0 when no answer arrived
    std::string body;   // raw body (empty when not read)
    std::string error;  // transport failure in words; empty when an answer arrived
    std::string final_url;
    bool too_large = false;  // the body passed the client's limit (error is set too)
    bool timed_out = false;  // the time-out ended the exchange (error is set too)
    bool answered() const { return error.empty() && status > 0; }
};

struct HttpClientOptions {
    bool keep_cookies = true;  // one cookie store shared by every request of this client
    std::string ca_bundle;     // empty: the system's trust store
    std::size_t max_body_bytes = 8u * 1024u * 1024u;
    int max_redirects = 10;
};

// Blocking HTTP(S) over libcurl. Safe to use from several threads at once: each request
// has its own handle, the cookie store is shared under a lock. TLS is always verified;
// plain http:// is refused except to loopback, on every hop of a redirect too. A redirect
// that would carry the body on (307, 308) is followed only within the same origin.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse perform(const HttpRequest& request);
    // Forgets every cookie. Returns false when the client is closed.
    bool clear_cookies();
    // Every later request fails with "client closed"; requests under way finish.
    void close();
    bool closed() const { return _closed.load(); }

    // How many cookies the store holds (sign-out checks, diagnostics).
    std::size_t cookie_count();

private:
    struct Share;
    HttpResponse _one_hop(const HttpRequest& request, const std::string& method, const std::string& url, bool send_body,
                          std::string& redirect_to);

    HttpClientOptions _options;
    std::unique_ptr<Share> _share;
    std::atomic<bool> _closed{false};
};

}  // namespace krv::net
