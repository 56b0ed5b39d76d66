#include "live/live_clients.h"

namespace krv::live {

LiveClients::LiveClients(const ServiceSettings& settings, const std::filesystem::path& program_dir, std::ostream& diag)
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
    const std::string base = _bridge ? _bridge->ensure_started() : _live_url;
    return std::make_unique<RelayClient>(base, unique_id, _out, _options);
}

void LiveClients::stop_bridge() {
    if (_bridge) _bridge->stop();
}

}  // namespace krv::live
