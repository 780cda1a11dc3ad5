// A second camera run briefly while the sensor's graph is built.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/device_backend.h"

namespace zp {

// The format the companion streams at: the smallest MJPG size when the camera offers MJPG,
// else the smallest size of a format the backend knows; none when nothing qualifies.
std::optional<FormatCapability> SmallestFormat(const std::vector<FormatCapability>& formats);

class CompanionGraph {
public:
    CompanionGraph() = default;
    CompanionGraph(const CompanionGraph&) = delete;
    CompanionGraph& operator=(const CompanionGraph&) = delete;
    ~CompanionGraph() { Teardown(); }

    // Opens the device at its smallest format (SmallestFormat), connects a renderer that
    // discards every frame and runs it. No control is touched. False when it could not be
    // connected.
    bool Build(DeviceBackend& backend, const VideoDeviceInfo& device);
    void Teardown();

    bool Running() const { return running_; }
    const std::string& DisplayName() const { return displayName_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    std::unique_ptr<VideoDevice> device_;
    bool running_ = false;
    int32_t lastResult_ = 0;
    std::string errorText_;
    std::string displayName_;
};

}  // namespace zp
