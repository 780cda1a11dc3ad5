#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/single_instance.h"

namespace zp {
namespace {

// Two real processes meet through the lock file and the socket in a private folder.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString Probe() const {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zp_single_instance_probe"));
    }

    // Starts a probe and waits until it printed `until`.
    void Start(QProcess& process, const QString& mode, const QByteArray& until) {
        process.start(Probe(), {folder.path(), mode});
        ASSERT_TRUE(process.waitForStarted(5000));
        QByteArray output;
        while (!output.contains(until) && process.waitForReadyRead(5000)) {
            output += process.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains(until)) << output.constData();
        seen = output;
    }

    // Runs a later start to its end: its output and exit code.
    std::pair<QByteArray, int> RunSecond() {
        QProcess second;
        second.start(Probe(), {folder.path(), QStringLiteral("second")});
        EXPECT_TRUE(second.waitForFinished(10000));
        return {second.readAllStandardOutput().trimmed(), second.exitCode()};
    }

    QTemporaryDir folder;
    QByteArray seen;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverAndExitsWithZero) {
    QProcess first;
    Start(first, QStringLiteral("first"), "READY");
    const auto [output, code] = RunSecond();
    EXPECT_EQ(output, QByteArray("HANDED_OVER"));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE((seen + first.readAllStandardOutput()).contains("COMMAND 40002"));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SingleInstanceTest, SecondStartWhileTheFirstIsLoadingRestoresNothing) {
    QProcess first;
    Start(first, QStringLiteral("loading"), "READY");
    const auto [output, code] = RunSecond();
    EXPECT_EQ(output, QByteArray("OTHER_LOADING"));
    EXPECT_EQ(code, 0);
    first.kill();
    first.waitForFinished(5000);
}

TEST_F(SingleInstanceTest, LockOfAProgramThatDiedDoesNotBlock) {
    QProcess first;
    Start(first, QStringLiteral("first"), "READY");
    first.kill();  // no clean-up: the lock file and the socket stay behind
    first.waitForFinished(5000);
    SingleInstance guard(folder.path());
    EXPECT_EQ(guard.Acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(guard.Listen());  // the stale socket is replaced
}

TEST_F(SingleInstanceTest, OnlyTheRestoreCommandIsTaken) {
    SingleInstance guard(folder.path());
    ASSERT_EQ(guard.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(guard.Listen());
    std::vector<quint32> received;
    QObject::connect(&guard, &SingleInstance::CommandReceived,
                     [&](quint32 command) { received.push_back(command); });
    for (const QByteArray& payload : {QByteArray("40001\n"), QByteArray("garbage\n"),
                                      QByteArray(64, 'x'), QByteArray("40002\n")}) {
        QLocalSocket socket;
        socket.connectToServer(guard.SocketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(payload);
        socket.flush();
        socket.waitForBytesWritten(2000);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        socket.abort();
    }
    EXPECT_EQ(received, (std::vector<quint32>{40002}));
}

}  // namespace
}  // namespace zp
