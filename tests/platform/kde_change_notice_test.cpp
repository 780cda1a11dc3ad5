// Writing KDE's double-click and drag settings tells the running applications on the session
// bus, on apply and on restore. The bus is a private dbus-daemon of the test.
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/desktop_mouse_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zp {

// Records the two notices as they arrive on the bus.
class NoticeListener : public QObject {
    Q_OBJECT

public:
    // One (type, category) pair for each notifyChange signal received.
    std::vector<std::pair<int, int>> classic;
    // For each ConfigChanged message, the changed key names under each group name.
    std::vector<QHash<QString, QByteArrayList>> config;

public slots:
    void OnNotifyChange(int type, int category) { classic.emplace_back(type, category); }
    void OnConfigChanged(const QDBusMessage& message) {
        QHash<QString, QByteArrayList> keys;
        // The first argument is demarshalled into a hash. The metatypes registered below must
        // exist before the signal arrives.
        message.arguments().value(0).value<QDBusArgument>() >> keys;
        config.push_back(keys);
    }
};

namespace {

// This polls the predicate and spins Qt's event loop in 20 ms slices, so queued D-Bus signals
// reach the slots. It returns false once ms (default 5000) have passed without the predicate
// holding.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(KdeChangeNotice, ApplyAndRestoreEachTellTheSessionBus) {
    if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no dbus-daemon (Debian package dbus-daemon)";
    }
    test::TempFolder folder;
    const std::string socket = (folder.Path() / "bus").string();
    const std::string address = "unix:path=" + socket;
    // The private bus listens on a socket inside the test's temporary folder.
    const pid_t daemon = test::SpawnQuiet({"dbus-daemon", "--session", "--nofork", "--address=" + address});
    ASSERT_GT(daemon, 0);
    // Stopped however the test ends, a failed assertion included.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> stopDaemon(&daemon, [](const pid_t* pid) {
        test::StopChild(*pid);
    });
    // This waits up to 100 × 50 ms, that is 5 s, for the daemon to create its socket.
    for (int wait = 0; wait < 100 && !std::filesystem::exists(socket); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the private bus did not come up";
    // Before Qt's session bus is first used: the program's code reaches this bus.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);

    // These are static because QCoreApplication needs argc and argv to stay valid for its whole
    // life.
    static int argc = 1;
    static char name[] = "platform_kde_notice_tests";
    static char* argv[] = {name, nullptr};
    {
        QCoreApplication app(argc, argv);
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<QHash<QString, QByteArrayList>>();
        // A separately named connection to the private bus, closed by name at the end of the
        // block.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("listener"));
        ASSERT_TRUE(bus.isConnected());
        NoticeListener listener;
        // An empty service name takes the signal from any sender.
        ASSERT_TRUE(bus.connect(QString(), QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"),
                                QStringLiteral("notifyChange"), &listener, SLOT(OnNotifyChange(int, int))));
        ASSERT_TRUE(bus.connect(QString(), QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                                QStringLiteral("ConfigChanged"), &listener, SLOT(OnConfigChanged(QDBusMessage))));

        const MouseSettings users{300, 0, 0, 10, 10};
        const MouseSettings wide{900, 0, 0, 20, 20};
        // The counts taken before each write let each pass wait for its own two notices.
        for (const MouseSettings& settings : {wide, users}) {  // apply, then restore
            const std::size_t before = listener.classic.size();
            ASSERT_TRUE(WriteDesktopMouseSettings(MouseSettingsHome::Kde, settings));
            ASSERT_TRUE(WaitFor([&] { return listener.classic.size() > before && listener.config.size() > before; }))
                << "no change notice after writing " << settings.doubleClickTime << " ms";
            // KGlobalSettings: settings changed (3), mouse category (0).
            EXPECT_EQ(listener.classic.back(), std::make_pair(3, 0));
            // The config notice must name exactly the two keys under the KDE group, in this order.
            EXPECT_EQ(listener.config.back().value(QStringLiteral("KDE")),
                      QByteArrayList({"DoubleClickInterval", "StartDragDist"}));
        }
        // One classic notice per write, with no duplicates across apply and restore.
        EXPECT_EQ(listener.classic.size(), 2U);
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zp

#include "kde_change_notice_test.moc"
