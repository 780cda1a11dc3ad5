#include "platform/kde_change_notice.h"

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>
#include <QString>
#include <QVariant>

namespace zp {
namespace {

// KGlobalSettings' change types and categories, as KDE's libraries number them.
constexpr int kSettingsChanged = 3;
constexpr int kMouseCategory = 0;

using ChangedKeys = QHash<QString, QByteArrayList>;

}  // namespace

bool SendKdeMouseSettingsNotice() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;

    QDBusMessage classic = QDBusMessage::createSignal(QStringLiteral("/KGlobalSettings"),
                                                      QStringLiteral("org.kde.KGlobalSettings"),
                                                      QStringLiteral("notifyChange"));
    classic << kSettingsChanged << kMouseCategory;

    // The keys travel as a{saay}: both types must be known to Qt's D-Bus marshalling.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<ChangedKeys>();
    const ChangedKeys keys{{QStringLiteral("KDE"), {"DoubleClickInterval", "StartDragDist"}}};
    QDBusMessage config = QDBusMessage::createSignal(QStringLiteral("/kdeglobals"),
                                                     QStringLiteral("org.kde.kconfig.notify"),
                                                     QStringLiteral("ConfigChanged"));
    config << QVariant::fromValue(keys);

    // Queued to Qt's own bus thread, which delivers them without our event loop.
    return bus.send(classic) && bus.send(config);
}

}  // namespace zp
