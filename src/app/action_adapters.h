#pragma once
#include <functional>
#include <string>

#include "triggers/action_commands.h"

namespace krv {

// The action commands' view of the launcher: its popup and the two panel rebuilds.
class LauncherActionView final : public ActionCommandsView {
public:
    LauncherActionView(std::function<void(const std::string&, const std::string&)> popup, std::function<void()> rebuild)
        : _popup(std::move(popup)), _rebuild(std::move(rebuild)) {}
    void show_popup(const std::string& title, const std::string& message) override { _popup(title, message); }
    void rebuild_action_panels() override { _rebuild(); }

private:
    std::function<void(const std::string&, const std::string&)> _popup;
    std::function<void()> _rebuild;
};

}  // namespace krv
