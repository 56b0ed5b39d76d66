/*
 * Runs the component update in the background and turns its result into program state. A start on
 * the UI thread passes the online and back-off tests, then launches one thread that runs the
 * update tool and reloads the component. That thread only returns a result; _complete, posted to
 * the UI thread, changes the error text, the back-off and the view. Two flags follow this: one
 * covers the time until completion has run, the other only the thread.
 */
#include "speech/component_update.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/text_fold.h"
#include "core/utf8_path.h"
#include "speech/component_version.h"
#include "speech/speech_settings.h"
#include "state/setting_keys.h"

namespace krv::speech {

std::string update_exit_error(const std::string& output, int exit_code) {
    const std::string line = platform::last_output_line(output);
    if (!line.empty()) return utf8_prefix(line, 220);
    return std::string(UPDATE_TOOL_NAME) + " çıkış kodu: " + std::to_string(exit_code);
}

ComponentUpdater::ComponentUpdater(Deps deps, ComponentUpdateSettings settings)
    : _p(std::move(deps)), _settings(std::move(settings)) {}

ComponentUpdater::~ComponentUpdater() {
    std::lock_guard lock(_thread_mutex);
    if (_job.joinable()) _job.join();
}

void ComponentUpdater::measure_component_version() {
    _p.engine.set_component_version(_p.voxora.version_text(), _p.voxora.supported());
}

// A retry time already past gives a negative difference, which is reported as 0.
double ComponentUpdater::silent_retry_wait() const {
    return std::max(0.0, _silent_retry_at - _p.clock.now());
}

bool ComponentUpdater::wait_job(double timeout_s) {
    // The steady clock keeps the limit right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (_job_running.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ComponentUpdater::start_voxora_auto_update(bool silent) {
    if (_edge_update_in_progress.load()) return;
    if (!_p.internet_online.load()) {
        if (!silent) _p.view.notify(UPDATE_OFFLINE_NOTICE);
        return;
    }
    // A failed job is not repeated at once by the silent callers (the status refresh asks every
    // second); the user's own request always runs and starts the back-off afresh.
    if (silent && silent_retry_wait() > 0) return;
    if (!silent) {
        _failed_jobs = 0;
        _silent_retry_at = 0.0;
    }
    // Set before the thread exists and cleared only in _complete, so no second job can start while
    // a finished one still waits for its completion.
    _edge_update_in_progress.store(true);
    _edge_update_error.clear();
    _p.view.show_update_checking();

    std::lock_guard lock(_thread_mutex);
    if (_job.joinable()) _job.join();  // the last job has already posted its completion
    // Set before the thread is created, so a wait_job called right after the start does not return
    // at once.
    _job_running.store(true);
    _job = std::thread([this, silent] {
        const UpdateJobResult result = _run_job();
        // The result is captured by value because the job's thread may be gone when the UI thread
        // runs this.
        _p.ui.post_ui([this, silent, result] { _complete(silent, result); });
        // Cleared after the post, so when wait_job returns true the completion is already queued.
        _job_running.store(false);
    });
}

UpdateJobResult ComponentUpdater::_run_job() {
    // An exception that left the thread function would end the whole program, so everything
    // becomes an error result.
    try {
        platform::ChildProcessRequest request;
        request.program = _settings.tool;
        // The tool gets the version now loaded and the lowest one the program accepts as
        // arguments.
        request.args = {"--service",    _settings.service_url, "--dest",      path_to_utf8(_settings.install_dir),
                        "--public-key", _settings.public_key,  "--installed", _p.voxora.version_text(),
                        "--minimum",    VOXORA_MIN_VERSION};
        if (!_settings.ca_bundle.empty()) {
            request.args.push_back("--ca-bundle");
            request.args.push_back(_settings.ca_bundle);
        }
        request.time_limit_s = _settings.time_limit_s;
        // The child watches the program's own closing flag, which keeps the destructor's join from
        // lasting the full time limit.
        request.cancel = &_p.app_closing;
        const platform::ChildProcessResult child = _p.run_child(request);
        using Ending = platform::ChildProcessResult::Ending;
        switch (child.ending) {
            case Ending::timed_out:
                return {false, UPDATE_TIMEOUT_ERROR};
            case Ending::cancelled:
                return {false, "İptal edildi."};
            case Ending::not_started:
                return {false, "OSError: " + utf8_prefix(child.error, 180)};
            case Ending::exited:
                break;
        }
        // A non-zero exit returns before the reload, so the loaded component is left as it was.
        if (child.exit_code != 0) return {false, update_exit_error(child.output, child.exit_code)};

        // The new copy replaces the loaded one, under its trial: the kept old copy goes only
        // once it has loaded, and comes back when it does not.
        _p.voxora.reload();
        // Exit code 0 is not enough: the version actually loaded decides, since the reload may
        // have ended with another copy than the new one.
        if (!_p.voxora.supported()) {
            const std::string version = _p.voxora.version_text();
            return {false,
                    "Güncelleme tamamlandı ancak voxora sürümü " + (version.empty() ? "okunamadı" : version) + "."};
        }
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, std::string("RuntimeError: ") + utf8_prefix(e.what(), 180)};
    } catch (...) {
        return {false, "RuntimeError: bilinmeyen hata"};
    }
}

void ComponentUpdater::_complete(bool silent, const UpdateJobResult& result) {
    _edge_update_in_progress.store(false);
    // Measured on failure as well, because the reload may have changed the loaded copy; it also
    // comes before the notice that shows the engine's version text.
    measure_component_version();
    if (result.ok && _p.voxora.supported()) {
        _edge_update_error.clear();
        _failed_jobs = 0;
        _silent_retry_at = 0.0;
        _p.engine.clear_edge_backoff(true);
        _p.worker.ensure_tts_worker();
        if (setting_flag(_p.state, setting_key::TTS_ENABLED, false)) _p.worker.start_tts_warmup();
        _p.view.update_tts_engine_status();
        if (!silent) _p.view.notify("Edge Türkçe ses hazır • voxora " + _p.engine.edge_version_text());
        return;
    }
    _edge_update_error = result.error.empty() ? std::string(UPDATE_FAILED_ERROR) : result.error;
    _failed_jobs += 1;
    // The wait doubles with each failure in a row: 5, 10, 20, 40, 80 and 160 s, then 300 s, as the
    // seventh would be 320. The exponent stops at 16, so a long series of failures cannot make the
    // power grow without limit.
    const double wait =
        std::min(UPDATE_RETRY_MAX_S, UPDATE_RETRY_FIRST_S * std::pow(2.0, std::min(_failed_jobs - 1, 16)));
    // Silent starts are held until this time on the injected clock; a success or the user's own
    // request sets it back to 0.
    _silent_retry_at = _p.clock.now() + wait;
    _p.view.update_tts_engine_status();
    if (!silent) _p.view.notify("Edge TTS otomatik güncellenemedi: " + utf8_prefix(_edge_update_error, 160));
}

}  // namespace krv::speech
