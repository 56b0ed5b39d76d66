/*
 * Decides how a room's client is made: directly for the configured live address, or through a
 * local bridge process when the settings select it. Whether _bridge is set is the only switch
 * between the two ways. The bridge object is built with the factory, but its process is asked for
 * only in create(), which then points an ordinary relay client at the address the bridge reports.
 */
#include "live/live_clients.h"

namespace krv::live {

namespace {
constexpr const char* BRIDGE_REFUSED = "Bağlantı hatası: canlı yayın köprüsü bağlantıyı reddetti.";

// A relay client of the bridge: the bridge refusing our token is a failure with its own text.
class BridgeClient final : public Client {
public:
    explicit BridgeClient(std::unique_ptr<RelayClient> relay) : _relay(std::move(relay)) {}
    void on(EventKind kind, EventHandler handler) override { _relay->on(kind, std::move(handler)); }
    void connect() override {
        try {
            _relay->connect();
        } catch (const RelayRefused&) {
            // Only the refusal is translated; other exceptions of the relay client pass through
            // with their own type.
            throw ClientUnavailable(BRIDGE_REFUSED);
        }
    }
    void stop() override { _relay->stop(); }
    void close() override { _relay->close(); }

private:
    std::unique_ptr<RelayClient> _relay;
};
}  // namespace

LiveClients::LiveClients(const ServiceSettings& settings, const std::filesystem::path& program_dir, const Log& diag)
    : _live_url(settings.live_url), _out(diag), _options{.ca_bundle = settings.ca_bundle} {
    if (settings.uses_live_bridge()) {
        _bridge = std::make_unique<BridgeProcess>(
            BridgeLaunch{.node = env_or("KRV_NODE", "node"), .bridge_dir = find_live_bridge_dir(program_dir)}, diag);
    }
}

LiveClients::~LiveClients() {
    stop_bridge();
}

std::unique_ptr<Client> LiveClients::create(const std::string& unique_id) {
    if (!_bridge) return std::make_unique<RelayClient>(_live_url, unique_id, _out, _options);
    const std::string base = _bridge->ensure_started();
    // The token goes into a copy, so _options stays without one and each create() asks the bridge
    // again.
    RelayOptions options = _options;
    options.bearer_token = _bridge->token();
    return std::make_unique<BridgeClient>(std::make_unique<RelayClient>(base, unique_id, _out, std::move(options)));
}

void LiveClients::stop_bridge() {
    if (_bridge) _bridge->stop();
}

}  // namespace krv::live
