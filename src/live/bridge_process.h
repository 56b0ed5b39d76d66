#pragma once
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "live/live_client.h"

namespace krv::live {

// How to start the live bridge (tools/live-bridge): the Node.js program and the bridge's folder.
struct BridgeLaunch {
    std::string node = "node";  // a path, or a name looked up in PATH
    std::filesystem::path bridge_dir;
    double start_timeout_s = 15.0;
};

// What the bridge search looks at.
struct BridgeSearch {
    std::filesystem::path setting;      // KRV_LIVE_BRIDGE_DIR; empty when unset
    std::filesystem::path program_dir;  // the running program's folder
    // Development builds only (empty otherwise): the source tree's bridge, used only by a
    // program running from dev_program_dir, the build's own bin folder.
    std::filesystem::path dev_bridge_dir;
    std::filesystem::path dev_program_dir;
};
// The search of the program in `program_dir`: the environment and this build's settings.
BridgeSearch bridge_search(const std::filesystem::path& program_dir);

// The folders where the bridge may be, in order: the setting, the installed library folder
// ({prefix}/lib/krv-vantro/live-bridge), and, for a development build run from its own bin
// folder, the source tree's bridge.
std::vector<std::filesystem::path> live_bridge_dirs(const BridgeSearch& search);
// The first of those holding the bridge's main script; empty when none does.
std::filesystem::path find_live_bridge_dir(const std::filesystem::path& program_dir);
// The executable `name` resolves to through PATH (or itself when it holds a slash); empty if none.
// On Windows "name.exe" is looked for as well.
std::filesystem::path find_in_path(const std::string& name);
// The Node.js program the bridge runs on. Elsewhere than Windows: `launch.node` through PATH.
// On Windows, where a user installs nothing else, first the node.exe shipped in the bridge's
// folder, then beside the program, then `launch.node` through PATH, then Node's own installer's
// folder (%ProgramFiles%\nodejs). Empty if none.
std::filesystem::path find_node(const BridgeLaunch& launch);

// The live bridge as a child process on a loopback port of its own choosing. Started on the
// first need, restarted when it has died, stopped by stop() or the destructor; the child also
// ends by itself when this process goes away (its standard input is our pipe).
// Its output lines are copied to `diag`, each with the "[KRV BRIDGE] " prefix.
// The bridge serves only the holder of a random token made here, which reaches the child
// through its environment (KRV_BRIDGE_TOKEN), never its command line.
class BridgeProcess {
public:
    BridgeProcess(BridgeLaunch launch, const Log& diag);
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    // The bridge's base address ("ws://127.0.0.1:PORT"), starting it when needed. Any thread;
    // blocks up to the start time-out. Throws ClientUnavailable with a text for the user.
    std::string ensure_started();
    // Ends the child (a few seconds at most). Any thread.
    void stop();
    // What every connection to the bridge presents as "Authorization: Bearer {token}".
    const std::string& token() const { return _token; }

private:
    void _start_locked(std::unique_lock<std::mutex>& lock);
    // Starts node with the bridge's arguments and the token, and the thread reading its output.
    // Throws ClientUnavailable when it cannot start.
    void _spawn_locked(const std::filesystem::path& node, const std::vector<std::string>& args);
    void _reap_locked(std::unique_lock<std::mutex>& lock, bool force);
    // Copies the child's output lines and catches the port line; `read_some` fills the buffer
    // and returns how much it read, 0 or less once the output has ended.
    void _read_output(const std::function<long(char*, std::size_t)>& read_some);
    bool _child_running_locked();
    bool _has_child() const;
    void _end_child_now();
    std::string _exit_message_locked() const;

    BridgeLaunch _launch;
    const std::string _token;
    Log _log;
    Log _raw;  // lines that already carry the prefix
    std::mutex _mutex;
    std::condition_variable _changed;
#ifdef _WIN32
    void* _process = nullptr;     // the child's handle
    void* _job = nullptr;         // ends the child and all it started, also if this program dies
    void* _stdin_pipe = nullptr;  // our end of its standard input
#else
    int _pid = -1;
    int _stdin_fd = -1;
#endif
    std::thread _reader;
    std::optional<int> _port;
    bool _output_closed = false;
    bool _starting = false;
    std::optional<int> _exit_code;
};

}  // namespace krv::live
