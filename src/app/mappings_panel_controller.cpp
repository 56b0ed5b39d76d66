/*
 * Builds the mappings panel and carries its form's choices to MappingCommands. build() puts in a
 * new panel, resets the selectors, draws a row for each stored mapping and connects the event
 * logs. Pickers write their choice back through the setters, which update both the kept value and
 * the visible selector. Adding or deleting goes through MappingCommands, whose rebuild callback
 * goes back to the launcher, so the panel may be a different object once a command returns. The
 * panel is held by a QPointer and checked before use outside build().
 */
#include "app/mappings_panel_controller.h"
#include "state/setting_keys.h"

#include <QCoreApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/layout_clear.h"

namespace krv {

namespace {

constexpr int ROW_IMAGE_SIZE = 28;
constexpr std::array<EventLog, 5> PANEL_LOGS = {EventLog::gift, EventLog::like, EventLog::follow, EventLog::sub,
                                                EventLog::share};

// Turns a trigger label back into its form, the reverse of mapping_form_trigger(). A label that
// matches no form counts as share.
MappingForm form_of_trigger(const std::string& label) {
    for (MappingForm form : MAPPING_FORMS) {
        if (label == mapping_form_trigger(form)) return form;
    }
    return MappingForm::share;
}

}  // namespace

// _p is declared before _commands and so is ready when _commands takes the state from it. The
// callbacks capture this, so they hold good only while the controller stays at the same address.
MappingsPanelController::MappingsPanelController(Deps deps)
    : _p(std::move(deps)),
      _commands({_p.state, [this](const std::string& t) { _p.notices.notify(t); },
                 [this](const std::string& title, const std::string& text) { _p.show_popup(title, text); },
                 [this] { _p.build_mappings_panel(); }}) {}

void MappingsPanelController::build(QWidget* panel) {
    auto* layout = qobject_cast<QBoxLayout*>(panel->layout());
    // Everything but the trailing stretch is the previous build. It goes later, as a button
    // of it may be the one whose click is rebuilding the panel right now, and only once the
    // new panel is shown: the panel's height never collapses, so its scroll position stays.
    for (EventLog log : PANEL_LOGS) _p.logs.attach(log, nullptr);

    ui::MappingsPanelCommands commands;
    commands.open_gift_dropdown = [this] { open_gift_dropdown(); };
    commands.open_action_picker = [this](MappingForm form) { open_action_picker_window(form); };
    commands.add_mapping_gift = [this] { add_mapping_gift(); };
    commands.add_mapping_simple = [this](MappingForm form) { add_mapping_simple(mapping_form_trigger(form)); };
    _panel = new ui::MappingsPanel(panel, std::move(commands));
    // Goes in just before the stretch. On a rebuild the layout holds the old panel and the
    // stretch, so count() - 1 is 1 and the order becomes old panel, new panel, stretch; the clear
    // at the end then keeps the last two.
    layout->insertWidget(layout->count() - 1, _panel);

    // Initial values, anew at every build.
    const auto& entries = _p.catalogue.gift_entries();
    // The key map is built from the same entries as the first choice, so the chosen text can be
    // looked up for the preview below and later in add_mapping_gift().
    _gift_key_map = build_gift_key_map(entries);
    _gift_select_var = initial_gift_choice(entries);
    _panel->set_gift_choice(QString::fromStdString(_gift_select_var), !entries.empty());
    update_gift_select_preview();
    // Both scopes go back to "Herkes" in the state store at every build, whatever they held
    // before.
    _p.state.update([](StateStore::Collections& c) {
        c.settings[setting_key::GIFT_SCOPE] = "Herkes";
        c.settings[setting_key::LIKE_SCOPE] = "Herkes";
    });
    _gift_scope_var = _like_scope_var = "Herkes";
    // front() needs at least one name in the list. That first name becomes the choice of every
    // form.
    const std::string first = _p.state.get_action_names().front();
    for (MappingForm form : MAPPING_FORMS) set_action_select_var(form, first);
    const Json like_min = _p.state.setting(setting_key::LIKE_MIN);
    // The field starts at the stored minimum, or at 100 when none is stored.
    _panel->like_min_entry->setText(QString::fromStdString(like_min.is_null() ? "100" : json_as_text(like_min)));

    // Both lists are copied in one read, so the rows and the actions they refer to come from the
    // same moment.
    const auto [mappings, actions] =
        _p.state.read([](const StateStore::Collections& c) { return std::make_pair(c.mappings, c.actions); });
    if (mappings.empty()) _panel->show_no_mappings();
    for (const auto& m : mappings) render_mapping_row(m, actions);

    for (EventLog log : PANEL_LOGS) _p.logs.attach(log, _panel->log_block(log));
    ensure_action_vars();
    _panel->show();
    ui::clear_layout(layout, 2);  // all but the new panel and the trailing stretch
}

std::size_t MappingsPanelController::_mapping_count() const {
    return _p.state.read([](const StateStore::Collections& c) { return c.mappings.size(); });
}

// Scrolls only if the add really stored something: going from 3 mappings to 4 scrolls, while a
// refused add stays at 3 and leaves the view alone. _panel is by now the one the command's rebuild
// put in.
void MappingsPanelController::_show_new_row(std::size_t count_before) {
    if (!_panel || _mapping_count() <= count_before) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the new row's place
    _panel->show_last_row();
}

void MappingsPanelController::render_mapping_row(const Json& mapping, const Json& actions) {
    const MappingRowText row = mapping_row_text(mapping, actions, _p.catalogue);
    // The row's delete callback holds its own copy of the mapping, so it does not depend on the
    // list it was drawn from.
    _panel->add_mapping_row(QString::fromStdString(row.text), _image(row.image_file),
                            [this, mapping] { delete_mapping(mapping); });
}

// Both a mapping without an image file and a file for which no pixmap comes back give an empty
// QPixmap, so callers need no null check.
QPixmap MappingsPanelController::_image(const std::string& file) {
    if (file.empty()) return {};
    const QPixmap* image = _p.pixmaps.pixmap(file, ROW_IMAGE_SIZE, ROW_IMAGE_SIZE);
    return image ? *image : QPixmap();
}

// Brings the kept choices in line with the present action names and then shows them. The selectors
// are enabled only while at least one action can be run.
void MappingsPanelController::ensure_action_vars() {
    ensure_action_choices(_action_vars, _p.state.get_action_names());
    if (!_panel) return;
    for (MappingForm form : MAPPING_FORMS) {
        _panel->set_action_choice(form, QString::fromStdString(_action_vars[index(form)]));
    }
    _panel->set_action_selectors_enabled(!_p.state.get_runnable_actions().empty());
}

void MappingsPanelController::update_gift_select_preview() {
    if (!_panel) return;
    const GiftEntry* entry = selected_gift_entry(_p.catalogue, _gift_key_map, _gift_select_var);
    _panel->set_gift_preview(entry ? _image(entry->img) : QPixmap());
}

void MappingsPanelController::set_gift_select_var(const std::string& display) {
    _gift_select_var = display;
    if (_panel) _panel->set_gift_choice(QString::fromStdString(display), !_p.catalogue.gift_entries().empty());
}

void MappingsPanelController::set_action_select_var(MappingForm form, const std::string& name) {
    _action_vars[index(form)] = name;
    if (_panel) _panel->set_action_choice(form, QString::fromStdString(name));
}

std::string MappingsPanelController::like_min_var() const {
    return _panel ? _panel->like_min_entry->text().toStdString() : std::string();
}

void MappingsPanelController::open_gift_dropdown() {
    if (_p.catalogue.gift_entries().empty()) return;
    _p.pickers.open_gift_picker_window([this](const std::string& display) {
        set_gift_select_var(display);
        // The setter changes only the text, so the picture has to be refreshed separately.
        update_gift_select_preview();
    });
}

void MappingsPanelController::open_action_picker_window(MappingForm form) {
    _p.pickers.open_action_picker_window([this, form](const std::string& name) { set_action_select_var(form, name); });
}

void MappingsPanelController::add_mapping_gift() {
    const std::size_t before = _mapping_count();
    _commands.add_mapping_gift(_gift_key_map, _gift_select_var, action_select_var(MappingForm::gift));
    _show_new_row(before);
}

void MappingsPanelController::add_mapping_simple(const std::string& label) {
    const MappingForm form = form_of_trigger(label);
    const std::size_t before = _mapping_count();
    // Only the like form sends a minimum; the others pass an empty text.
    _commands.add_mapping_simple(label, action_select_var(form), form == MappingForm::like ? like_min_var() : "");
    _show_new_row(before);
}

void MappingsPanelController::delete_mapping(const Json& mapping) {
    _commands.delete_mapping(mapping);
}

}  // namespace krv
