/*
 * Grabs hot keys on the X root window over a connection of its own and turns their presses into
 * Pressed(id). Register opens the connection on first use, maps the key to a keycode and takes the
 * grab in every Lock/NumLock form; a QSocketNotifier on the connection's socket drives ReadEvents,
 * which matches each KeyPress against grabs_ and grabs again after a keyboard mapping change.
 * Every grab and ungrab syncs with the server around a temporary error handler, and all X work
 * stops once the connection is marked lost.
 */
#include "platform/x11_hot_key.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/x11_connection_loss.h"

namespace zp {
namespace {

// Lock and NumLock must not stop the key from working, so each grab is made in all four forms.
constexpr unsigned int kIgnoredMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Set by the error handler during a grab (main thread only).
bool grabRefused = false;

// Only BadAccess, the error for a key another client has grabbed, counts as refused; every error
// is swallowed here, so none reaches the handler that was set before.
int RecordGrabError(Display* /*display*/, XErrorEvent* event) {
    if (event->error_code == BadAccess) {
        grabRefused = true;
    }
    return 0;
}

KeySym KeySymOf(std::uint32_t virtualKey) {
    // Letters, digits and function keys map by offset, e.g. 0x43 ('C') gives XK_A + 2 and 0x72
    // gives XK_F1 + 2, that is F3; any other code has no symbol.
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) {
        return XK_A + (virtualKey - 0x41);
    }
    if (virtualKey >= 0x30 && virtualKey <= 0x39) {
        return XK_0 + (virtualKey - 0x30);
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        return XK_F1 + (virtualKey - 0x70);
    }
    return NoSymbol;
}

unsigned int MaskOf(std::uint32_t modifiers) {
    unsigned int mask = 0;
    if ((modifiers & 0x1) != 0) mask |= Mod1Mask;
    if ((modifiers & 0x2) != 0) mask |= ControlMask;
    if ((modifiers & 0x4) != 0) mask |= ShiftMask;
    return mask;
}

}  // namespace

X11HotKey::X11HotKey(QObject* parent) : QObject(parent) {}

X11HotKey::~X11HotKey() {
    const bool lost = display_ != nullptr && X11ConnectionLost(display_);
    if (!lost) {
        for (const auto& [id, grab] : grabs_) {
            Ungrab(grab);
        }
    }
    grabs_.clear();
    delete notifier_;
    if (display_ != nullptr) {
        ForgetX11Connection(display_);
        if (!lost) XCloseDisplay(static_cast<Display*>(display_));
    }
}

bool X11HotKey::Open() {
    if (display_ != nullptr) {
        return true;
    }
    // Only under the xcb platform is the desktop an X server; elsewhere no connection is opened
    // and Register answers false.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    display_ = display;
    WatchX11Connection(display);
    // Xlib does not read its socket by itself: the notifier calls ReadEvents when the server has
    // sent something.
    notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11HotKey::ReadEvents);
    return true;
}

bool X11HotKey::Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    // Registering an id again first releases its old grab, so one id never holds two keys.
    Unregister(id);
    if (!Open() || X11ConnectionLost(display_)) {
        return false;
    }
    Grab grab;
    grab.virtualKey = virtualKey;
    grab.keycode = KeycodeOf(virtualKey);
    grab.mask = MaskOf(modifiers);
    const bool taken = grab.keycode != 0 && Take(grab);
    if (taken) {
        grabs_[id] = grab;
    }
    ReadQueuedEventsLater();
    return taken;
}

int X11HotKey::KeycodeOf(std::uint32_t virtualKey) const {
    const KeySym symbol = KeySymOf(virtualKey);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(static_cast<Display*>(display_), symbol);
}

bool X11HotKey::Take(const Grab& grab) {
    auto* display = static_cast<Display*>(display_);
    const Window root = DefaultRootWindow(display);
    // The first sync sends earlier requests so their errors do not land in RecordGrabError; the
    // second waits until the server has answered the grabs, so any refusal is recorded before the
    // old handler is put back.
    XSync(display, False);
    grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(RecordGrabError);
    for (unsigned int ignored : kIgnoredMasks) {
        XGrabKey(display, grab.keycode, grab.mask | ignored, root, True, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabRefused) {
        // Another program holds the key: leave it to that one.
        Ungrab(grab);
        return false;
    }
    return true;
}

void X11HotKey::ReadQueuedEventsLater() {
    // XSync reads every event that arrived before its reply into Xlib's queue; the socket
    // then has nothing more to say, so the notifier would not call for them.
    if (display_ != nullptr && XQLength(static_cast<Display*>(display_)) > 0) {
        QMetaObject::invokeMethod(this, &X11HotKey::ReadEvents, Qt::QueuedConnection);
    }
}

void X11HotKey::FollowKeyboardMapping() {
    for (auto it = grabs_.begin(); it != grabs_.end();) {
        Grab& grab = it->second;
        const int keycode = KeycodeOf(grab.virtualKey);
        if (keycode == grab.keycode) {
            ++it;
            continue;
        }
        // The key moved to another keycode: the old grab would catch the wrong key.
        Ungrab(grab);
        grab.keycode = keycode;
        if (keycode != 0 && Take(grab)) {
            ++it;
        } else {
            // A key gone from the keyboard, or now held by another program, is dropped from grabs_
            // and needs a new Register.
            it = grabs_.erase(it);
        }
    }
}

void X11HotKey::Unregister(int id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) {
        return;
    }
    Ungrab(it->second);
    grabs_.erase(it);
    ReadQueuedEventsLater();
}

// Errors are caught as in Take, so releasing a form that was never granted does not reach the
// previous handler.
void X11HotKey::Ungrab(const Grab& grab) {
    if (display_ == nullptr || X11ConnectionLost(display_)) {
        return;
    }
    auto* display = static_cast<Display*>(display_);
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(RecordGrabError);
    for (unsigned int ignored : kIgnoredMasks) {
        XUngrabKey(display, grab.keycode, grab.mask | ignored, DefaultRootWindow(display));
    }
    XSync(display, False);
    XSetErrorHandler(previous);
}

void X11HotKey::ReadEvents() {
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr || X11ConnectionLost(display)) {
        if (notifier_ != nullptr) notifier_->setEnabled(false);  // nothing more will come
        return;
    }
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            // Xlib's keysym tables are updated first, so KeycodeOf in FollowKeyboardMapping sees
            // the new layout.
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingKeyboard) {
                FollowKeyboardMapping();
            }
            continue;
        }
        if (event.type != KeyPress) {
            continue;
        }
        // Only Shift, Control, Mod1 and Mod4 take part, so Lock and NumLock in the state do not
        // stop a match; with Mod4 held the state never equals a grab's mask, since MaskOf never
        // sets Mod4Mask.
        const unsigned int state =
            event.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        std::vector<int> pressed;
        for (const auto& [id, grab] : grabs_) {
            if (static_cast<int>(event.xkey.keycode) == grab.keycode && state == grab.mask) {
                pressed.push_back(id);
            }
        }
        // A receiver may unregister keys: emit after the walk.
        for (int id : pressed) {
            emit Pressed(id);
        }
    }
}

}  // namespace zp
