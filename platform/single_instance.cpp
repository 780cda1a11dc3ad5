#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zp {
namespace {

constexpr char kName[] = "zorvanePennixMutex";
constexpr int kHandOverWaitMs = 2000;
constexpr qint64 kMaxCommandBytes = 16;

QString DefaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

}  // namespace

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
