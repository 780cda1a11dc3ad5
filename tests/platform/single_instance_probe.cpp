// Plays one start of the program for the single-instance tests.
//   probe <folder> first    hold the lock, answer later starts, print what they send
//   probe <folder> loading  hold the lock without answering (a program still loading)
//   probe <folder> second   one later start: print the outcome
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "platform/single_instance.h"

namespace {

const char* Name(zp::SingleInstance::Outcome outcome) {
    switch (outcome) {
        case zp::SingleInstance::Outcome::First: return "FIRST";
        case zp::SingleInstance::Outcome::HandedOver: return "HANDED_OVER";
        case zp::SingleInstance::Outcome::OtherLoading: return "OTHER_LOADING";
        case zp::SingleInstance::Outcome::Failed: return "FAILED";
    }
    return "?";
}

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: probe <folder> first|loading|second\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[2]);
    zp::SingleInstance guard(QString::fromLocal8Bit(argv[1]));
    const auto outcome = guard.Acquire();
    Say(Name(outcome));
    if (mode == QLatin1String("second") || outcome != zp::SingleInstance::Outcome::First) {
        return 0;
    }
    if (mode == QLatin1String("first")) {
        if (!guard.Listen()) {
            Say("LISTEN_FAILED");
            return 1;
        }
        QObject::connect(&guard, &zp::SingleInstance::CommandReceived, &app, [](quint32 command) {
            std::printf("COMMAND %u\n", command);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    Say("READY");
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
