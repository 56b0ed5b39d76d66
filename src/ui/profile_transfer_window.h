#pragma once
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krv::ui {

struct ProfileTransferCommands {
    std::function<void()> copy;
    std::function<void()> export_profile;
    std::function<void()> import_profile;
};

// The "Ayar Paylaşımı" window: the export card with its read-only code, the import card with
// the code entry, and the status line. Modal over its parent; the controller decides.
class ProfileTransferWindow final : public QWidget {
    Q_OBJECT
public:
    ProfileTransferWindow(QWidget* parent, ProfileTransferCommands commands);

    void set_status(const std::string& text, const std::string& colour);

    QLineEdit* code_field = nullptr;  // read-only: the exported code
    QPushButton* export_btn = nullptr;
    QPushButton* copy_btn = nullptr;
    QLineEdit* code_entry = nullptr;  // the code to import
    QPushButton* import_btn = nullptr;
    QLabel* status_lbl = nullptr;
};

}  // namespace krv::ui
