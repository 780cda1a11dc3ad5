// SIGTERM, SIGINT and SIGHUP end the program the orderly way (mouse settings back, sensor
// reset, files written) instead of killing it: the signal is turned into a Qt signal on the
// main thread.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace zp {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // One per process; installs the handlers.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void Terminate(int signalNumber);

private:
    void Read();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zp
