#pragma once
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "app/picker_windows.h"
#include "core/notices.h"
#include "state/mapping_commands.h"
#include "state/state_store.h"
#include "triggers/gift_catalogue.h"
#include "triggers/mapping_view.h"
#include "ui/event_log_view.h"
#include "ui/gift_pixmaps.h"
#include "ui/mappings_panel.h"

class QWidget;

namespace krv {

// The mappings panel in the running program: builds it from the state and the gift
// catalogue, keeps its selector values, opens the pickers and hands the form's commands to
// MappingCommands. UI thread only.
class MappingsPanelController {
public:
    struct Deps {
        StateStore& state;
        const GiftCatalogue& catalogue;
        ui::GiftPixmaps& pixmaps;
        Notices& notices;
        PickerWindows& pickers;
        ui::QtEventLogs& logs;
        std::function<void(const std::string& title, const std::string& text)> show_popup;
        // The launcher's rebuild of this panel, run after every change made here.
        std::function<void()> build_mappings_panel;
    };

    explicit MappingsPanelController(Deps deps);

    // Replaces everything inside the panel's content widget (whose layout ends in a stretch)
    // with a fresh panel: selectors at their first choices, the rows, five empty logs.
    void build(QWidget* panel);
    void ensure_action_vars();
    void update_gift_select_preview();
    void open_gift_dropdown();
    void open_action_picker_window(MappingForm form);
    void add_mapping_gift();
    void add_mapping_simple(const std::string& label);
    void delete_mapping(const Json& mapping);

    // The selector values; the pickers write them through the setters.
    const std::string& gift_select_var() const { return _gift_select_var; }
    void set_gift_select_var(const std::string& display);
    const std::string& action_select_var(MappingForm form) const { return _action_vars[index(form)]; }
    void set_action_select_var(MappingForm form, const std::string& name);
    std::string like_min_var() const;
    const std::map<std::string, std::string>& gift_key_map() const { return _gift_key_map; }
    ui::MappingsPanel* panel() const { return _panel.data(); }

private:
    std::size_t _mapping_count() const;
    // After an add, the new (last) row is scrolled into view.
    void _show_new_row(std::size_t count_before);
    static std::size_t index(MappingForm form) { return static_cast<std::size_t>(form); }
    void render_mapping_row(const Json& mapping, const Json& actions);
    QPixmap _image(const std::string& file);

    Deps _p;
    MappingCommands _commands;
    QPointer<ui::MappingsPanel> _panel;
    std::map<std::string, std::string> _gift_key_map;
    std::string _gift_select_var;
    std::array<std::string, 5> _action_vars;
    std::string _gift_scope_var = "Herkes";
    std::string _like_scope_var = "Herkes";
};

}  // namespace krv
