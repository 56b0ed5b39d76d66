#pragma once
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

#include "core/event_logs.h"
#include "triggers/mapping_view.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace krv::ui {

class EventLogBlock;

// What the panel's buttons ask for.
struct MappingsPanelCommands {
    std::function<void()> open_gift_dropdown;
    std::function<void(MappingForm)> open_action_picker;
    std::function<void()> add_mapping_gift;
    std::function<void(MappingForm)> add_mapping_simple;
};

// The mappings panel's content: the title, the five form cards (gift, like, follow,
// subscription, share), the list of mapping rows and the five event-kind logs. It holds no
// values of its own beyond what its widgets show; its controller fills it.
class MappingsPanel final : public QWidget {
    Q_OBJECT
public:
    MappingsPanel(QWidget* parent, MappingsPanelCommands commands);

    void set_gift_choice(const QString& display, bool enabled);
    // A null pixmap shows no image; the label never shows text.
    void set_gift_preview(const QPixmap& image);
    void set_action_choice(MappingForm form, const QString& name);
    void set_action_selectors_enabled(bool enabled);
    // One row per mapping in list order; none at all shows "Henüz eşleştirme yok.".
    void add_mapping_row(const QString& text, const QPixmap& image, std::function<void()> on_delete);
    void show_no_mappings();
    // Scrolls the list, and the scroll area holding the panel, to the last mapping row.
    void show_last_row();

    EventLogBlock* log_block(EventLog log) const;
    QPushButton* action_select_btn(MappingForm form) const { return _action_btns[index(form)]; }
    QPushButton* map_btn(MappingForm form) const { return _map_btns[index(form)]; }

    QLabel* title_lbl = nullptr;
    QLabel* gift_select_img = nullptr;
    QPushButton* gift_select_btn = nullptr;
    QLineEdit* like_min_entry = nullptr;
    QScrollArea* mappings_list = nullptr;

private:
    static std::size_t index(MappingForm form) { return static_cast<std::size_t>(form); }
    QWidget* _card(MappingForm form, const QString& title);
    QPushButton* _selector_button(QWidget* parent);

    MappingsPanelCommands _commands;
    QVBoxLayout* _rows = nullptr;
    std::array<QPushButton*, 5> _action_btns{};
    std::array<QPushButton*, 5> _map_btns{};
    std::array<EventLogBlock*, 5> _logs{};
};

}  // namespace krv::ui
