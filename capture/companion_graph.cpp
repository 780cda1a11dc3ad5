#include "capture/companion_graph.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "capture/sensor_identity.h"

namespace zp {

namespace {
std::string CompanionError(int32_t result, const char* message) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "(0x%x)%s", static_cast<unsigned>(result), message);
    return buffer;
}
}  // namespace

std::optional<FormatCapability> SmallestFormat(const std::vector<FormatCapability>& formats) {
    std::optional<FormatCapability> best;
    auto area = [](const FormatCapability& f) { return static_cast<int64_t>(f.width) * f.height; };
    for (const FormatCapability& f : formats) {
        if (f.format == PixelFormat::Other || f.width <= 0 || f.height <= 0) continue;
        // Compressed frames take a fraction of the bus: any MJPG size beats every raw one.
        const bool compressed = f.format == PixelFormat::MJPG;
        const bool bestCompressed = best && best->format == PixelFormat::MJPG;
        if (!best || (compressed && !bestCompressed) || (compressed == bestCompressed && area(f) < area(*best))) {
            best = f;
        }
    }
    return best;
}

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
    // As little of the bus as the camera allows, so that the sensor still finds bandwidth.
    std::vector<FormatCapability> formats;
    if (device_->ListFormats(formats) == kBackendOk) {
        if (const std::optional<FormatCapability> smallest = SmallestFormat(formats)) {
            device_->SetFormat(*smallest, 0);
        }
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
