// Before the graph is built: both USB devices plugged in, the sensor opened, and when it is
// present under another driver, the driver package registered again with the user's consent.
#pragma once

#include "capture/capture_messages.h"
#include "capture/driver_setup.h"
#include "capture/sensor_capture.h"
#include "settings/records.h"

namespace zp {

// True when the sensor is open and ready; false when start-up must end (one message shown).
// Without `receiverRequired` (a pen whose light is its button) the RF receiver may be absent.
bool SensorStartupCheck(SensorCapture& engine, const ParamRecord& record, const DriverSetupPaths& paths,
                        CaptureMessages& messages, std::chrono::milliseconds releaseWait = std::chrono::milliseconds(1000),
                        bool receiverRequired = true);

}  // namespace zp
