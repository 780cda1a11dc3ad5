// zorvanepen: the desktop program. It takes no options of its own; Qt's standard ones (such as
// -platform) still work.
#include <QApplication>

#include "tools/program/program.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvanepen"));
    return zp::RunProgram(qtApp, zp::ProgramEnvironment{});
}
