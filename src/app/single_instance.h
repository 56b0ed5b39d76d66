#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/log.h"

namespace krv {

// The exit code of a start that found a copy already running on its app-data folder.
inline constexpr int ALREADY_RUNNING_EXIT_CODE = 3;
inline constexpr const char* INSTANCE_LOCK_FILE_NAME = "krv-vantro.lock";

// One running copy per app-data folder: two copies would overwrite each other's saves, press
// the keys of every gift twice and race on the files they share. The first copy holds a lock
// file in the folder (a lock left by a dead copy is taken over) and listens on a local socket
// named after the folder; a later start finds the lock held, asks that copy to bring its window
// forward and ends without touching the folder's files.
class SingleInstance {
public:
    enum class Start {
        first,            // this copy holds the lock and answers later starts
        already_running,  // another copy runs on this folder and was asked to come forward
        unguarded,        // the lock could not be made (read-only folder, full disk): run anyway
    };

    SingleInstance(std::filesystem::path app_data_dir, const Log& diagnostics);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Makes the app-data folder if it is missing and takes the lock; the outcome is reported
    // on the diagnostics.
    Start claim();
    // Runs on the UI thread for each later start's request; until it is set the requests are
    // only logged.
    void on_bring_forward(std::function<void()> fn) { _bring_forward = std::move(fn); }

private:
    void _listen();
    void _answer(class QLocalSocket* socket);
    bool _ask_running_copy(long long pid);

    std::filesystem::path _app_data_dir;
    Log _log;
    QString _server_name;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
    std::function<void()> _bring_forward;
};

// The local socket's name for an app-data folder: the same folder gives the same name, two
// folders two names.
QString instance_server_name(const std::filesystem::path& app_data_dir);

}  // namespace krv
