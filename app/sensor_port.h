// What the shell needs from the capture layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/frame_sink.h"
#include "settings/records.h"
#include "vision/bitmap_header.h"

namespace zp {

enum class StallCheck { Streaming, Removed, Busy };

class SensorPort {
public:
    virtual ~SensorPort() = default;

    // Device presence and driver check; true when the receiver and the sensor are there and the
    // sensor is bound. Every other outcome has shown its message.
    virtual bool StartupCheck() = 0;
    // A start with the session: a sensor not plugged in yet makes StartupCheck answer false
    // without a message and SensorMissing true, so that the program can wait for it.
    virtual void SetWaitWhenMissing(bool /*wait*/) {}
    virtual bool SensorMissing() const { return false; }
    // False when the pen's light is its button: a missing RF receiver is then no reason to stop.
    virtual void SetReceiverRequired(bool /*required*/) {}
    // Builds and runs the capture graph delivering 320 x 240 frames to the sink.
    virtual bool BuildGraph(FrameSink& sink) = 0;
    virtual std::string ErrorText() const = 0;
    // Stops the graph, resets the image properties and releases the sensor. Safe twice.
    virtual void Stop() = 0;
    // Main thread, on the graph notification: true when the sensor was removed.
    virtual bool IsSensorLost() = 0;
    // Main thread, after Stop: when the same sensor is there again, binds it, builds and runs
    // the capture graph to the sink and gives it the initial settings; false while it is not.
    virtual bool Reconnect(FrameSink& /*sink*/) { return false; }
    // After a failed BuildGraph or Reconnect: when the camera was busy, the text naming the
    // programs that hold it; empty otherwise.
    virtual std::string BusyText() const { return {}; }
    // Main thread, every half second while capture runs: whether the camera still streams, has
    // sent nothing for so long, even after its stream was restarted, that it counts as removed,
    // or could not restart its stream because another program took it meanwhile (BusyText).
    virtual StallCheck CheckStall() { return StallCheck::Streaming; }
    // Main thread, after CheckStall answered Busy: starts the stream again; false when it does
    // not start (BusyText says whether the camera is still taken).
    virtual bool RestartStream() { return false; }
    // Capture thread: the frame begun with TickResponseMonitor has been handled.
    virtual void NoteFrameHandled() {}
    // Main thread, frames held: the stage set tracking runs with, for a sensor that came back.
    virtual void ApplyStageSet(const StageSet& /*set*/) {}

    // Capture thread.
    virtual void ApplyInitialSettings() = 0;
    virtual int32_t TickResponseMonitor() = 0;  // 0 no verdict, 1 slow, 2 normal
    virtual void OnMediaType(const BitmapInfoHeader& header) = 0;  // frame record and spot finder
    virtual void BindFrame(uint8_t* bytes, std::size_t length) = 0;  // the frame record's colour image

    // Main thread, in mode switches: 1 while an alignment runs.
    virtual void SetAutoExposure(bool on) = 0;
    // Main thread, when tracking starts: the frame-rate measurement begins afresh with the next
    // frame, so the slow frames of an alignment never count towards tracking's first verdict.
    virtual void ResetResponseMonitor() = 0;
};

}  // namespace zp
