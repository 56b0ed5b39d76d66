#pragma once
#include <QFrame>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace krv::ui {

// What the box shows when it is built (from the settings).
struct ChatReadingInitial {
    bool enabled = false;
    std::string scope = "Herkes";
    bool read_username = false;
    bool spam_filter = false;
    bool profanity_filter = true;
    std::vector<std::string> blocked_terms;  // one per line
    int volume = 80;
    int rate = 0;
    int pitch = 0;
};

// The handlers the box's controls call; each applies at once.
struct ChatReadingCommands {
    std::function<void(bool)> on_enabled;
    std::function<void(const std::string&)> on_scope;
    std::function<void(bool)> on_read_username;
    std::function<void(bool)> on_spam_filter;
    std::function<void(bool)> on_profanity_filter;
    std::function<void()> save_blocked_terms;
    std::function<void()> test_voice;
    std::function<void()> run_chat_test;
    std::function<void(int)> on_volume;
    std::function<void(int)> on_rate;
    std::function<void(int)> on_pitch;
};

// The general panel's chat-reading box: the switch, the scope, the filters, the blocked-terms
// list, the engine rows, the rule-test console and the three sliders.
class ChatReadingBox final : public QFrame {
    Q_OBJECT
public:
    ChatReadingBox(QWidget* parent, const ChatReadingInitial& initial, ChatReadingCommands commands);

    void set_status(const std::string& text, const std::string& colour);
    void set_engine_status(const std::string& text, const std::string& colour);
    void set_slider_labels(const std::string& rate, const std::string& pitch);
    void append_test_log(const std::string& line);
    void clear_test_log();
    // The chosen scope's text; empty when neither button is chosen.
    std::string scope() const;

    QCheckBox* tts_enable_chk = nullptr;
    QLabel* tts_status_lbl = nullptr;
    std::vector<QRadioButton*> tts_scope_radios;
    QCheckBox* tts_read_username_chk = nullptr;
    QCheckBox* tts_spam_chk = nullptr;
    QCheckBox* tts_profanity_chk = nullptr;
    QPlainTextEdit* tts_blocked_terms_box = nullptr;
    QPushButton* save_terms_btn = nullptr;
    QLabel* tts_engine_status_lbl = nullptr;
    QPushButton* tts_voice_test_btn = nullptr;
    QLineEdit* tts_test_entry = nullptr;
    QPushButton* tts_chat_test_btn = nullptr;
    QCheckBox* tts_test_moderator_chk = nullptr;
    QPushButton* clear_test_log_btn = nullptr;
    QPlainTextEdit* tts_test_log = nullptr;
    QSlider* tts_volume = nullptr;
    QSlider* tts_rate_slider = nullptr;
    QLabel* tts_rate_value_lbl = nullptr;
    QSlider* tts_pitch_slider = nullptr;
    QLabel* tts_pitch_value_lbl = nullptr;

private:
    QWidget* _build_console();

    ChatReadingCommands _commands;
    QButtonGroup* _scope_group = nullptr;
};

}  // namespace krv::ui
