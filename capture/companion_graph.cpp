#include "capture/companion_graph.h"

#include <cstdio>

#include "capture/sensor_identity.h"

namespace zp {

namespace {
std::string CompanionError(int32_t result, const char* message) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "(0x%x)%s", static_cast<unsigned>(result), message);
    return buffer;
}
}  // namespace

bool CompanionGraph::Build(DeviceBackend& backend, const VideoDeviceInfo& device) {
    Teardown();
    displayName_ = device.displayName.substr(0, kIdentityTextCapacity);
    int32_t result = kBackendOk;
    device_ = backend.OpenDevice(device, result);
    if (!device_) {
        lastResult_ = result;
        errorText_ = CompanionError(result, "Cannot add vidcap to filtergraph");
        return false;
    }
    DeliveredFormat delivered;
    lastResult_ = device_->PrepareStreaming(delivered);
    if (lastResult_ != kBackendOk) {
        errorText_ = CompanionError(lastResult_, "This graph cannot preview!");
        return false;
    }
    running_ = true;  // counts as built once connected
    // Every frame is thrown away; the companion only needs to run.
    if (device_->StartStreaming([](uint8_t*, std::size_t) {}) != kBackendOk) {
        device_->StopStreaming();
    }
    return true;
}

void CompanionGraph::Teardown() {
    if (device_ && running_) {
        device_->StopStreaming();
    }
    running_ = false;
    device_.reset();
}

}  // namespace zp
