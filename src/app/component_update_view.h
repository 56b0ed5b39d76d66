/*
 * Passes the component updater's notices and label refreshes to three functions supplied through
 * bind(). Until then, or where a function is empty, a call does nothing, so this view can be
 * handed to the updater before the functions exist.
 */
#pragma once
#include <functional>
#include <string>

#include "speech/component_update.h"

namespace krv {

// The component update's view, bound once the chat-reading controller exists.
class ComponentUpdateLabels final : public speech::ComponentUpdateView {
public:
    // Replaces all three at once; whatever they capture must live as long as calls can arrive.
    void bind(std::function<void(const std::string&)> notify, std::function<void()> checking,
              std::function<void()> engine_status) {
        _notify = std::move(notify);
        _checking = std::move(checking);
        _engine_status = std::move(engine_status);
    }
    void notify(const std::string& text) override {
        if (_notify) _notify(text);
    }
    void show_update_checking() override {
        if (_checking) _checking();
    }
    void update_tts_engine_status() override {
        if (_engine_status) _engine_status();
    }

private:
    std::function<void(const std::string&)> _notify;
    std::function<void()> _checking;
    std::function<void()> _engine_status;
};

}  // namespace krv
