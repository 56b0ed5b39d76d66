#pragma once
#include <optional>
#include <string>

namespace krv::live {

// What the dashboard's status label and connect button show in one situation.
struct ConnectionDisplay {
    std::string status_text;
    std::string status_colour;
    std::string button_text;
    std::optional<std::string> button_colour;        // unchanged when absent
    std::optional<std::string> button_hover_colour;  // unchanged when absent
    bool button_enabled = true;
};

enum class ConnectionSituation { waiting, connecting, connected, failed, stopped, no_internet };

ConnectionDisplay connection_display(ConnectionSituation situation);

// The status label and the connect button as the connection sees them. UI thread only.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    virtual void show_connection(const ConnectionDisplay& display) = 0;
    // Changes the button's state only; its text and colours stay.
    virtual void set_connect_enabled(bool enabled) = 0;
    virtual std::string status_text() const = 0;
};

}  // namespace krv::live
