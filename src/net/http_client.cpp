/*
 * Runs blocking HTTP exchanges over libcurl, following redirects itself instead of leaving them to
 * the library. perform checks the address, the closed flag and the remaining time before each hop,
 * and _one_hop makes that single exchange on a fresh easy handle. The callbacks get a Transfer on
 * _one_hop's stack, through which they collect the body, enforce its limit and notice
 * cancellation. The handles have only the cookie store in common, kept in a curl share object with
 * its own locks.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "net/url_policy.h"

namespace krv::net {
namespace {

// libcurl wants its global set-up done before other use. call_once also makes a second thread
// constructing a client wait until the set-up has finished.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State of one exchange, reached by both callbacks through their user pointer. The two flags let
// _one_hop tell why on_body broke off, since curl reports the same write error for both.
struct Transfer {
    std::string* body = nullptr;
    std::size_t max_body = 0;
    bool read_body = true;
    bool too_large = false;
    bool stopped_on_purpose = false;
    const std::atomic<bool>* cancel = nullptr;
};

// Returning anything but n makes curl end the transfer with CURLE_WRITE_ERROR. The size is tested
// before appending, so the body never exceeds the limit: with a limit of 100 and 90 bytes held, a
// block of 20 is refused whole.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!t->read_body) {
        t->stopped_on_purpose = true;
        return 0;  // the status is known; the rest is not wanted
    }
    if (t->body->size() + n > t->max_body) {
        t->too_large = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

// A non-zero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which _one_hop reports as
// "cancelled". Curl also calls this while no data flows, so a stalled exchange can be cancelled
// too.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (t->cancel && t->cancel->load()) ? 1 : 0;
}

// Never returns 0, because curl reads a zero time-out as its default rather than as no time left:
// 0.0004 s becomes 1 ms.
long to_ms(double s) {
    return std::max(1L, static_cast<long>(s * 1000.0));
}

}  // namespace

struct HttpClient::Share {
    CURLSH* handle = nullptr;
    // One mutex for each kind of data, as curl asks for locks by kind and may hold one kind while
    // taking another.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

HttpClient::HttpClient(HttpClientOptions options) : _options(std::move(options)) {
    global_init_once();
    if (_options.keep_cookies) {
        _share = std::make_unique<Share>();
        _share->handle = curl_share_init();
        curl_share_setopt(_share->handle, CURLSHOPT_LOCKFUNC, &Share::lock);
        curl_share_setopt(_share->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
        curl_share_setopt(_share->handle, CURLSHOPT_USERDATA, _share.get());
        // Cookies alone are shared; connections and name lookups stay with each handle.
        curl_share_setopt(_share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
}

HttpClient::~HttpClient() {
    // The share must have no handle attached when it is cleaned up, so all calls to perform must
    // have returned before the client is destroyed.
    if (_share && _share->handle) curl_share_cleanup(_share->handle);
}

void HttpClient::close() {
    _closed.store(true);
}

// Gives a handle that sends no request: attached to the share, it lets the cookie options below
// act on the store common to all requests.
static Easy cookie_handle(CURLSH* share) {
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
    return easy;
}

bool HttpClient::clear_cookies() {
    if (_closed.load() || !_share) return false;
    Easy easy = cookie_handle(_share->handle);
    if (!easy) return false;
    return curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL") == CURLE_OK;
}

std::size_t HttpClient::cookie_count() {
    if (!_share) return 0;
    Easy easy = cookie_handle(_share->handle);
    if (!easy) return 0;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return 0;
    std::size_t n = 0;
    for (curl_slist* p = list; p; p = p->next) ++n;
    // The list is a copy that curl hands to the caller, so it has to be freed here; an empty store
    // gives a null list, which is accepted.
    curl_slist_free_all(list);
    return n;
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    using Steady = std::chrono::steady_clock;
    // Fixed once for all hops, on a clock that changes of the system time do not move. With 15 s
    // allowed and 12 s used by the first hop, the second gets 3 s.
    const auto deadline =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(request.timeout_s));
    std::string method = request.method;
    std::string url = request.url;
    bool send_body = method == "POST";
    for (int hop = 0;; ++hop) {
        HttpResponse failed;
        failed.final_url = url;
        if (_closed.load()) {
            failed.error = "client closed";
            return failed;
        }
        // Repeated on each hop, because a redirect target is chosen by the server and not by the
        // caller.
        if (std::string why = url_refusal(url); !why.empty()) {
            failed.error = why;
            return failed;
        }
        const double left_s = std::chrono::duration<double>(deadline - Steady::now()).count();
        if (left_s <= 0) {
            failed.error = "timed out";
            failed.timed_out = true;
            return failed;
        }
        HttpRequest hop_request = request;
        hop_request.timeout_s = left_s;
        std::string redirect_to;
        HttpResponse response = _one_hop(hop_request, method, url, send_body, redirect_to);
        const bool is_redirect = response.answered() && response.status >= 300 && response.status < 400 &&
                                 response.status != 304 && !redirect_to.empty();
        if (!request.follow_redirects || !is_redirect) return response;
        // hop counts the redirects already followed. With a limit of 10, the redirect answered at
        // hop 10 is refused, after eleven exchanges at most. Clearing the status and setting the
        // error makes answered() false.
        if (hop >= _options.max_redirects) {
            response.error = "too many redirects";
            response.status = 0;
            return response;
        }
        // Browsers' rules: 303 always, and 301/302 after a POST, continue as a GET without body.
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
            // Changes method and body together, before the origin check below. A 303 to another
            // origin is therefore still followed, without the body, while a 307 keeps the POST and
            // must pass that check.
            method = "GET";
            send_body = false;
        }
        // A body (the sign-in's password) goes on only to the origin it was meant for.
        if (send_body && !same_origin(url, redirect_to)) {
            HttpResponse refused;
            refused.final_url = url;
            refused.error = "redirect of the request body to another origin refused";
            return refused;
        }
        url = redirect_to;
    }
}

HttpResponse HttpClient::_one_hop(const HttpRequest& request, const std::string& method, const std::string& url,
                                  bool send_body, std::string& redirect_to) {
    HttpResponse response;
    response.final_url = url;
    Easy easy(curl_easy_init());
    if (!easy) {
        response.error = "out of memory";
        return response;
    }
    CURL* c = easy.get();
    Transfer transfer{&response.body, _options.max_body_bytes, request.read_body, false, false, request.cancel};
    // Zero-filled, so an empty first character later means that curl wrote no text and
    // curl_easy_strerror has to supply it.
    std::array<char, CURL_ERROR_SIZE> error_text{};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its time-outs, which would be unsafe with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // hops are checked one by one above
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_options.ca_bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, _options.ca_bundle.c_str());
    // Late hops may have less time left than the connect limit: with 2 s left and a limit of 10 s,
    // connecting gets 2 s.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, to_ms(std::min(request.connect_timeout_s, request.timeout_s)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, to_ms(request.timeout_s));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text.data());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // Refuses a body whose announced length is too large before it is read; on_body covers answers
    // that announce none.
    if (request.read_body)  // an unread body may be of any size
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_options.max_body_bytes));
    if (_share) {
        curl_easy_setopt(c, CURLOPT_SHARE, _share->handle);
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) {
            response.error = "out of memory";
            return response;
        }
        // Append returns the head of the whole list, old entries included. Ownership must be
        // released first, or reset would free the list that grown still points into. When append
        // fails, the old list stays owned and is freed on return.
        headers.release();
        headers.reset(grown);
    }
    // Curl keeps only the pointer, so the list must live until the transfer has ended.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (send_body) {
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes; otherwise the
        // copy would end at the first zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A transfer broken off by on_body because the body was not wanted still has a valid status
    // and counts as an answer.
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.stopped_on_purpose)) {
        response.status = static_cast<int>(status);
        if (!request.read_body) response.body.clear();
        char* location = nullptr;
        // Curl gives the target as an absolute address, even for a relative Location header. The
        // text belongs to the handle, so it is copied before the handle goes.
        if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) redirect_to = location;
        if (response.status == 0) response.error = "no answer";
        return response;
    }
    // A partly received body is dropped, and status stays 0, so a failed exchange never looks
    // answered.
    response.body.clear();
    response.too_large = transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED;
    response.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
    if (response.too_large)
        response.error = "answer larger than " + std::to_string(_options.max_body_bytes) + " bytes";
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
        response.error = "cancelled";
    else
        response.error = error_text[0] ? std::string(error_text.data()) : std::string(curl_easy_strerror(rc));
    return response;
}

}  // namespace krv::net
