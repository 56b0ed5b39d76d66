/*
 * Connects the chat-reading box to the speech parts. build() fills the box from the stored
 * settings and wires its controls to handlers that store a change or start a test. The label
 * methods gather the state of the engine, the worker and the updater and write the resulting text
 * and colour to the box, both on request and from the refresh timer. The box is held by a QPointer
 * that turns null when Qt destroys it, so code that touches it checks _box first.
 */
#include "app/chat_reading_controller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/voice_name.h"
#include "speech/blocked_terms_filter.h"
#include "speech/chat_reading_status.h"
#include "speech/speech_settings.h"
#include "state/blocked_terms.h"
#include "state/setting_keys.h"
#include "ui/widget_helpers.h"

namespace krv {

namespace {

// A slider's start position from its setting (the whole part), within the slider's range; the
// value is limited before it becomes an int.
int slider_start(const Json& v, double scale, int lo, int hi, int fallback) {
    if (!v.is_number()) return fallback;
    const double value = v.get<double>() * scale;
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined, so it
    // takes the fallback too.
    if (std::isnan(value)) return fallback;
    return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

// Deps holds references, so the objects behind them must outlive the controller. The timer is a
// member, so its connection ends together with the captured this.
ChatReadingController::ChatReadingController(Deps deps) : _p(deps) {
    QObject::connect(&_refresh, &QTimer::timeout, [this] { _tts_status_tick(); });
}

void ChatReadingController::build(QWidget* panel, QVBoxLayout* layout) {
    ui::ChatReadingInitial initial;
    initial.enabled = speech::setting_flag(_p.state, setting_key::TTS_ENABLED, false);
    const Json scope = _p.state.setting(setting_key::TTS_SCOPE);
    // With no stored scope the box starts on "Herkes".
    initial.scope = scope.is_null() ? "Herkes" : json_as_text(scope);
    initial.read_username = speech::setting_flag(_p.state, setting_key::TTS_READ_USERNAME, false);
    initial.spam_filter = speech::setting_flag(_p.state, setting_key::TTS_SPAM_FILTER, false);
    initial.profanity_filter = speech::setting_flag(_p.state, setting_key::TTS_PROFANITY_FILTER_ENABLED, true);
    const Json terms = _p.state.setting(setting_key::TTS_BLOCKED_TERMS);
    // A missing, non-array or empty list fills the box with the default terms instead.
    if (terms.is_array() && !terms.empty()) {
        for (const auto& t : terms) initial.blocked_terms.push_back(json_as_text(t));
    } else {
        for (auto t : DEFAULT_TTS_BLOCKED_TERMS) initial.blocked_terms.emplace_back(t);
    }
    const Json volume = _p.state.setting(setting_key::TTS_VOLUME);
    // The stored volume is a fraction and the slider runs in percent: 0.8 starts at 80, 1.5 is
    // held at 100, and a value that is not a number starts at 80.
    initial.volume = slider_start(volume, 100.0, 0, 100, 80);
    // Rate and pitch are stored in the slider's own unit, so the scale is 1: a stored 70 starts at
    // 50, and a missing value starts at 0.
    initial.rate = slider_start(_p.state.setting(setting_key::TTS_RATE_PERCENT), 1.0, -50, 50, 0);
    initial.pitch = slider_start(_p.state.setting(setting_key::TTS_PITCH_HZ), 1.0, -50, 50, 0);

    ui::ChatReadingCommands commands;
    // The passed value is ignored; on_tts_change() reads the check box itself, so it can also be
    // called without an argument.
    commands.on_enabled = [this](bool) { on_tts_change(); };
    commands.on_scope = [this](const std::string& s) { _p.settings.store_choice(setting_key::TTS_SCOPE, s); };
    commands.on_read_username = [this](bool on) { _p.settings.store_choice(setting_key::TTS_READ_USERNAME, on); };
    commands.on_spam_filter = [this](bool on) { _p.settings.store_choice(setting_key::TTS_SPAM_FILTER, on); };
    commands.on_profanity_filter = [this](bool on) {
        _p.settings.store_choice(setting_key::TTS_PROFANITY_FILTER_ENABLED, on);
    };
    commands.save_blocked_terms = [this] {
        // The command runs long after build(), when the box may already be gone.
        if (!_box) return;
        const std::string text = _box->tts_blocked_terms_box->toPlainText().toStdString();
        speech::save_tts_blocked_terms_from_ui(&text, _p.state, _p.notices);
    };
    commands.test_voice = [this] { test_tts_voice(); };
    commands.run_chat_test = [this] { run_tts_chat_test(); };
    commands.on_volume = [this](int v) { _p.settings.on_tts_volume(v); };
    commands.on_rate = [this](int v) {
        // The setting is handled first, because the label text is then made from the state and not
        // from v.
        _p.settings.on_tts_rate_percent(v);
        update_tts_slider_labels();
    };
    commands.on_pitch = [this](int v) {
        _p.settings.on_tts_pitch_change(v);
        update_tts_slider_labels();
    };
    _box = new ui::ChatReadingBox(panel, initial, std::move(commands));
    layout->insertWidget(layout->count() - 1, ui::with_margins(_box, 14, 0, 10));
    // These follow the assignment of _box, since without a box none of them can write a label.
    update_tts_status_label();
    update_tts_engine_status();
    update_tts_slider_labels();
}

void ChatReadingController::on_tts_change() {
    if (!_box) return;
    _p.settings.on_tts_change(_box->tts_enable_chk->isChecked());
}

// Collects a snapshot from the check box, the worker and the engine; speech::tts_status_text()
// alone decides which of these conditions wins the label.
void ChatReadingController::update_tts_status_label() {
    if (!_box) return;
    speech::ChatReadingState s;
    s.box_ticked = _box->tts_enable_chk->isChecked();
    s.warmup_in_progress = _p.worker.tts_warmup_in_progress();
    s.backoff_remaining_s = _p.engine.edge_retry_wait_remaining();
    s.engine_ready = _p.engine.voxora_ready();
    s.has_last_error = !_p.engine.edge_last_error().empty();
    const auto text = speech::tts_status_text(s);
    _box->set_status(text.text, text.colour);
}

void ChatReadingController::update_tts_engine_status() {
    speech::EngineState s;
    // While an update runs, the component is not measured, and the version, readiness and error
    // fields keep their defaults.
    if (_p.updater.update_in_progress()) {
        s.update_running = true;
    } else {
        // The component's version is measured again: a newer copy may have been installed.
        _p.updater.measure_component_version();
        s.version_text = _p.engine.edge_version_text();
        s.component_ready = _p.voxora.supported();
        s.last_update_error = _p.updater.update_error();
        s.load_notice = _p.voxora.load_notice();
    }
    // The measurement above takes place even with no box; only the label needs one.
    if (!_box) return;
    s.backoff_remaining_s = _p.engine.edge_retry_wait_remaining();
    s.warmup_in_progress = _p.worker.tts_warmup_in_progress();
    const auto text = speech::engine_status_text(s);
    _box->set_engine_status(text.text, text.colour);
}

void ChatReadingController::show_update_checking() {
    if (_box) _box->set_engine_status(speech::UPDATE_CHECKING_TEXT, speech::STATUS_WAIT_COLOUR);
}

void ChatReadingController::update_tts_slider_labels() {
    if (!_box) return;
    _box->set_slider_labels(speech::tts_rate_label_text(_p.state), speech::tts_pitch_label_text(_p.state));
}

// Writes the two default settings on each call, then starts a repair only if no update is running,
// the component is not supported and the internet is up.
void ChatReadingController::_keep_engine_current() {
    // The one voice there is stays pinned, whatever wrote these settings meanwhile.
    _p.state.set_setting(setting_key::TTS_ENGINE, setting_default(setting_key::TTS_ENGINE));
    _p.state.set_setting(setting_key::TTS_EDGE_VOICE, setting_default(setting_key::TTS_EDGE_VOICE));
    // Missing or outdated while online: repaired in the background (the updater spaces out
    // silent retries after a failure).
    if (_p.updater.update_in_progress() || _p.voxora.supported() || !_p.internet_online.load()) return;
    // The background repair passes true; test_tts_voice() passes false for an update that the
    // user's own click leads to.
    _p.updater.start_voxora_auto_update(true);
}

void ChatReadingController::_tts_status_tick() {
    // Checked before anything else, so a tick that arrives during shutdown neither writes settings
    // nor starts an update.
    if (_p.app_closing.load()) return;
    try {
        if (_box) {
            _keep_engine_current();
            update_tts_engine_status();
            update_tts_status_label();
        }
    } catch (...) {
        // A failed refresh waits for the next second.
    }
}

void ChatReadingController::test_tts_voice() {
    // With no box, the switch counts as off.
    const bool ticked = _box && _box->tts_enable_chk->isChecked();
    // The version is measured again before the test decides.
    _p.updater.measure_component_version();
    // The settings object decides the outcome from the switch and the component's readiness. The
    // callback it receives clears the engine's retry wait and redraws the engine label, so the
    // label does not go on showing the old wait.
    const auto outcome = _p.settings.test_tts_voice(ticked, _p.voxora.supported(), [this] {
        _p.engine.clear_edge_backoff(false);
        update_tts_engine_status();
    });
    switch (outcome) {
        case speech::VoiceTestOutcome::offline:
            // Being offline sets a persistent notice, while the other refusals use notify().
            _p.notices.set_persistent_notice(speech::TTS_TEST_OFFLINE_NOTICE);
            break;
        case speech::VoiceTestOutcome::switched_off:
            _p.notices.notify(speech::TTS_TEST_SWITCH_FIRST_NOTICE);
            break;
        case speech::VoiceTestOutcome::component_not_ready:
            _p.notices.notify(speech::TTS_TEST_COMPONENT_NOTICE);
            // A component that is not ready also starts an update, besides the notice.
            _p.updater.start_voxora_auto_update(false);
            break;
        case speech::VoiceTestOutcome::speaking:
            break;
    }
}

// Takes the values from the controls as they stand, so blocked terms typed but not yet saved are
// passed to the test as well.
void ChatReadingController::run_tts_chat_test() {
    if (!_box) return;
    speech::ChatTestControls c;
    c.comment = _box->tts_test_entry->text().toStdString();
    c.blocked_terms_text = _box->tts_blocked_terms_box->toPlainText().toStdString();
    c.enabled = _box->tts_enable_chk->isChecked();
    // An empty scope is not copied, which leaves the default of ChatTestControls in place.
    if (const std::string scope = _box->scope(); !scope.empty()) c.scope = scope;
    c.spam_filter = _box->tts_spam_chk->isChecked();
    c.profanity_filter = _box->tts_profanity_chk->isChecked();
    c.read_username = _box->tts_read_username_chk->isChecked();
    c.moderator = _box->tts_test_moderator_chk->isChecked();
    const auto r = _p.settings.run_tts_chat_test(c);
    // No result means no log line; otherwise the line carries the local time, the verdict and its
    // reason.
    if (!r) return;
    _box->append_test_log(speech::tts_test_log_line(QTime::currentTime().toString("HH:mm:ss").toStdString(), r->allowed,
                                                    r->user_id, r->comment, r->reason));
}

}  // namespace krv
