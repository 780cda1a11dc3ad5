/*
 * Simulates a camera backend for the program's capture code. SimBackend lists and opens one device
 * at path "sim:0". Every SimDevice it opens shares one SimSensorState (controls, extension bytes,
 * plugged state), the scene clock now and a Shared block with the frame observer, pen hand and
 * next frame number. A streaming device runs its own thread: it renders each frame with
 * SceneRenderer from the ScreenSource picture, flips it bottom-up into its buffer and hands it to
 * the frame callback. An unplug, scripted or called, marks every open device gone and starts the
 * away clock. That clock keeps frame time running and replugs the sensor once any set replug time
 * is reached.
 */
#include "sim/sim_backend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include <opencv2/core.hpp>

#include "sim/away_clock.h"

namespace zp::sim {

// ---- sensor state ---------------------------------------------------------------------

SimSensorState::SimSensorState(const Scenario& scenario)
    : powerUp_(scenario.device.controls), settings_(scenario.device.controls) {}

// Restores the power-up control values and both extension bytes under the lock. The unplugged flag
// is cleared last, with release order, after the state is back.
void SimSensorState::Replug() {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = powerUp_;
    extension_[0] = 0;
    extension_[1] = 2;
    unplugged_.store(false, std::memory_order_release);
}

// Returns a copy taken under the lock, so a frame renders with one consistent set of values while
// another thread changes controls.
SensorSettings SimSensorState::Settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

// Query, Get and Set all refuse an unplugged sensor, an unknown id, or a control the settings mark
// as not present.
bool SimSensorState::Query(ControlId id, ControlRange& range) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(id);
    if (Unplugged() || it == settings_.end() || !it->second.present) return false;
    range = it->second.range;
    return true;
}

bool SimSensorState::Get(ControlId id, int32_t& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(id);
    if (Unplugged() || it == settings_.end() || !it->second.present) return false;
    value = it->second.value;
    return true;
}

bool SimSensorState::Set(ControlId id, int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(id);
    if (Unplugged() || it == settings_.end() || !it->second.present) return false;
    const ControlRange& r = it->second.range;
    // Clamps into range, then rounds down onto the step grid counted from the minimum. With
    // minimum 0, maximum 255 and step 10, a request of 300 becomes 255 and then 250, and 17
    // becomes 10. The int64_t keeps the subtraction from overflowing.
    int64_t v = std::clamp<int64_t>(value, r.minimum, r.maximum);
    if (r.step > 1) v = r.minimum + (v - r.minimum) / r.step * r.step;
    it->second.value = static_cast<int32_t>(v);
    return true;
}

bool SimSensorState::GetExtension(uint8_t selector, int32_t& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Selectors 1 and 2 map to indices 0 and 1; 0 and 3 are refused.
    if (Unplugged() || selector < 1 || selector > 2) return false;
    value = extension_[selector - 1];
    return true;
}

bool SimSensorState::SetExtension(uint8_t selector, int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Unplugged() || selector < 1 || selector > 2) return false;
    // One-byte controls, as the sensor's unit defines them.
    if (value < 0 || value > 255) return false;
    extension_[selector - 1] = value;
    return true;
}

// ---- device ---------------------------------------------------------------------------

namespace {

class SimDevice;

}  // namespace

// State shared by a backend and every device it opened. mutex guards devices, observer and
// penHand; the rest is atomic or set once in the backend's constructor.
struct SimBackend::Shared {
    std::mutex mutex;
    std::set<SimDevice*> devices;
    FrameObserver observer;
    std::shared_ptr<const PenHand> penHand;
    // The frame number the next frame carries: a new stream goes on where the last one ended.
    std::atomic<uint64_t> nextIndex{0};
    // Exchanged to true by whichever stream first reaches unplugAt. The scripted unplug therefore
    // happens at most once, even when a new stream starts after a replug.
    std::atomic<bool> scriptedUnplugDone{false};
    TimingSpec timing;
    std::shared_ptr<SimSensorState> state;
    std::shared_ptr<std::atomic<double>> now;
    AwayClock awayClock;
    void NotifyUnplugged();
};

namespace {

constexpr uint32_t kExtensionInfo = 0x03;  // GET and SET supported

class SimDevice : public VideoDevice {
public:
    // Registering in shared_->devices lets NotifyUnplugged reach every open device.
    SimDevice(const Scenario& scenario, std::shared_ptr<ScreenSource> screen,
              std::shared_ptr<SimSensorState> state, std::shared_ptr<std::atomic<double>> now,
              std::shared_ptr<SimBackend::Shared> shared)
        : scenario_(scenario),
          screen_(std::move(screen)),
          state_(std::move(state)),
          now_(std::move(now)),
          shared_(std::move(shared)) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->devices.insert(this);
    }

    // Stops the thread and drops the event callback before leaving the set. NotifyUnplugged holds
    // the same mutex while calling devices, so it never calls one whose destructor has passed the
    // erase.
    ~SimDevice() override {
        StopStreaming();
        SetEventCallback(nullptr);
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->devices.erase(this);
    }

    int32_t ListFormats(std::vector<FormatCapability>& out) override {
        if (state_->Unplugged()) return ENODEV;
        out = scenario_.device.formats;
        // The simulated sensor runs at the scenario's rate whatever it is asked for.
        for (FormatCapability& f : out) f.maxFramesPerSecond = static_cast<int32_t>(scenario_.timing.framesPerSecond + 0.5);
        return kBackendOk;
    }

    int32_t SetFormat(const FormatCapability& format, int32_t framesPerSecond) override {
        (void)framesPerSecond;  // the sensor runs at its own rate
        if (state_->Unplugged()) return ENODEV;
        // The format cannot change while a stream runs.
        if (streaming_) return EBUSY;
        for (const FormatCapability& f : scenario_.device.formats) {
            if (f.format == format.format && f.width == format.width && f.height == format.height) {
                format_ = f;
                formatSet_ = true;
                return kBackendOk;
            }
        }
        // Only an exact match of format code, width and height is accepted; otherwise EINVAL, and
        // the earlier choice stays.
        return EINVAL;
    }

    int32_t PrepareStreaming(DeliveredFormat& delivered) override {
        if (state_->Unplugged()) return ENODEV;
        if (streaming_) return EBUSY;
        // Without a SetFormat call, the scenario's first format is used.
        if (!formatSet_) {
            format_ = scenario_.device.formats.front();
            formatSet_ = true;
        }
        delivered.width = format_.width;
        delivered.height = format_.height;
        // Three bytes per pixel for the CV_8UC3 frame written into it, e.g. 640x480 gives 921600
        // bytes.
        buffer_.assign(static_cast<std::size_t>(format_.width) * format_.height * 3, 0);
        prepared_ = true;
        return kBackendOk;
    }

    int32_t StartStreaming(FrameCallback onFrame) override {
        if (state_->Unplugged()) return ENODEV;
        if (streaming_) return EBUSY;
        // PrepareStreaming must come first, because it sizes the buffer the thread writes into.
        if (!prepared_ || !onFrame) return EINVAL;
        stop_ = false;
        streaming_ = true;
        thread_ = std::thread([this, cb = std::move(onFrame)]() { Stream(cb); });
        return kBackendOk;
    }

    // Three cases. With no thread there is nothing to join. A call from the stream thread itself
    // only sets stop_ and answers EDEADLK, because joining itself would deadlock; the thread then
    // ends after the current frame, and a later call joins it. Any other thread sets stop_, wakes
    // the wait and joins.
    int32_t StopStreaming() override {
        if (!thread_.joinable()) {
            streaming_ = false;
            return kBackendOk;
        }
        if (std::this_thread::get_id() == thread_.get_id()) {
            // From inside a frame call: the thread ends after this frame.
            std::lock_guard<std::mutex> lock(waitMutex_);
            stop_ = true;
            return EDEADLK;
        }
        {
            std::lock_guard<std::mutex> lock(waitMutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        streaming_ = false;
        return kBackendOk;
    }

    void SetEventCallback(DeviceEventCallback onEvent) override {
        std::lock_guard<std::mutex> lock(eventMutex_);
        onEvent_ = std::move(onEvent);
        // A removal that happened before anyone listened is still reported once.
        if (onEvent_ && state_->Unplugged() && !lostReported_) ReportLostLocked();
    }

    bool QueryControl(ControlId id, ControlRange& range) override { return state_->Query(id, range); }
    bool GetControl(ControlId id, int32_t& value) override { return state_->Get(id, value); }
    bool SetControl(ControlId id, int32_t value) override { return state_->Set(id, value); }

    int32_t OpenControlChannel() override {
        if (state_->Unplugged()) return kControlChannelNoHandle;
        // The channel counts as open only when the scenario's result is kControlChannelOk; that
        // result is returned either way.
        channelOpen_ = scenario_.device.controlChannel == kControlChannelOk;
        return scenario_.device.controlChannel;
    }
    void CloseControlChannel() override { channelOpen_ = false; }

    bool GetExtensionControl(uint8_t selector, int32_t& value, uint32_t& capabilities) override {
        // Needs an open channel and a scenario with an extension unit. capabilities is written
        // only on success.
        if (!channelOpen_ || !scenario_.device.extensionUnit) return false;
        if (!state_->GetExtension(selector, value)) return false;
        capabilities = kExtensionInfo;
        return true;
    }
    bool SetExtensionControl(uint8_t selector, int32_t value) override {
        if (!channelOpen_ || !scenario_.device.extensionUnit) return false;
        return state_->SetExtension(selector, value);
    }

    // The plug was pulled: report it once and stop delivering.
    void OnUnplugged() {
        // Like a V4L2 file descriptor after ENODEV, this device stays dead even once the camera
        // is plugged in again: only a device opened anew streams.
        gone_.store(true, std::memory_order_release);
        {
            // The lost event goes out at most once per device, whether from here or from
            // SetEventCallback.
            std::lock_guard<std::mutex> lock(eventMutex_);
            if (!lostReported_ && onEvent_) ReportLostLocked();
        }
        // Wakes a stream waiting for its next frame, so it sees gone_ and exits now rather than at
        // the due time.
        wake_.notify_all();
    }

private:
    // Callers hold eventMutex_, so the callback runs under it.
    void ReportLostLocked() {
        lostReported_ = true;
        DeviceEvent e;
        e.code = kEventDeviceLost;
        e.source = this;
        e.param2 = 0;
        onEvent_(e);
    }

    void Stream(const FrameCallback& onFrame) {
        // The renderer belongs to this stream thread alone, so its caches are never shared between
        // threads.
        SceneRenderer renderer(scenario_);
        renderer.SetFrameSize({format_.width, format_.height});
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            renderer.SetPenHand(shared_->penHand);
        }
        cv::Mat picture;
        uint64_t version = 0;
        // Capture copies only when the version differs. version advances only after a non-empty
        // picture reached the renderer, so an empty screen keeps being asked again.
        auto takeScreen = [&]() {
            if (!screen_) return;
            const uint64_t current = screen_->Capture(version, picture);
            if (current != version && !picture.empty()) {
                renderer.SetScreen(picture);
                version = current;
            }
        };
        // The maps take a while; build them before the clock starts.
        takeScreen();
        renderer.Prepare();
        const double fps = scenario_.timing.framesPerSecond;
        const auto period = std::chrono::duration<double>(1.0 / fps);
        // After a replug the scene goes on from the frame the clock stopped at.
        const uint64_t first = shared_->nextIndex.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now() -
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * static_cast<double>(first));
        for (uint64_t n = first;; ++n) {
            // Skips frames only when more than one period behind. At 30 fps, 500 ms after start
            // behind = 15: n = 13 jumps to 15, while n = 14 stays, since 15 is not more than 15.
            if (scenario_.timing.realTime && n > first) {
                // A sensor that cannot keep up drops frames rather than falling behind: the
                // frame number (and with it the scene's time) follows the clock.
                const auto late = std::chrono::steady_clock::now() - start;
                const auto behind = static_cast<uint64_t>(std::chrono::duration<double>(late) / period);
                if (behind > n + 1) n = behind;
            }
            {
                std::lock_guard<std::mutex> lock(waitMutex_);
                if (stop_) break;
            }
            // Scene time comes from the frame number. Without realTime, frames follow each other
            // as fast as they render, while time still steps by 1/fps.
            const double t = static_cast<double>(n) / fps;
            if (scenario_.timing.unplugAt && t >= *scenario_.timing.unplugAt &&
                !shared_->scriptedUnplugDone.exchange(true, std::memory_order_acq_rel)) {
                // NotifyUnplugged runs only when Unplug reports true.
                if (state_->Unplug()) shared_->NotifyUnplugged();
            }
            if (state_->Unplugged() || gone_.load(std::memory_order_acquire)) break;
            takeScreen();
            FrameTruth truth;
            cv::Mat frame = renderer.Render(n, t, state_->Settings(), &truth);
            // bottomUp wraps buffer_ without copying, so the flip writes the bottom-up frame
            // straight into the bytes onFrame receives.
            cv::Mat bottomUp(frame.rows, frame.cols, CV_8UC3, buffer_.data());
            cv::flip(frame, bottomUp, 0);
            now_->store(t, std::memory_order_release);
            {
                // The observer is copied under the lock and called outside it, so it can call
                // SetFrameObserver or SetPenHand without deadlocking on the mutex.
                FrameObserver observer;
                {
                    std::lock_guard<std::mutex> lock(shared_->mutex);
                    observer = shared_->observer;
                }
                if (observer) observer(n, truth);
            }
            // Stored before onFrame, so a stream opened anew, including one started from within
            // the callback or after an unplug, carries on from the next frame.
            shared_->nextIndex.store(n + 1, std::memory_order_release);
            onFrame(buffer_.data(), buffer_.size());
            if (scenario_.timing.realTime) {
                // The due time is counted from start, not from now, so render time does not add up
                // into drift. The predicate ends the wait early on stop, unplug or gone_.
                const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             period * static_cast<double>(n + 1));
                std::unique_lock<std::mutex> lock(waitMutex_);
                wake_.wait_until(lock, due, [this] {
                    return stop_ || state_->Unplugged() || gone_.load(std::memory_order_acquire);
                });
            }
        }
    }

    Scenario scenario_;
    std::shared_ptr<ScreenSource> screen_;
    std::shared_ptr<SimSensorState> state_;
    std::shared_ptr<std::atomic<double>> now_;
    std::shared_ptr<SimBackend::Shared> shared_;

    FormatCapability format_;
    bool formatSet_ = false;
    bool prepared_ = false;
    std::vector<uint8_t> buffer_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> channelOpen_{false};
    std::atomic<bool> gone_{false};  // the camera was unplugged under this device

    std::thread thread_;
    std::mutex waitMutex_;
    std::condition_variable wake_;
    // Guarded by waitMutex_, the mutex the wait uses, so a stop set just before the wait starts is
    // not missed.
    bool stop_ = false;

    std::mutex eventMutex_;
    DeviceEventCallback onEvent_;
    bool lostReported_ = false;
};

}  // namespace

// Called only after the sensor was unplugged. It tells every device, then runs the away clock from
// the next frame number. Each tick publishes the frame time to now and nextIndex and shows it to
// the observer. A tick returns false to end the clock, either once the sensor is no longer
// unplugged or after it replugs at replugAt.
void SimBackend::Shared::NotifyUnplugged() {
    // Held throughout, so that no device is destroyed while it is told.
    std::lock_guard<std::mutex> lock(mutex);
    for (SimDevice* d : devices) d->OnUnplugged();
    // The run's time goes on while the sensor is away; the observer sees every frame time.
    const FrameObserver tellTime = observer;
    const double fps = timing.framesPerSecond;
    const std::optional<double> replugAt = timing.replugAt;
    awayClock.Start(nextIndex.load(std::memory_order_acquire), fps, timing.realTime,
                    [this, tellTime, fps, replugAt](uint64_t index) {
                        // Replugged by some other path: the clock ends without advancing time.
                        if (!state->Unplugged()) return false;
                        const double t = static_cast<double>(index) / fps;
                        now->store(t, std::memory_order_release);
                        nextIndex.store(index + 1, std::memory_order_release);
                        FrameTruth truth;
                        truth.time = t;
                        if (tellTime) tellTime(index, truth);
                        if (replugAt && t >= *replugAt) {
                            state->Replug();
                            return false;
                        }
                        return true;
                    });
}

// ---- backend --------------------------------------------------------------------------

SimBackend::SimBackend(const Scenario& scenario, std::shared_ptr<ScreenSource> screen)
    : scenario_(scenario),
      screen_(std::move(screen)),
      state_(std::make_shared<SimSensorState>(scenario)),
      now_(std::make_shared<std::atomic<double>>(0.0)),
      shared_(std::make_shared<Shared>()) {
    shared_->timing = scenario_.timing;
    shared_->state = state_;
    shared_->now = now_;
}

// Stops the away clock, whose ticks reach into Shared, when the backend goes.
SimBackend::~SimBackend() { shared_->awayClock.Stop(); }

VideoDeviceInfo SimBackend::DeviceInfo() const {
    VideoDeviceInfo info;
    // Without a display name in the scenario, one is built from its vidPid.
    info.displayName = scenario_.device.displayName.empty()
                           ? "USB\\" + scenario_.device.vidPid + "&MI_00\\SIM0001"
                           : scenario_.device.displayName;
    info.friendlyName = scenario_.device.friendlyName;
    info.path = "sim:0";
    return info;
}

int32_t SimBackend::EnumerateDevices(std::vector<VideoDeviceInfo>& out) {
    out.clear();
    // Nothing is listed while unplugged, so the camera vanishes from the list and comes back after
    // a replug.
    if (scenario_.device.present && !state_->Unplugged()) out.push_back(DeviceInfo());
    return kBackendOk;
}

std::unique_ptr<VideoDevice> SimBackend::OpenDevice(const VideoDeviceInfo& info, int32_t& result) {
    // Only the listed path opens, and only while the device is present and plugged.
    if (!scenario_.device.present || state_->Unplugged() || info.path != DeviceInfo().path) {
        result = ENODEV;
        return nullptr;
    }
    result = kBackendOk;
    return std::make_unique<SimDevice>(scenario_, screen_, state_, now_, shared_);
}

void SimBackend::SetFrameObserver(FrameObserver observer) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->observer = std::move(observer);
}

void SimBackend::SetPenHand(std::shared_ptr<const PenHand> hand) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->penHand = std::move(hand);
}

void SimBackend::Unplug() {
    // A called unplug takes the same path as the scripted one, notifying only when Unplug reports
    // true.
    if (state_->Unplug()) shared_->NotifyUnplugged();
}

}  // namespace zp::sim
