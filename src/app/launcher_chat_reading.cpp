// The general panel's chat-reading box: building it from the settings, its handlers, its
// status labels and their one-second refresh.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTime>

#include "app/korvane_launcher.h"
#include "speech/blocked_terms_filter.h"
#include "speech/chat_reading_status.h"
#include "speech/component_version.h"
#include "speech/speech_settings.h"
#include "state/blocked_terms.h"

namespace krv {

namespace {

// The cast cuts the fraction toward zero, so 12.9 gives 12 and -12.9 gives -12. A null, a text or
// any other non-number yields the fallback.
int whole_or(const Json& v, int fallback) {
    return v.is_number() ? static_cast<int>(v.get<double>()) : fallback;
}

}  // namespace

// Reads the stored settings into the box's initial values, binds the handlers to this launcher,
// then places the box and fills its labels. The handlers capture this, so the launcher must
// outlive the box.
void KorvaneLauncher::_build_chat_reading_box(QWidget* panel, QVBoxLayout* layout) {
    ui::ChatReadingInitial initial;
    initial.enabled = speech::setting_flag(_state, "tts_enabled", false);
    const Json scope = _state.setting("tts_scope");
    initial.scope = scope.is_null() ? "Herkes" : json_as_text(scope);
    initial.read_username = speech::setting_flag(_state, "tts_read_username", false);
    initial.spam_filter = speech::setting_flag(_state, "tts_spam_filter", false);
    initial.profanity_filter = speech::setting_flag(_state, "tts_profanity_filter_enabled", true);
    const Json terms = _state.setting("tts_blocked_terms");
    // An empty list counts as no list: the box then opens with the default terms, just as it does
    // when nothing is stored.
    if (terms.is_array() && !terms.empty()) {
        for (const auto& t : terms) initial.blocked_terms.push_back(json_as_text(t));
    } else {
        for (auto t : DEFAULT_TTS_BLOCKED_TERMS) initial.blocked_terms.emplace_back(t);
    }
    const Json volume = _state.setting("tts_volume");
    // The setting is a fraction while the box takes a percentage: 0.5 becomes 50. Without a stored
    // number the box starts at 80.
    initial.volume = volume.is_number() ? static_cast<int>(volume.get<double>() * 100.0) : 80;
    initial.rate = whole_or(_state.setting("tts_rate_percent"), 0);
    initial.pitch = whole_or(_state.setting("tts_pitch_hz"), 0);

    ui::ChatReadingCommands commands;
    // The passed flag is ignored because on_tts_change reads the checkbox itself.
    commands.on_enabled = [this](bool) { on_tts_change(); };
    commands.on_scope = [this](const std::string& s) { _chat_reading.store_choice("tts_scope", s); };
    commands.on_read_username = [this](bool on) { _chat_reading.store_choice("tts_read_username", on); };
    commands.on_spam_filter = [this](bool on) { _chat_reading.store_choice("tts_spam_filter", on); };
    commands.on_profanity_filter = [this](bool on) { _chat_reading.store_choice("tts_profanity_filter_enabled", on); };
    // The text is fetched when the command runs, so it holds what the user has typed by then, not
    // the terms the box opened with.
    commands.save_blocked_terms = [this] {
        if (!_chat_box) return;
        const std::string text = _chat_box->tts_blocked_terms_box->toPlainText().toStdString();
        speech::save_tts_blocked_terms_from_ui(&text, _state, _notices);
    };
    commands.test_voice = [this] { test_tts_voice(); };
    commands.run_chat_test = [this] { run_tts_chat_test(); };
    commands.on_volume = [this](int v) { _chat_reading.on_tts_volume(v); };
    // The label texts are composed from _state, so the new value has to go through _chat_reading
    // before the labels are refreshed. The pitch handler keeps the same order.
    commands.on_rate = [this](int v) {
        _chat_reading.on_tts_rate_percent(v);
        update_tts_slider_labels();
    };
    commands.on_pitch = [this](int v) {
        _chat_reading.on_tts_pitch_change(v);
        update_tts_slider_labels();
    };
    // Must be set before the three label updates below, since each of them skips the box while
    // _chat_box is null.
    _chat_box = new ui::ChatReadingBox(panel, initial, std::move(commands));
    auto* holder = new QWidget(panel);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(14, 0, 14, 10);
    h->addWidget(_chat_box);
    // Inserts the holder just before the layout's last item: with three items it takes index 2 and
    // the former last one moves to index 3.
    layout->insertWidget(layout->count() - 1, holder);
    update_tts_status_label();
    update_tts_engine_status();
    update_tts_slider_labels();
}

void KorvaneLauncher::on_tts_change() {
    if (!_chat_box) return;
    _chat_reading.on_tts_change(_chat_box->tts_enable_chk->isChecked());
}

// Gathers the tick, the warm-up, the remaining retry wait, the readiness and the last error into
// one snapshot; tts_status_text alone picks the wording and colour from it.
void KorvaneLauncher::update_tts_status_label() {
    if (!_chat_box) return;
    speech::ChatReadingState s;
    s.box_ticked = _chat_box->tts_enable_chk->isChecked();
    s.warmup_in_progress = _tts.tts_warmup_in_progress();
    s.backoff_remaining_s = _speech_engine.edge_retry_wait_remaining();
    s.engine_ready = _speech_engine.voxora_ready();
    s.has_last_error = !_speech_engine.edge_last_error().empty();
    const auto text = speech::tts_status_text(s);
    _chat_box->set_status(text.text, text.colour);
}

void KorvaneLauncher::update_tts_engine_status() {
    // Both values are rewritten on every call, so a different engine or voice in the settings
    // lasts only until the next refresh.
    _state.set_setting("tts_engine", "edge");
    _state.set_setting("tts_edge_voice", "tr-TR-EmelNeural");
    // The component's version is measured again: a newer copy may have been installed.
    const std::string version = _voxora.version_text();
    const bool ready = speech::voxora_version_is_supported(_voxora.present(), version);
    _speech_engine.set_component_version(version, ready);
    // Tested only here, so that the settings and the engine's component version are brought up to
    // date even when there is no box to show them.
    if (!_chat_box) return;
    speech::EngineState s;
    s.component_ready = ready;
    s.version_text = version;
    s.backoff_remaining_s = _speech_engine.edge_retry_wait_remaining();
    s.warmup_in_progress = _tts.tts_warmup_in_progress();
    const auto text = speech::engine_status_text(s);
    _chat_box->set_engine_status(text.text, text.colour);
}

void KorvaneLauncher::update_tts_slider_labels() {
    if (!_chat_box) return;
    _chat_box->set_slider_labels(speech::tts_rate_label_text(_state), speech::tts_pitch_label_text(_state));
}

// Does nothing once closing has begun. The engine status goes first because it hands the measured
// version to _speech_engine, which the status label then asks for readiness. If the first refresh
// throws, the second is skipped for this tick.
void KorvaneLauncher::_tts_status_tick() {
    if (_app_closing.load()) return;
    try {
        if (_chat_box) {
            update_tts_engine_status();
            update_tts_status_label();
        }
    } catch (...) {
        // A failed refresh waits for the next second.
    }
}

void KorvaneLauncher::test_tts_voice() {
    // Without a box the switch counts as off.
    const bool ticked = _chat_box && _chat_box->tts_enable_chk->isChecked();
    const bool ready = speech::voxora_version_is_supported(_voxora.present(), _voxora.version_text());
    // The callback drops the engine's retry wait and redraws the engine status, so the label does
    // not keep showing a wait that has been cleared. _chat_reading decides whether to run it.
    const auto outcome = _chat_reading.test_tts_voice(ticked, ready, [this] {
        _speech_engine.clear_edge_backoff(false);
        update_tts_engine_status();
    });
    switch (outcome) {
        case speech::VoiceTestOutcome::offline:
            // Being offline sets the persistent notice, whereas the next two outcomes use an
            // ordinary one.
            set_persistent_notice(speech::TTS_TEST_OFFLINE_NOTICE);
            break;
        case speech::VoiceTestOutcome::switched_off:
            notify(speech::TTS_TEST_SWITCH_FIRST_NOTICE);
            break;
        case speech::VoiceTestOutcome::component_not_ready:
            notify(speech::TTS_TEST_COMPONENT_NOTICE);
            break;
        case speech::VoiceTestOutcome::speaking:
            break;
    }
}

// Runs the test on what the controls show now, including blocked terms that were edited but not
// yet saved. The result goes only to the box's test log.
void KorvaneLauncher::run_tts_chat_test() {
    if (!_chat_box) return;
    speech::ChatTestControls c;
    c.comment = _chat_box->tts_test_entry->text().toStdString();
    c.blocked_terms_text = _chat_box->tts_blocked_terms_box->toPlainText().toStdString();
    c.enabled = _chat_box->tts_enable_chk->isChecked();
    // An empty choice leaves the default scope of ChatTestControls in place.
    if (const std::string scope = _chat_box->scope(); !scope.empty()) c.scope = scope;
    c.spam_filter = _chat_box->tts_spam_chk->isChecked();
    c.profanity_filter = _chat_box->tts_profanity_chk->isChecked();
    c.read_username = _chat_box->tts_read_username_chk->isChecked();
    c.moderator = _chat_box->tts_test_moderator_chk->isChecked();
    const auto r = _chat_reading.run_tts_chat_test(c);
    // No result means no log line.
    if (!r) return;
    _chat_box->append_test_log(speech::tts_test_log_line(QTime::currentTime().toString("HH:mm:ss").toStdString(),
                                                         r->allowed, r->user_id, r->comment, r->reason));
}

}  // namespace krv
