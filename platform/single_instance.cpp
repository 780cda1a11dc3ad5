#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zp {
namespace {

constexpr char kName[] = "zorvanePennixMutex";
constexpr int kHandOverWaitMs = 2000;
constexpr qint64 kMaxCommandBytes = 16;

// A folder only this user can enter: made with mode 0700 when missing, and refused when it is
// someone else's or others may write into it.
bool MakePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        // A missing parent ("~/.cache" on a fresh account) is made as usual.
        if (!QDir().mkpath(QFileInfo(folder).path()) || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)) {
            return false;
        }
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.constData(), 0700) != 0) {
        return false;
    }
    return true;
}

}  // namespace

QString SingleInstance::DefaultFolder() {
    // The runtime folder is the user's own (Qt checks its owner and mode).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return runtime;
    // Never a fixed name in the shared temporary folder, which another user could take first
    // and answer on: a folder of the user's own instead.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    const QString folder = QDir(cache).filePath(QStringLiteral("zorvanepen"));
    return MakePrivateFolder(folder) ? folder : QString();
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

SingleInstance::~SingleInstance() { StopListening(); }

QString SingleInstance::SocketPath() const {
    return QDir(folder_).filePath(QString::fromLatin1(kName));
}

QString SingleInstance::LockPath() const {
    return QDir(folder_).filePath(QString::fromLatin1(kName) + QStringLiteral(".lock"));
}

SingleInstance::Outcome SingleInstance::Acquire() {
    if (folder_.isEmpty()) {
        return Outcome::Failed;  // no folder of the user's own
    }
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(LockPath());
    // Only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        return Outcome::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();
        return Outcome::Failed;
    }
    lock_.reset();

    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kHandOverWaitMs)) {
        return Outcome::OtherLoading;
    }
    socket.write(QByteArray::number(kRestoreCommand) + '\n');
    socket.flush();
    socket.waitForBytesWritten(kHandOverWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kHandOverWaitMs);
    }
    return Outcome::HandedOver;
}

bool SingleInstance::Listen() {
    if (server_ != nullptr) {
        return true;
    }
    if (folder_.isEmpty() || !lock_) {
        return false;  // the name is not ours to answer on
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a program that died is in the way; the lock says we own the name.
    QLocalServer::removeServer(SocketPath());
    if (!server_->listen(SocketPath())) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::StopListening() {
    if (server_ != nullptr) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

bool SingleInstance::Listening() const { return server_ != nullptr && server_->isListening(); }

void SingleInstance::OnConnection() {
    while (server_ != nullptr && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxCommandBytes) {
                    socket->abort();  // not our protocol
                }
                return;
            }
            const QByteArray line = socket->readLine(kMaxCommandBytes).trimmed();
            bool ok = false;
            const uint command = line.toUInt(&ok);
            // The running program takes exactly one command from a later start.
            if (ok && command == kRestoreCommand) {
                emit CommandReceived(command);
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace zp
