// The sensor's capture graph: finds the camera, fixes its format to 320 x 240 at 30 frames a
// second, delivers every frame to the FrameSink and reports the camera's removal. It also
// owns every write to the sensor's image and camera settings.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "capture/companion_graph.h"
#include "capture/control_snapshot.h"
#include "capture/control_table.h"
#include "capture/device_backend.h"
#include "capture/frame_renderer.h"
#include "capture/frame_sink.h"
#include "capture/graph_notify.h"
#include "capture/sensor_identity.h"
#include "settings/records.h"

namespace zp {

// Results kept as the "last result" of a failed step besides the backend's error numbers.
inline constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kResultPointer = static_cast<int32_t>(0x80004003u);

// OpenSensor answers.
enum OpenSensorResult : int32_t {
    kSensorNotFound = 0,
    kSensorSystemError = 1,
    kSensorForeignName = 2,
    kSensorDefaultName = 3,
    kSensorReady = 4,
};

enum GraphState : int32_t { kGraphIdle = 0, kGraphBuilt = 1, kGraphStopped = 2, kGraphRunning = 4 };

enum SubtypeIndex : int32_t { kSubtypeNone = 0, kSubtypeRGB24 = 1, kSubtypeYUY2 = 2, kSubtypeMJPG = 3 };

inline constexpr int32_t kRequestedFrameRate = 30;
// A camera that offers at least this rate at the frame size runs at its fastest rate there:
// the pointer then lags the pen by fewer frame times.
inline constexpr int32_t kFastFrameRate = 60;

SensorIdentity SensorIdentityFromRecord(const ParamRecord& record);

class SensorCapture {
public:
    explicit SensorCapture(DeviceBackend& backend);
    SensorCapture(const SensorCapture&) = delete;
    SensorCapture& operator=(const SensorCapture&) = delete;
    ~SensorCapture();

    // Part of the graph build waits for the camera to settle; tests shorten it.
    void SetSettleDelay(std::chrono::milliseconds delay) { settleDelay_ = delay; }

    // acceptAnyName: the first device carrying the VID/PID text is opened whatever name it
    // reports (a camera whose driver is known to be the right one). sameUnitOnly: only the
    // very camera the last successful open bound (its serial number, or its USB port when it
    // has none), for a camera that comes back.
    int32_t OpenSensor(const SensorIdentity& identity, bool acceptAnyName = false, bool sameUnitOnly = false);
    // The unit the last successful OpenSensor bound (VideoDeviceInfo::unitId).
    const std::string& UnitId() const { return unitId_; }
    // The name the device carrying the VID/PID text reported at the last OpenSensor; empty when
    // none was found.
    const std::string& FoundName() const { return foundName_; }
    // The sensor the last OpenSensor looked for.
    const SensorIdentity& Identity() const { return identity_; }
    // The camera stack the sensor is looked for in.
    DeviceBackend& Backend() { return backend_; }
    bool BuildGraph(GraphNotifyTarget* window, FrameSink* sink, int32_t width, int32_t height);
    bool RunGraph();
    bool StopGraph();
    void TeardownGraph();
    // One waiting graph event examined per notification; true only for the sensor's removal
    // or for its capture having ended by itself (either leaves the program without frames).
    bool IsSensorLost();
    const std::string& ErrorText() const { return errorText_; }

    int32_t State() const { return state_; }
    int32_t SubtypeIndex() const { return subtypeIndex_; }
    int32_t LastResult() const { return lastResult_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The frame rate the camera granted at the last graph build, or the one asked when it does
    // not tell (any thread; before a build, the standard rate).
    int32_t FrameRate() const { return frameRate_.load(std::memory_order_acquire); }
    bool HasCompanion() const { return companionCount_ > 0; }
    bool CaptureDeviceBound() const { return device_ != nullptr; }
    // After OpenSensor answered kSensorSystemError because the sensor's device exists but
    // cannot be opened: its path (LastResult() holds the error number); empty otherwise.
    const std::string& UnopenableDevice() const { return unopenablePath_; }
    // The device node of the sensor the last OpenSensor bound; empty when none.
    const std::string& DevicePath() const { return devicePath_; }

    // Where the camera's own settings are kept while the program holds it; empty (the default):
    // not kept. The dedicated sensor, known by its vendor extension unit, is never kept: the
    // program's reset is what it is left with.
    void SetControlSnapshotFile(std::filesystem::path file) { snapshotFile_ = std::move(file); }
    // True while settings found at the graph build wait to be given back.
    bool KeepsControlsAsFound() const { return snapshotTaken_; }
    // Gives the camera the settings it had when the program found it and forgets them.
    void RestoreControlsAsFound();

    // Sensor controls.
    void ReadControlRanges();
    // Image properties to their minimum, and at build time camera controls to their default.
    void ResetControls(bool includeCameraControls = true);
    bool SetImageProperty(int32_t id, int32_t value);
    bool SetCameraControl(int32_t id, int32_t value);
    bool SetBrightness(int32_t v) { return SetImageProperty(kBrightness, v); }
    bool SetContrast(int32_t v) { return SetImageProperty(kContrast, v); }
    bool SetHue(int32_t v) { return SetImageProperty(kHue, v); }
    bool SetSaturation(int32_t v) { return SetImageProperty(kSaturation, v); }
    bool SetSharpness(int32_t v) { return SetImageProperty(kSharpness, v); }
    bool SetGamma(int32_t v) { return SetImageProperty(kGamma, v); }
    bool SetExposure(int32_t value);
    bool SetExposureMode(bool automatic);
    bool SetExtensionConstant(int32_t value);
    bool SetPowerLineFrequency(int32_t hertzOrCode);
    bool ApplySensorInit(const ParamRecord& record);
    bool ApplyStageSet(const StageSet& set);
    StageSet RangeMinimums() const;

    // The control the gain and alignment workflows sweep: exposure when the camera reports an
    // exposure range, else brightness.
    bool TuningIsExposure() const { return cameraTable_[kExposure].valid != 0; }
    int32_t TuningStartValue() const;
    int32_t TuningCurrentValue() const;
    bool SetTuningValue(int32_t value);

    // Set by the mode switch: 1 while auto or manual alignment runs.
    // Set by the main thread as the mode changes, read by whichever thread writes the exposure.
    void SetAutoExposure(bool on) { autoExposure_.store(on ? 1 : 0, std::memory_order_release); }
    int32_t AutoExposure() const { return autoExposure_.load(std::memory_order_acquire); }

    const ImagePropertyTable& ImageTable() const { return imageTable_; }
    const CameraControlTable& CameraTable() const { return cameraTable_; }

    // Direct channel: the exposure and the vendor extension unit, usable only while open.
    bool ControlChannelOpen() const { return channelOpen_; }
    bool GetCameraControlDirect(int32_t id, int32_t& value, int32_t& modeFlags);
    bool SetCameraControlDirect(int32_t id, int32_t value, int32_t modeFlags);
    bool GetExtensionControl(int32_t id, int32_t& value, uint32_t& capabilities);
    bool SetExtensionControl(int32_t id, int32_t value);

private:
    bool Fail(int32_t result, const char* message);
    bool ChooseFormat(int32_t width, int32_t height);
    void BuildCompanion();
    void TeardownCompanion();
    void OnDeviceEvent(const DeviceEvent& event);
    void CloseControlChannel();
    // At the graph build, before the program's first write: the camera's own settings, or those
    // a run that ended without giving them back left in the file.
    void KeepControlsAsFound();
    bool IsDedicatedSensor();
    // The exposure the camera gets for the one asked: at most one frame period long, the gain
    // raised for what it lost (capture/exposure_limit.h).
    int32_t ExposureWithinFramePeriod(int32_t asked);
    void WriteGainForExposure(int32_t stopsLost);

    DeviceBackend& backend_;
    std::unique_ptr<VideoDevice> device_;       // the sensor, bound by OpenSensor
    std::unique_ptr<FrameRenderer> renderer_;
    bool graphCreated_ = false;
    bool eventsConnected_ = false;
    FrameSink* sink_ = nullptr;
    int32_t subtypeIndex_ = kSubtypeNone;
    std::atomic<int32_t> autoExposure_{0};
    int32_t lastResult_ = 0;
    int32_t state_ = kGraphIdle;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::string errorText_;
    ImagePropertyTable imageTable_{};
    CameraControlTable cameraTable_{};
    SensorIdentity identity_;
    std::string unopenablePath_;
    std::string devicePath_;
    std::string unitId_;
    std::string foundName_;
    bool identityKnown_ = false;
    std::unique_ptr<CompanionGraph> companion_;
    int32_t companionCount_ = 0;
    bool channelOpen_ = false;
    std::chrono::milliseconds settleDelay_{300};
    std::atomic<int32_t> frameRate_{kRequestedFrameRate};
    std::filesystem::path snapshotFile_;
    ControlSnapshot snapshot_;
    bool snapshotTaken_ = false;
    bool gainRaised_ = false;  // the camera's gain is above the table's, for a shortened exposure

    // Graph events come from the backend's threads and are read on the main thread.
    std::mutex eventLock_;
    std::deque<DeviceEvent> events_;
    GraphNotifyTarget* notifyTarget_ = nullptr;
};

}  // namespace zp
