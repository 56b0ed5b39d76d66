#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QThread>
#include <system_error>

#include "core/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace krv {

namespace {

constexpr char BRING_FORWARD_REQUEST[] = "bring-forward\n";
constexpr char BRING_FORWARD_ANSWER[] = "ok\n";
// The running copy takes the lock a moment before it listens; a start in that moment tries again.
constexpr int CONNECT_ATTEMPTS = 5;
constexpr int CONNECT_WAIT_MS = 1000;
constexpr int CONNECT_RETRY_PAUSE_MS = 200;
// The answer only lets the running copy log the request before this copy ends; a busy copy
// still finds the request waiting once its event loop runs again.
constexpr int ANSWER_WAIT_MS = 3000;
constexpr qint64 MAX_REQUEST_BYTES = 64;

QString qt_path(const std::filesystem::path& path) {
    return QString::fromStdString(path_to_utf8(path));
}

}  // namespace

QString instance_server_name(const std::filesystem::path& app_data_dir) {
    std::error_code ec;
    // Symbolic links and relative spellings of one folder give one name.
    auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(app_data_dir, ec), ec);
    if (ec) folder = app_data_dir;
    QString key = qt_path(folder.lexically_normal());
#ifdef _WIN32
    key = key.toLower();  // Windows folder names ignore letter case
#endif
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("krv-vantro-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::SingleInstance(std::filesystem::path app_data_dir, const Log& diagnostics)
    : _app_data_dir(std::move(app_data_dir)),
      _log(diagnostics.area("KRV APP")),
      _lock(qt_path(_app_data_dir / INSTANCE_LOCK_FILE_NAME)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::claim() {
    std::error_code ec;
    std::filesystem::create_directories(_app_data_dir, ec);
    _server_name = instance_server_name(_app_data_dir);
    // The lock is held for the program's whole life: only a dead holder makes it stale, never its age.
    _lock.setStaleLockTime(0);
    if (_lock.tryLock(0)) {
        _listen();
        return Start::first;
    }
    if (_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        _lock.getLockInfo(&pid, &host, &app);
        if (_ask_running_copy(pid)) {
            _log.line("KRV VANTRO PC zaten çalışıyor; açık pencere öne getirildi.");
            return Start::already_running;
        }
        _log.line("single-copy lock in " + path_to_utf8(_app_data_dir) + " is held by process " + std::to_string(pid) +
                  ", which does not answer; starting without the lock");
        return Start::unguarded;
    }
    const char* reason = _lock.error() == QLockFile::PermissionError ? "no permission to write there"
                                                                     : "the lock file cannot be written";
    _log.line("single-copy lock not made in " + path_to_utf8(_app_data_dir) + " (" + reason +
              "); starting without the lock");
    return Start::unguarded;
}

void SingleInstance::_listen() {
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // This copy holds the lock, so a socket of this name was left by a copy that died.
    QLocalServer::removeServer(_server_name);
    if (!_server->listen(_server_name)) {
        _log.line("later starts cannot reach this copy: " + _server->errorString().toStdString());
        return;
    }
    QObject::connect(_server.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) _answer(socket);
    });
}

void SingleInstance::_answer(QLocalSocket* socket) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read_request = [this, socket] {
        if (socket->bytesAvailable() > MAX_REQUEST_BYTES) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine()) return;
        const bool wanted = socket->readLine() == BRING_FORWARD_REQUEST;
        if (wanted) {
            _log.line("another start asked this copy to bring its window forward");
            socket->write(BRING_FORWARD_ANSWER);
        }
        socket->disconnectFromServer();
        if (wanted && _bring_forward) _bring_forward();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, read_request);
    if (socket->bytesAvailable() > 0) read_request();
}

bool SingleInstance::_ask_running_copy([[maybe_unused]] long long pid) {
#ifdef _WIN32
    // Windows lets a process take the foreground only when the one in front allows it.
    if (pid > 0) AllowSetForegroundWindow(static_cast<DWORD>(pid));
#endif
    for (int attempt = 0; attempt < CONNECT_ATTEMPTS; ++attempt) {
        if (attempt > 0) QThread::msleep(CONNECT_RETRY_PAUSE_MS);
        QLocalSocket socket;
        socket.connectToServer(_server_name);
        if (!socket.waitForConnected(CONNECT_WAIT_MS)) continue;
        const qint64 size = sizeof BRING_FORWARD_REQUEST - 1;
        if (socket.write(BRING_FORWARD_REQUEST, size) != size) continue;
        socket.waitForBytesWritten(CONNECT_WAIT_MS);
        socket.waitForReadyRead(ANSWER_WAIT_MS);
        return true;
    }
    return false;
}

}  // namespace krv
