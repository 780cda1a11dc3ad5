/*
 * Tests the single-instance guard with real processes: a probe executable found next to the test
 * binary plays an earlier or a later start against the lock file and local socket in a temporary
 * folder, and the fixture reads the lines it prints. Other cases drive the guard in this process,
 * sending raw payloads to its socket. A parameterized suite unsets the runtime folder, points the
 * temporary and cache folders into a scratch tree, and checks where the guard's default folder
 * lands and when it refuses to use one.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <array>

#include "platform/single_instance.h"

namespace zp {
namespace {

// Two real processes meet through the lock file and the socket in a private folder.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString Probe() const {
        // The build has to place the probe in the same folder as this test executable.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zp_single_instance_probe"));
    }

    // Starts a probe and waits until it printed `until`.
    void Start(QProcess& process, const QString& mode, const QByteArray& until) {
        process.start(Probe(), {folder.path(), mode});
        ASSERT_TRUE(process.waitForStarted(5000));
        QByteArray output;
        // Reads until the marker appears or 5 s pass with no new output.
        while (!output.contains(until) && process.waitForReadyRead(5000)) {
            output += process.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains(until)) << output.constData();
        // Stdout that has been read cannot be read again, so it is kept for tests that look for a
        // line the probe may already have printed.
        seen = output;
    }

    // Runs a later start to its end: its output and exit code.
    std::pair<QByteArray, int> RunSecond() {
        QProcess second;
        second.start(Probe(), {folder.path(), QStringLiteral("second")});
        // On timeout this expectation fails, but the output and exit code are still returned for
        // the callers' checks.
        EXPECT_TRUE(second.waitForFinished(10000));
        return {second.readAllStandardOutput().trimmed(), second.exitCode()};
    }

    // A fresh folder per test, so lock files and sockets from one test never meet another.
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
    // The COMMAND line may have come in the chunk Start read or afterwards, so both are joined
    // before searching.
    EXPECT_TRUE((seen + first.readAllStandardOutput()).contains("COMMAND 40002"));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SingleInstanceTest, SecondStartWhileTheFirstIsLoadingRestoresNothing) {
    QProcess first;
    Start(first, QStringLiteral("loading"), "READY");
    const auto [output, code] = RunSecond();
    EXPECT_EQ(output, QByteArray("OTHER_LOADING"));
    EXPECT_EQ(code, 0);
    // The loading probe only exits on its own 20-second timer, so it is killed.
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
    // Each payload uses its own connection; only the last one may raise CommandReceived, so a
    // different number, text that is not a number and 64 bytes with no line end are all dropped.
    for (const QByteArray& payload : {QByteArray("40001\n"), QByteArray("garbage\n"),
                                      QByteArray(64, 'x'), QByteArray("40002\n")}) {
        QLocalSocket socket;
        socket.connectToServer(guard.SocketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(payload);
        socket.flush();
        socket.waitForBytesWritten(2000);
        // Twenty passes of up to 5 ms give the guard time to read the connection before it is
        // aborted.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        socket.abort();
    }
    EXPECT_EQ(received, (std::vector<quint32>{40002}));
}

// Without a usable runtime folder the lock and the socket go to a folder only this user can
// enter, never to a fixed name in the shared temporary folder.
struct FallbackCase {
    const char* name;
    // What the user's cache folder holds before the start: nothing, the program's folder
    // open to everyone, or a link someone put in its place.
    enum Prepare { Nothing, OpenToAll, Link } prepare;
    // Whether the guard is expected to find a private folder at all.
    bool usable;
};

class SingleInstanceFallback : public ::testing::TestWithParam<FallbackCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // An unset variable reads as a null QByteArray, which lets TearDown unset it again instead
        // of setting it empty.
        saved = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")};
        shared = scratch.filePath(QStringLiteral("shared"));
        cache = scratch.filePath(QStringLiteral("cache"));
        ASSERT_TRUE(QDir().mkpath(shared));
        // The runtime folder Qt would fall back to is taken: a plain file holds its name.
        const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        QFile squatter(QDir(shared).filePath(QStringLiteral("runtime-") + user));
        ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
        qunsetenv("XDG_RUNTIME_DIR");
        // With no runtime folder and TMPDIR pointing at the shared folder, any fallback has to
        // land in the scratch tree, where the checks below can see it.
        qputenv("TMPDIR", shared.toLocal8Bit());
        qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    }
    void TearDown() override {
        const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
        // Restores in the same order the values were saved in.
        for (std::size_t i = 0; i < 3; ++i) {
            if (saved[i].isNull()) {
                qunsetenv(names[i]);
            } else {
                qputenv(names[i], saved[i]);
            }
        }
    }

    QTemporaryDir scratch;
    QString shared;
    QString cache;
    std::array<QByteArray, 3> saved;
};

TEST_P(SingleInstanceFallback, PrivateFolderOfTheUser) {
    const FallbackCase& c = GetParam();
    // The folder the guard is expected to use inside the cache.
    const QString own = QDir(cache).filePath(QStringLiteral("zorvanepen"));
    if (c.prepare == FallbackCase::OpenToAll) {
        ASSERT_TRUE(QDir().mkpath(own));
        // Left open to everyone; the checks below expect the guard to tighten it to 0700.
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    } else if (c.prepare == FallbackCase::Link) {
        const QString elsewhere = QDir(shared).filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QDir().mkpath(cache));
        // A link in place of the folder must make the guard refuse, not write through it.
        ASSERT_TRUE(QFile::link(elsewhere, own));
    }
    // An empty result means no usable folder was found.
    const QString folder = SingleInstance::DefaultFolder();
    SingleInstance guard;
    if (!c.usable) {
        EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
        EXPECT_EQ(guard.Acquire(), SingleInstance::Outcome::Failed);
        EXPECT_FALSE(guard.Listen());
        // Nothing may have been written at the link's target.
        EXPECT_TRUE(QDir(QDir(shared).filePath(QStringLiteral("elsewhere"))).isEmpty());
        return;
    }
    EXPECT_EQ(folder, own);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // Only the owner may read, write or enter it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(guard.Acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(guard.LockPath().startsWith(own + QLatin1Char('/'))) << guard.LockPath().toStdString();
    // The lock must not fall back to a fixed name in the shared folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(shared).filePath(QStringLiteral("zorvanePennixMutex.lock"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleInstanceFallback,
                         ::testing::Values(FallbackCase{"FreshAccount", FallbackCase::Nothing, true},
                                           FallbackCase{"OpenToAll", FallbackCase::OpenToAll, true},
                                           FallbackCase{"LinkInItsPlace", FallbackCase::Link, false}),
                         [](const ::testing::TestParamInfo<FallbackCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zp
