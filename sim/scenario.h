// A simulation scenario: everything the simulated sensor, the virtual screen and a scripted
// run need to know, read from one JSON file (see docs/scenarios.md for the file format).
//
// Units: screen positions are desktop pixels (x right, y down; pixel i covers [i, i + 1), so a
// drawn edge between pixels 11 and 12 lies at 12.0). The physical screen plane is measured in
// the same pixels, except that its x is stretched by the display-aspect factor when the desktop
// is shown with another aspect. Camera positions are OpenCV pixel coordinates of the upright
// picture (pixel centres at integers).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "capture/device_backend.h"
#include "sim/occluder.h"
#include "sim/projector.h"

namespace zp::sim {

// System metrics the alignment board is laid out with (the desktop's own values).
struct DesktopMetrics {
    int menuHeight = 19;
    int captionHeight = 19;
    int borderWidth = 1;
    int lineHeight = 16;
};

struct DesktopSpec {
    int width = 0;
    int height = 0;
    cv::Rect workArea;              // empty means the whole desktop
    DesktopMetrics metrics;
    double aspectWidth = 0.0;       // the display aspect; 0 x 0 means the desktop's own
    double aspectHeight = 0.0;
    std::array<int, 5> boardLayout{0, 0, 100, 100, 0};

    cv::Rect EffectiveWorkArea() const;
    // How much wider the shown picture is than its pixel grid: (aw / ah) / (W / H), 1 when unset.
    double AspectFactor() const;
};

struct LensSpec {
    int width = 320;   // the frame size the intrinsics are given for
    int height = 240;
    double fx = 0, fy = 0, cx = 0, cy = 0;
    double k1 = 0, k2 = 0, p1 = 0, p2 = 0;
};

// Rotation vector and translation that take plane points (X, Y, 0) to camera coordinates.
struct PoseSpec {
    cv::Vec3d rvec;
    cv::Vec3d tvec;
};

struct ResponseSpec {
    double screenLuminance = 1.0;   // linear radiance of a white screen pixel
    double screenGamma = 2.2;       // the display's transfer curve
    double wallLevel = 0.03;        // radiance of the wall around the screen
    double ambient = 0.02;          // room light added to everything the camera sees
    double sensitivity = 1.0;       // signal of a white screen at the reference exposure
    double exposureReference = -2;  // exposure (log2 s) at which sensitivity holds
    double gainStops = 3.0;         // full gain multiplies the signal by 2^gainStops
    double brightnessSpan = 0.5;    // the brightness range shifts the picture by this much (0..1 scale)
    double blurSigma = 0.45;        // optical blur, camera pixels
    int supersample = 3;            // samples per camera pixel and axis
};

struct NoiseSpec {
    uint64_t seed = 1;
    double readSigma = 1.0;   // additive, in 8-bit steps
    double shotSigma = 0.01;  // relative to the signal
};

enum class PlaceSpace { Screen, Camera };

struct HotSpot {
    PlaceSpace space = PlaceSpace::Camera;
    cv::Point2d position;
    double radius = 2.0;      // camera pixels
    double brightness = 4.0;  // peak radiance, relative to a white screen
};

struct LightChange {
    double time = 0.0;        // seconds from the start
    double ambient = 0.0;     // the new ambient level
    double ramp = 0.0;        // seconds to reach it
};

struct ControlSpec {
    bool present = true;
    ControlRange range;
    int32_t value = 0;        // the value at power-up
};

struct DeviceSpec {
    bool present = true;
    std::string vidPid = "VID_05E1&PID_0500";
    std::string friendlyName = "USB2.0 VGA WebCam";
    std::string displayName;  // derived from vidPid when empty
    int32_t controlChannel = kControlChannelOk;
    bool extensionUnit = true;
    std::vector<FormatCapability> formats;
    std::map<ControlId, ControlSpec> controls;
    bool receiver = true;     // the pen's RF receiver is plugged in
};

struct TimingSpec {
    double framesPerSecond = 30.0;
    bool realTime = true;          // false: the next frame as soon as the last is taken
    std::optional<double> unplugAt;
    std::optional<double> replugAt;  // the unplugged sensor is plugged in again (after unplugAt)
    double duration = 0.0;         // length of a scripted run, seconds; 0 = until the script ends
};

struct PenSpec {
    cv::Vec3d colour{220, 200, 255};  // B, G, R
    double radius = 2.5;              // camera pixels
    double brightness = 255.0;        // peak in 8-bit steps, added whatever the exposure
    bool tipButton = false;           // the program is set to take the pen's light as its button
};

enum class PenSegmentKind { Points, Grid, Circle, Line, Still };

struct PenPoint {
    double t = 0.0;   // seconds from the segment start
    cv::Point2d position;
    bool on = true;   // lit from this point to the next
};

struct PenSegment {
    PenSegmentKind kind = PenSegmentKind::Still;
    std::optional<double> start;   // absent: when the previous segment ends
    std::vector<PenPoint> points;  // Points
    int columns = 3, rows = 3;     // Grid
    double margin = 60.0;          // Grid: distance of the outer points from the desktop edge
    double dwell = 1.0;            // Grid: seconds at each point
    double gap = 0.3;              // Grid: seconds unlit between points
    cv::Point2d centre;            // Circle
    double radius = 100.0;         // Circle
    double period = 4.0;           // Circle: seconds a turn
    double turns = 1.0;            // Circle
    cv::Point2d from, to;          // Line (to), Still (from)
    double duration = 1.0;         // Line, Still
};

struct ButtonEvent {
    double time = 0.0;
    std::string button = "left";
    bool down = true;
};

struct KeyEvent {
    double time = 0.0;
    std::string key;  // "F5", "Ctrl+M", "Ctrl+Alt+Shift+G", ...
};

// One scripted answer to a message box: "ok", "yes", "no", "cancel", "help", "wait" (a box that
// closes itself is left to its countdown) or "quit" (the box is shown and left open, and `after`
// seconds after it opened the run ends through the program's quit path, as at the end of the
// script). With `after` above 0 the box is shown and the answer pressed that many seconds (on
// the clock) later; without it the box is answered without being shown.
struct MessageAnswer {
    std::string answer = "ok";
    double after = 0.0;
};

// A menu command the script gives at a time, as the window menu or the tray would.
struct CommandEvent {
    double time = 0.0;
    std::string command;  // "options", "gain_level", ...
};

// The desktop's resolution changes: the screen takes this size, as a monitor switched to another
// mode does.
struct ScreenSizeEvent {
    double time = 0.0;
    int width = 0;
    int height = 0;
};

struct DialogAnswer {
    std::string button = "ok";
    std::map<std::string, double> fields;
};

// Simulated users who follow the program instead of a timetable.
struct UserSpec {
    // Enters manual alignment and touches each dot the program asks for with the lit pen,
    // pressing the pen's button until the dot is taken; lets go of the pen afterwards.
    bool manualAlignment = false;
    // Presses F5 whenever auto alignment waits for its start; absent: only when the scenario
    // scripts no keys.
    std::optional<bool> startAlignment;
};

struct Expectations {
    std::optional<int> minGrade;
    std::optional<double> maxMeanError;
    std::optional<double> maxP95Error;
    std::optional<double> maxError;
    std::optional<int> finalMode;
    std::optional<int> exitCode;
    std::optional<double> maxDroppedPercent;
    // Pointer moves to a new position while the lit pen stands still (the dead band must hold).
    std::optional<int> maxStillPenMoves;
    std::vector<int> messagesShown;
    std::vector<int> messagesNotShown;
    // Left-button strokes (drags), double-clicks and right clicks the tip button made, and the
    // largest mean distance of a stroke's path from the pen's.
    std::optional<int> strokes;
    std::optional<int> doubleClicks;
    std::optional<int> rightClicks;
    std::optional<double> maxStrokeError;
    // Only in a later session: how far, either way, its mean pointer error may lie from the
    // first run's (the same pen path on a reused alignment should give the same error).
    std::optional<double> maxMeanErrorDiff;
};

struct Scenario {
    std::string name;
    std::string description;
    DesktopSpec desktop;
    LensSpec lens;
    PoseSpec pose;
    std::optional<ProjectorSpec> projector;  // absent: the camera looks at the screen itself
    ResponseSpec response;
    NoiseSpec noise;
    std::vector<HotSpot> hotSpots;
    std::vector<LightChange> lightChanges;
    std::vector<Occluder> occluders;
    DeviceSpec device;
    TimingSpec timing;
    PenSpec pen;
    std::vector<PenSegment> penPath;
    std::vector<ButtonEvent> buttons;
    std::vector<KeyEvent> keys;
    std::vector<CommandEvent> commands;
    std::vector<ScreenSizeEvent> screenSizes;
    // Message id -> the answers to its boxes in turn, the last one for every later box.
    std::map<int, std::vector<MessageAnswer>> messageAnswers;
    std::vector<MessageAnswer> defaultMessageAnswer{MessageAnswer{}};
    std::map<std::string, DialogAnswer> dialogAnswers;  // dialog name -> answer
    UserSpec user;
    Expectations expect;
    // Later runs of the program on the data folder the runs before left behind, in order. Each
    // is this scenario with the session's script (and camera pose, when it gives one) in place
    // of the first run's, so that it runs exactly as a first run does; its own list is empty.
    std::vector<Scenario> sessions;
};

// The control set of the default simulated sensor (ranges of a common USB webcam).
std::map<ControlId, ControlSpec> DefaultControls();
std::vector<FormatCapability> DefaultFormats();
const char* ControlName(ControlId id);

}  // namespace zp::sim
