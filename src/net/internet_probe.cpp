/*
 * Decides whether the internet is reachable by asking a short list of addresses in turn and
 * stopping at the first that answers. Each request goes through a private client without cookies,
 * follows redirects and leaves the body unread.
 */
#include "net/internet_probe.h"

#include "net/url_policy.h"

namespace krv::net {

ProbeSettings ProbeSettings::from_service(const ServiceSettings& service) {
    ProbeSettings s;
    s.targets = {join_url(service.service_url, "/"), service.tiktok_probe_url};
    s.ca_bundle = service.ca_bundle;
    return s;
}

// _http reads the bundle from _settings, not from the moved-from parameter; this relies on
// _settings being declared first.
InternetProbe::InternetProbe(ProbeSettings settings)
    : _settings(std::move(settings)),
      _http(HttpClientOptions{.keep_cookies = false, .ca_bundle = _settings.ca_bundle}) {}

bool InternetProbe::check_internet_connection(const std::atomic<bool>* cancel) {
    for (const std::string& target : _settings.targets) {
        // Checked between targets too, so a cancelled probe does not start the next request.
        // Without cancelling, two silent targets at 3.5 s each take about 7 s.
        if (cancel && cancel->load()) return false;
        try {
            HttpRequest request;
            request.url = target;
            request.headers = {{"User-Agent", PROBE_USER_AGENT}};
            request.connect_timeout_s = _settings.timeout_s;
            request.timeout_s = _settings.timeout_s;
            request.follow_redirects = true;
            request.read_body = false;
            request.cancel = cancel;
            const HttpResponse response = _http.perform(request);
            // An error status such as 404 or 503 counts as well, since some server had to be
            // reached to send it.
            if (response.answered() && response.status >= 100 && response.status <= 599) return true;
        } catch (...) {
            // a failing target only means this target is unreachable
        }
    }
    return false;
}

}  // namespace krv::net
