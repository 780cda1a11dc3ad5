// Before the graph is built: both USB devices plugged in, the sensor opened, and when it is
// present under another driver, the driver package registered again with the user's consent.
#pragma once

#include <functional>

#include "capture/capture_messages.h"
#include "capture/driver_setup.h"
#include "capture/sensor_capture.h"
#include "settings/records.h"

namespace zp {

// Writes a chosen camera's identity into the parameter record; false when that failed (the
// hook has then said why).
using SaveSensorIdentity = std::function<bool(const SensorIdentity&)>;

// True when the sensor is open and ready; false when start-up must end (one message shown).
// Without `receiverRequired` (a pen whose light is its button) the RF receiver may be absent.
// With `saveIdentity`, a missing sensor makes start-up offer the other cameras present first;
// the one chosen is saved and then taken as the sensor.
// With `missing` (a start with the session, which waits for the camera), a sensor not plugged
// in is no error: nothing is offered or shown, *missing is set and the answer is false.
bool SensorStartupCheck(SensorCapture& engine, const ParamRecord& record, const DriverSetupPaths& paths,
                        CaptureMessages& messages, std::chrono::milliseconds releaseWait = std::chrono::milliseconds(1000),
                        bool receiverRequired = true, const SaveSensorIdentity& saveIdentity = {},
                        bool* missing = nullptr);

}  // namespace zp
