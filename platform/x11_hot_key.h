// A system-wide hot key on X11: a key grab on the root window over a connection of our own, so
// the key reaches us whichever window has the focus. Elsewhere (Wayland, off-screen) it is not
// available and registering it fails quietly, as a key already taken does.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>

class QSocketNotifier;

namespace zp {

class X11HotKey : public QObject {
    Q_OBJECT

public:
    explicit X11HotKey(QObject* parent = nullptr);
    ~X11HotKey() override;

    // modifiers: 1 Alt, 2 Ctrl, 4 Shift; virtualKey: 'A'-'Z', '0'-'9' or F1-F24 (0x70-0x87).
    // False when X11 is not in use, the key is unknown, or another program holds the key.
    bool Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey);
    void Unregister(int id);

signals:
    void Pressed(int id);

private:
    struct Grab {
        std::uint32_t virtualKey = 0;
        int keycode = 0;
        unsigned int mask = 0;
    };
    bool Open();
    int KeycodeOf(std::uint32_t virtualKey) const;
    bool Take(const Grab& grab);
    void ReadEvents();
    void ReadQueuedEventsLater();
    // After the keyboard mapping changed: every key grabbed again at its new keycode.
    void FollowKeyboardMapping();
    void Ungrab(const Grab& grab);

    void* display_ = nullptr;  // Display*, kept opaque so X11's macros stay out of our headers
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, Grab> grabs_;
};

}  // namespace zp
