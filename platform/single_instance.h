// One running program per user: a lock file, and a local socket named "zorvanePennixMutex" on
// which the running program takes command 40002 (bring the window back) from a later start.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace zp {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        First,         // this start runs the program
        HandedOver,    // another one runs: it was told to come forward; end with 0
        OtherLoading,  // another one is still loading: nothing restored; end with 0
        Failed,        // no lock could be taken at all (folder not writable): run anyway
    };

    // `folder` holds the lock file and the socket; empty: DefaultFolder().
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);

    // The user's runtime folder; without one, "zorvanepen" in the user's cache folder, made
    // private to the user. Empty when neither is usable (Acquire then answers Failed).
    static QString DefaultFolder();
    ~SingleInstance() override;

    Outcome Acquire();
    // Answers later starts from now on; call once the main window exists.
    bool Listen();
    void StopListening();
    bool Listening() const;

    QString SocketPath() const;
    QString LockPath() const;

    static constexpr quint32 kRestoreCommand = 40002;

signals:
    void CommandReceived(quint32 command);

private:
    void OnConnection();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace zp
