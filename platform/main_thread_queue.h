// Work handed to the main thread from any thread, run there one item per event, in order.
// The items travel through our own locked queue rather than inside Qt's posted events, so the
// hand-over is visible to the thread checker too.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace zp {

class MainThreadQueue : public QObject {
    Q_OBJECT

public:
    // Lives on the main thread.
    explicit MainThreadQueue(QObject* parent = nullptr) : QObject(parent) {}

    void Push(std::function<void()> work);

private:
    Q_INVOKABLE void RunOne();

    std::mutex mutex_;
    std::deque<std::function<void()>> items_;
};

}  // namespace zp
