// Where the capture graph reports that an event is waiting (the main window in the program).
#pragma once

namespace zp {

// The graph notification message number the main window receives.
inline constexpr unsigned kGraphNotifyMessage = 0x8001;

class GraphNotifyTarget {
public:
    virtual ~GraphNotifyTarget() = default;
    // Posts the graph notification; called on any thread, must not block. The receiver then
    // calls SensorCapture::IsSensorLost on the main thread.
    virtual void PostGraphNotification() = 0;
};

}  // namespace zp
