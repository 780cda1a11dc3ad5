// Presses a button of a message box the program really shows, some time after it opened, or
// ends the run while it is open: the scripted answers that leave a box open a while, so that the
// program runs on (frames arrive, timers fire, the quit request comes) while its box waits for
// the user. The answerer, on the thread that asks for the box, announces what to do; the box
// itself opens on the main thread.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace zp::simtool {

class MessageBoxPresser final : public QObject {
    Q_OBJECT

public:
    MessageBoxPresser() = default;
    ~MessageBoxPresser() override;

    void Start();  // main thread
    // The next box of this message id that opens gets `button` pressed `seconds` after it
    // opened (any thread; before the box is shown).
    void PressLater(int messageId, int button, double seconds);
    // The next box of this message id that opens is left open and `quit` is called `seconds`
    // after it opened (any thread; before the box is shown).
    void QuitLater(int messageId, double seconds);
    void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        int button = 0;
        double seconds = 0.0;
        bool quit = false;
    };

    std::function<void()> quit_;

    std::mutex mutex_;
    std::map<int, std::deque<Press>> pending_;
};

}  // namespace zp::simtool
