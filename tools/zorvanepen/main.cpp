// zorvanepen: the desktop program. Its one option, --autostart, is what the session's autostart
// entry passes: a start with the session waits for a camera not plugged in yet. Qt's standard
// options (such as -platform) still work.
#include <QApplication>
#include <QStringList>

#include "settings/autorun.h"
#include "tools/program/program.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvanepen"));
    zp::ProgramEnvironment environment;
    // Qt has taken its own options out of the arguments by now.
    environment.startedWithSession = QApplication::arguments().contains(QString::fromLatin1(zp::kAutostartOption));
    return zp::RunProgram(qtApp, environment);
}
