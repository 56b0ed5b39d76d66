#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "frame_source.h"
#include "traffic_generator.h"

namespace krv::livesim {

// Serves live rooms over the relay protocol on a loopback address: one WebSocket per viewer
// at /rooms/{name}; a plain GET of / answers 200 (it doubles as a reachability probe target).
// A name with no room is a user that does not exist. Each connection plays its room from
// the start. Logs one line per connection to `log`.
class LiveSimServer {
public:
    using RoomFactory = std::function<std::unique_ptr<FrameSource>()>;

    explicit LiveSimServer(const krv::Log& log);
    ~LiveSimServer();
    LiveSimServer(const LiveSimServer&) = delete;
    LiveSimServer& operator=(const LiveSimServer&) = delete;

    void add_room(const std::string& name, RoomFactory make);
    void add_scenario_room(const std::string& name, std::vector<TimedFrame> frames);
    void add_generated_room(const std::string& name, GeneratorOptions options);
    // A user that exists but is not live: the error live_not_found after `delay_s`.
    void add_offline_user(const std::string& name, double delay_s = 0.2);

    // Binds 127.0.0.1 on `port` (0: a free one) and serves on a thread of its own.
    // Returns the bound port; throws when the port cannot be bound.
    std::uint16_t start(std::uint16_t port = 0);
    std::uint16_t port() const { return _port; }
    std::string base_url() const { return "ws://127.0.0.1:" + std::to_string(_port); }
    // Ends serving at once: every open connection is cut without a close frame, as a killed
    // relay would leave it. Idempotent; the destructor calls it.
    void stop();

private:
    struct Impl;
    std::unique_ptr<FrameSource> _source_for(const std::string& name);
    void _log(const std::string& line);

    krv::Log _out;
    std::mutex _rooms_mutex;
    std::map<std::string, RoomFactory> _rooms;
    std::unique_ptr<Impl> _impl;
    std::thread _thread;
    std::uint16_t _port = 0;
};

// The room name addressed by a request target "/rooms/{percent-encoded name}", or false.
bool room_name_from_target(std::string_view target, std::string& name);

}  // namespace krv::livesim
