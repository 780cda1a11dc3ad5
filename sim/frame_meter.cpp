/*
 * Decorates a device backend so that every device it opens passes its frame callback through a
 * shared FrameMeter. MeteredDevice forwards each call unchanged to the inner device, except
 * StartStreaming, whose callback the meter wraps, and SetEventCallback, which renames the event
 * source. The wrapped callback asks the probes whether the program will take the frame and whether
 * it is tracking, bumps atomic counters and times the inner callback. NoteFrameIndex is fed
 * separately with the sensor's frame numbers, so that gaps count as skipped frames.
 */
#include "sim/frame_meter.h"

#include <chrono>

namespace zp::sim {
namespace {

class MeteredDevice final : public VideoDevice {
public:
    // The meter is shared with the backend, so counts from every device it opens add up in one
    // meter.
    MeteredDevice(std::unique_ptr<VideoDevice> inner, std::shared_ptr<FrameMeter> meter)
        : inner_(std::move(inner)), meter_(std::move(meter)) {}

    int32_t ListFormats(std::vector<FormatCapability>& out) override { return inner_->ListFormats(out); }
    int32_t SetFormat(const FormatCapability& format, int32_t fps) override {
        return inner_->SetFormat(format, fps);
    }
    int32_t PrepareStreaming(DeliveredFormat& delivered) override {
        return inner_->PrepareStreaming(delivered);
    }
    int32_t StartStreaming(FrameCallback onFrame) override {
        return inner_->StartStreaming(meter_->Wrap(std::move(onFrame)));
    }
    int32_t StopStreaming() override { return inner_->StopStreaming(); }
    void SetEventCallback(DeviceEventCallback onEvent) override {
        // An empty callback is passed on as null rather than wrapped, so the inner device sees the
        // callback cleared.
        if (!onEvent) {
            inner_->SetEventCallback(nullptr);
            return;
        }
        // The capture layer knows this device, not the one inside: events name the wrapper.
        inner_->SetEventCallback([this, onEvent = std::move(onEvent)](const DeviceEvent& event) {
            DeviceEvent named = event;
            if (named.source == inner_.get()) named.source = this;
            onEvent(named);
        });
    }
    bool QueryControl(ControlId id, ControlRange& range) override { return inner_->QueryControl(id, range); }
    bool GetControl(ControlId id, int32_t& value) override { return inner_->GetControl(id, value); }
    bool SetControl(ControlId id, int32_t value) override { return inner_->SetControl(id, value); }
    int32_t OpenControlChannel() override { return inner_->OpenControlChannel(); }
    void CloseControlChannel() override { inner_->CloseControlChannel(); }
    bool GetExtensionControl(uint8_t selector, int32_t& value, uint32_t& capabilities) override {
        return inner_->GetExtensionControl(selector, value, capabilities);
    }
    bool SetExtensionControl(uint8_t selector, int32_t value) override {
        return inner_->SetExtensionControl(selector, value);
    }

private:
    std::unique_ptr<VideoDevice> inner_;
    std::shared_ptr<FrameMeter> meter_;
};

}  // namespace

void FrameMeter::SetProbes(Probes probes) {
    std::lock_guard lock(mutex_);
    probes_ = std::move(probes);
}

void FrameMeter::NoteFrameIndex(uint64_t index) {
    std::lock_guard lock(mutex_);
    // The first index only sets the baseline. After that, a jump from 10 to 14 adds 3 skipped
    // frames, and a repeated or backward index adds none.
    if (haveIndex_ && index > lastIndex_ + 1) {
        skipped_ += index - lastIndex_ - 1;
    }
    haveIndex_ = true;
    lastIndex_ = index;
}

FrameCallback FrameMeter::Wrap(FrameCallback inner) {
    // The callback captures this, so the meter must outlive every stream that uses the wrapped
    // callback.
    return [this, inner = std::move(inner)](uint8_t* bytes, std::size_t length) {
        bool open = true;
        bool tracking = false;
        {
            // Both probes are called under the lock, so SetProbes cannot replace them midway. A
            // missing probe counts the frame as taken but not tracked.
            std::lock_guard lock(mutex_);
            if (probes_.gatesOpen) open = probes_.gatesOpen();
            if (probes_.tracking) tracking = probes_.tracking();
        }
        // Every frame counts as delivered, even one the gates refuse. Handled counts only the
        // frames that are taken.
        ++delivered_;
        if (open) ++handled_;
        // Only the inner callback is timed, not the probe calls. Tracking is judged before the
        // call, so the frame that switches tracking on is not timed.
        const auto start = std::chrono::steady_clock::now();
        inner(bytes, length);
        if (open && tracking && keepTimes_.load()) {
            const std::chrono::duration<double, std::micro> spent =
                std::chrono::steady_clock::now() - start;
            std::lock_guard lock(timesMutex_);
            trackUs_.push_back(spent.count());
        }
    };
}

std::vector<double> FrameMeter::TrackMicroseconds() const {
    std::lock_guard lock(timesMutex_);
    // Returns a copy, so callers can read the timings while frames keep arriving.
    return trackUs_;
}

MeteredBackend::MeteredBackend(std::unique_ptr<DeviceBackend> inner, std::shared_ptr<FrameMeter> meter)
    : inner_(std::move(inner)), meter_(std::move(meter)) {}

int32_t MeteredBackend::EnumerateDevices(std::vector<VideoDeviceInfo>& out) {
    return inner_->EnumerateDevices(out);
}

std::unique_ptr<VideoDevice> MeteredBackend::OpenDevice(const VideoDeviceInfo& info, int32_t& result) {
    auto device = inner_->OpenDevice(info, result);
    // A failed open returns null and leaves the inner backend's code in result.
    if (!device) return nullptr;
    return std::make_unique<MeteredDevice>(std::move(device), meter_);
}

}  // namespace zp::sim
