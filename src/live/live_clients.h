#pragma once
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "core/service_settings.h"
#include "live/bridge_process.h"
#include "live/relay_client.h"

namespace krv::live {

// The program's live clients: relay clients for the configured live address, where the
// address LIVE_BRIDGE_ADDRESS means the live bridge, started as a child on first need.
class LiveClients : public ClientFactory {
public:
    LiveClients(const ServiceSettings& settings, const std::filesystem::path& program_dir, const Log& diag);
    ~LiveClients() override;

    // Throws ClientUnavailable when the bridge cannot be started.
    std::unique_ptr<Client> create(const std::string& unique_id) override;
    // Program end: the bridge child is stopped (nothing else runs then).
    void stop_bridge();
    bool uses_bridge() const { return _bridge != nullptr; }

private:
    std::string _live_url;
    Log _out;
    RelayOptions _options;
    std::unique_ptr<BridgeProcess> _bridge;
};

}  // namespace krv::live
