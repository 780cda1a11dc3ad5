/*
 * Matches scripted answers to message boxes as they appear. PressLater and QuitLater queue a Press
 * per message id under the mutex, from any thread. The event filter that Start installs on the
 * application takes the front of that queue when a MessageBox with a messageId property is shown.
 * The action then runs on a single-shot main-thread timer: it clicks a button or calls the quit
 * callback. Each shown box uses at most one queued entry.
 */
#include "tools/sim/message_box_presser.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <optional>

#include "richtext/message_box.h"

namespace zp::simtool {

// The filter is removed only while the application object still exists.
MessageBoxPresser::~MessageBoxPresser() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

void MessageBoxPresser::Start() { qApp->installEventFilter(this); }

void MessageBoxPresser::PressLater(int messageId, int button, double seconds) {
    std::lock_guard lock(mutex_);
    pending_[messageId].push_back(Press{button, seconds, false});
}

void MessageBoxPresser::QuitLater(int messageId, double seconds) {
    std::lock_guard lock(mutex_);
    pending_[messageId].push_back(Press{0, seconds, true});
}

bool MessageBoxPresser::eventFilter(QObject* watched, QEvent* event) {
    // Every event is passed on unfiltered, so the box still opens normally.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* box = qobject_cast<MessageBox*>(watched);
    const QVariant id = box != nullptr ? box->property("messageId") : QVariant();
    if (!id.isValid()) return QObject::eventFilter(watched, event);
    std::optional<Press> press;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id.toInt());
        if (it != pending_.end() && !it->second.empty()) {
            press = it->second.front();
            it->second.pop_front();
        }
    }
    // Seconds are rounded to whole milliseconds: 1.2345 s becomes 1235 ms.
    const int delayMs = press ? static_cast<int>(std::lround(press->seconds * 1000.0)) : 0;
    if (press && press->quit) {
        QTimer::singleShot(delayMs, this, [this] {
            if (quit_) quit_();
        });
    } else if (press) {
        // QPointer catches a box destroyed before the timer fires. An unknown button falls back to
        // the default button; when neither exists nothing is clicked.
        QPointer<MessageBox> guarded(box);
        const int button = press->button;
        QTimer::singleShot(delayMs, this, [guarded, button] {
            MessageBox* open = guarded.data();
            if (open == nullptr) return;  // closed meanwhile (a countdown, shutdown)
            QPushButton* target = open->Button(button);
            if (target == nullptr) target = open->Button(open->DefaultButton());
            if (target != nullptr) target->click();
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zp::simtool
