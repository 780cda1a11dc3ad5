#include "sim/scenario_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/occluder_reader.h"
#include "sim/session_reader.h"
#include "sim/virtual_camera.h"

namespace zp::sim {

namespace {

using nlohmann::json;

// Thrown inside this file only; ParseScenarioText turns it into the one-line error.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw FieldError(path + ": " + problem);
}

std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// An object of the file whose fields are read one by one; fields nobody asked for are an
// error, so that a misspelt optional field is not silently ignored.
class Object {
public:
    Object(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            Fail(path_.empty() ? "scenario" : path_, "expected an object");
        }
    }

    bool Has(const std::string& key) const { return value_.contains(key); }
    const json* Find(const std::string& key) {
        seen_.insert(key);
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }
    const json& Need(const std::string& key) {
        const json* v = Find(key);
        if (v == nullptr) {
            Fail(Join(path_, key), "missing field");
        }
        return *v;
    }
    std::string PathOf(const std::string& key) const { return Join(path_, key); }

    double Number(const std::string& key, double fallback, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_number()) Fail(PathOf(key), "expected a number");
        double d = v->get<double>();
        if (!std::isfinite(d)) Fail(PathOf(key), "expected a finite number");
        return d;
    }
    double NumberIn(const std::string& key, double fallback, double lo, double hi,
                    bool required = false) {
        double d = Number(key, fallback, required);
        if (d < lo || d > hi) {
            std::ostringstream s;
            s << "must lie between " << lo << " and " << hi;
            Fail(PathOf(key), s.str());
        }
        return d;
    }
    int Integer(const std::string& key, int fallback, int lo, int hi, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_number_integer()) Fail(PathOf(key), "expected a whole number");
        auto i = v->get<int64_t>();
        if (i < lo || i > hi) {
            Fail(PathOf(key), "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
        }
        return static_cast<int>(i);
    }
    bool Bool(const std::string& key, bool fallback) {
        const json* v = Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_boolean()) Fail(PathOf(key), "expected true or false");
        return v->get<bool>();
    }
    std::string Text(const std::string& key, const std::string& fallback, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return fallback;
        if (!v->is_string()) Fail(PathOf(key), "expected a text");
        return v->get<std::string>();
    }
    std::vector<double> Numbers(const std::string& key, std::size_t count, bool required = false) {
        const json* v = required ? &Need(key) : Find(key);
        if (v == nullptr) return {};
        return NumbersOf(*v, PathOf(key), count);
    }
    static std::vector<double> NumbersOf(const json& v, const std::string& path, std::size_t count) {
        std::string want = "expected an array of " + std::to_string(count) + " numbers";
        if (!v.is_array() || v.size() != count) Fail(path, want);
        std::vector<double> out;
        for (const json& e : v) {
            if (!e.is_number() || !std::isfinite(e.get<double>())) Fail(path, want);
            out.push_back(e.get<double>());
        }
        return out;
    }
    cv::Point2d Point(const std::string& key, cv::Point2d fallback, bool required = false) {
        auto n = Numbers(key, 2, required);
        return n.empty() ? fallback : cv::Point2d(n[0], n[1]);
    }
    // Call when every field has been read.
    void Finish() const {
        for (auto it = value_.begin(); it != value_.end(); ++it) {
            if (it.key() == "comment") continue;
            if (seen_.count(it.key()) == 0) Fail(Join(path_, it.key()), "unknown field");
        }
    }

private:
    const json& value_;
    std::string path_;
    std::set<std::string> seen_;
};

const json& ArrayAt(Object& parent, const std::string& key, const json& empty) {
    const json* v = parent.Find(key);
    if (v == nullptr) return empty;
    if (!v->is_array()) Fail(parent.PathOf(key), "expected an array");
    return *v;
}

std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// ---- desktop --------------------------------------------------------------------------

void ReadDesktop(Object& root, DesktopSpec& d) {
    Object o(root.Need("desktop"), "desktop");
    d.width = o.Integer("width", 0, 64, 16384, true);
    d.height = o.Integer("height", 0, 64, 16384, true);
    auto wa = o.Numbers("work_area", 4);
    if (!wa.empty()) {
        cv::Rect r(static_cast<int>(wa[0]), static_cast<int>(wa[1]), static_cast<int>(wa[2]),
                   static_cast<int>(wa[3]));
        if (r.width <= 40 || r.height <= 40 || r.x < 0 || r.y < 0 || r.x + r.width > d.width ||
            r.y + r.height > d.height) {
            Fail("desktop.work_area", "must be a rectangle [x, y, width, height] inside the desktop");
        }
        d.workArea = r;
    }
    if (const json* m = o.Find("metrics")) {
        Object mo(*m, "desktop.metrics");
        d.metrics.menuHeight = mo.Integer("menu_height", d.metrics.menuHeight, 0, 200);
        d.metrics.captionHeight = mo.Integer("caption_height", d.metrics.captionHeight, 0, 200);
        d.metrics.borderWidth = mo.Integer("border_width", d.metrics.borderWidth, 0, 50);
        d.metrics.lineHeight = mo.Integer("line_height", d.metrics.lineHeight, 0, 200);
        mo.Finish();
    }
    auto aspect = o.Numbers("display_aspect", 2);
    if (!aspect.empty()) {
        if (aspect[0] < 0 || aspect[1] < 0) Fail("desktop.display_aspect", "must not be negative");
        d.aspectWidth = aspect[0];
        d.aspectHeight = aspect[1];
    }
    auto layout = o.Numbers("board_layout", 5);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] != std::floor(layout[i]) || std::fabs(layout[i]) > 1000) {
            Fail("desktop.board_layout", "expected 5 whole numbers");
        }
        d.boardLayout[i] = static_cast<int>(layout[i]);
    }
    o.Finish();
}

// ---- camera ---------------------------------------------------------------------------

void ReadLens(Object& cam, LensSpec& l) {
    Object o(cam.Need("lens"), "camera.lens");
    auto size = o.Numbers("size", 2);
    if (!size.empty()) {
        if (size[0] < 16 || size[1] < 16 || size[0] > 4096 || size[1] > 4096 ||
            size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
            Fail("camera.lens.size", "expected [width, height] in whole pixels, 16 to 4096");
        }
        l.width = static_cast<int>(size[0]);
        l.height = static_cast<int>(size[1]);
    }
    l.fx = o.NumberIn("fx", 0, 1, 1e5, true);
    l.fy = o.NumberIn("fy", 0, 1, 1e5, true);
    l.cx = o.NumberIn("cx", 0, 0, l.width, true);
    l.cy = o.NumberIn("cy", 0, 0, l.height, true);
    l.k1 = o.NumberIn("k1", 0, -2, 2);
    l.k2 = o.NumberIn("k2", 0, -2, 2);
    l.p1 = o.NumberIn("p1", 0, -0.5, 0.5);
    l.p2 = o.NumberIn("p2", 0, -0.5, 0.5);
    o.Finish();
}

void ReadPose(Object& cam, const DesktopSpec& desktop, PoseSpec& p) {
    Object o(cam.Need("pose"), "camera.pose");
    bool vectors = o.Has("rvec") || o.Has("tvec");
    bool lookAt = o.Has("position") || o.Has("look_at");
    if (vectors == lookAt) {
        Fail("camera.pose", "give either rvec and tvec or position and look_at");
    }
    if (vectors) {
        auto r = o.Numbers("rvec", 3, true);
        auto t = o.Numbers("tvec", 3, true);
        p.rvec = {r[0], r[1], r[2]};
        p.tvec = {t[0], t[1], t[2]};
    } else {
        auto c = o.Numbers("position", 3, true);
        auto l = o.Numbers("look_at", 2, true);
        double roll = o.NumberIn("roll", 0, -180, 180);
        cv::Vec3d centre(c[0], c[1], c[2]);
        cv::Vec3d target(l[0], l[1], 0.0);
        if (cv::norm(target - centre) < 1e-6) {
            Fail("camera.pose.look_at", "must differ from the position");
        }
        p = PoseLookingAt(centre, target, roll);
        if (!std::isfinite(p.rvec[0]) || !std::isfinite(p.tvec[0])) {
            Fail("camera.pose", "the view direction is parallel to the screen's vertical");
        }
    }
    (void)desktop;
    o.Finish();
}

// ---- projector ------------------------------------------------------------------------

void ReadProjector(Object& root, const DesktopSpec& desktop, std::optional<ProjectorSpec>& projector) {
    const json* v = root.Find("projector");
    if (v == nullptr) return;
    Object o(*v, "projector");
    ProjectorSpec p;
    auto c = o.Numbers("position", 3, true);
    p.position = {c[0], c[1], c[2]};
    if (p.position[2] >= 0.0) Fail("projector.position", "must stand in front of the wall (z < 0)");
    p.lookAt = o.Point("look_at", {}, true);
    p.roll = o.NumberIn("roll", 0, -180, 180);
    p.throwRatio = o.NumberIn("throw_ratio", p.throwRatio, 0.2, 10);
    if (o.Has("principal")) {
        const cv::Point2d pp = o.Point("principal", {});
        if (pp.x < -desktop.width || pp.x > 2.0 * desktop.width || pp.y < -desktop.height ||
            pp.y > 2.0 * desktop.height) {
            Fail("projector.principal", "must lie within a desktop size of the desktop");
        }
        p.principal = pp;
    }
    p.k1 = o.NumberIn("k1", 0, -0.5, 0.5);
    p.keystoneCorrected = o.Bool("keystone_corrected", false);
    const PoseSpec pose = PoseLookingAt(p.position, cv::Vec3d(p.lookAt.x, p.lookAt.y, 0.0), p.roll);
    if (!std::isfinite(pose.rvec[0])) Fail("projector", "the optical axis is parallel to the wall's vertical");
    o.Finish();
    projector = p;
}

// ---- response, noise, hot spots, light --------------------------------------------------

void ReadResponse(Object& root, ResponseSpec& r) {
    const json* v = root.Find("response");
    if (v == nullptr) return;
    Object o(*v, "response");
    r.screenLuminance = o.NumberIn("screen_luminance", r.screenLuminance, 0, 100);
    r.screenGamma = o.NumberIn("screen_gamma", r.screenGamma, 0.2, 5);
    r.wallLevel = o.NumberIn("wall", r.wallLevel, 0, 10);
    r.ambient = o.NumberIn("ambient", r.ambient, 0, 10);
    r.sensitivity = o.NumberIn("sensitivity", r.sensitivity, 0.001, 1000);
    r.exposureReference = o.NumberIn("exposure_reference", r.exposureReference, -20, 10);
    r.gainStops = o.NumberIn("gain_stops", r.gainStops, 0, 10);
    r.brightnessSpan = o.NumberIn("brightness_span", r.brightnessSpan, 0, 4);
    r.blurSigma = o.NumberIn("blur", r.blurSigma, 0, 5);
    r.supersample = o.Integer("supersample", r.supersample, 1, 6);
    o.Finish();
}

void ReadNoise(Object& root, NoiseSpec& n) {
    const json* v = root.Find("noise");
    if (v == nullptr) return;
    Object o(*v, "noise");
    if (const json* s = o.Find("seed")) {
        if (!s->is_number_unsigned() && !(s->is_number_integer() && s->get<int64_t>() >= 0)) {
            Fail("noise.seed", "expected a whole number, 0 or more");
        }
        n.seed = s->get<uint64_t>();
    }
    n.readSigma = o.NumberIn("read_sigma", n.readSigma, 0, 100);
    n.shotSigma = o.NumberIn("shot_sigma", n.shotSigma, 0, 1);
    o.Finish();
}

PlaceSpace ReadSpace(Object& o, const std::string& key) {
    std::string s = o.Text(key, "camera");
    if (s == "camera") return PlaceSpace::Camera;
    if (s == "screen") return PlaceSpace::Screen;
    Fail(o.PathOf(key), "expected \"camera\" or \"screen\"");
}

void ReadHotSpots(Object& root, std::vector<HotSpot>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "hot_spots", empty);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Object o(list[i], Index("hot_spots", i));
        HotSpot h;
        h.space = ReadSpace(o, "space");
        h.position = o.Point("at", {}, true);
        h.radius = o.NumberIn("radius", h.radius, 0.3, 100);
        h.brightness = o.NumberIn("brightness", h.brightness, 0, 1000);
        o.Finish();
        out.push_back(h);
    }
}

void ReadLightChanges(Object& root, std::vector<LightChange>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "light_changes", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string path = Index("light_changes", i);
        Object o(list[i], path);
        LightChange c;
        c.time = o.NumberIn("t", 0, 0, 1e6, true);
        c.ambient = o.NumberIn("ambient", 0, 0, 10, true);
        c.ramp = o.NumberIn("ramp", 0, 0, 1e4);
        o.Finish();
        if (c.time < last) Fail(path + ".t", "light changes must be in time order");
        last = c.time;
        out.push_back(c);
    }
}

// ---- device ---------------------------------------------------------------------------

PixelFormat ReadFormatName(const std::string& text, const std::string& path) {
    if (text == "RGB24") return PixelFormat::RGB24;
    if (text == "YUY2" || text == "YUYV") return PixelFormat::YUY2;
    if (text == "MJPG") return PixelFormat::MJPG;
    Fail(path, "expected \"RGB24\", \"YUY2\" or \"MJPG\"");
}

std::optional<ControlId> ControlByName(const std::string& name) {
    for (int i = 0; i <= static_cast<int>(ControlId::Focus); ++i) {
        auto id = static_cast<ControlId>(i);
        if (name == ControlName(id)) return id;
    }
    return std::nullopt;
}

void ReadDevice(Object& root, DeviceSpec& d) {
    d.formats = DefaultFormats();
    d.controls = DefaultControls();
    const json* v = root.Find("device");
    if (v == nullptr) return;
    Object o(*v, "device");
    d.present = o.Bool("present", d.present);
    d.vidPid = o.Text("vid_pid", d.vidPid);
    d.friendlyName = o.Text("friendly_name", d.friendlyName);
    d.displayName = o.Text("display_name", d.displayName);
    if (d.vidPid.empty()) Fail("device.vid_pid", "must not be empty");
    std::string channel = o.Text("control_channel", "ok");
    if (channel == "ok") d.controlChannel = kControlChannelOk;
    else if (channel == "no_module") d.controlChannel = kControlChannelNoModule;
    else if (channel == "no_handle") d.controlChannel = kControlChannelNoHandle;
    else Fail("device.control_channel", "expected \"ok\", \"no_module\" or \"no_handle\"");
    d.extensionUnit = o.Bool("extension_unit", d.extensionUnit);
    d.receiver = o.Bool("receiver", d.receiver);

    if (const json* f = o.Find("formats")) {
        if (!f->is_array() || f->empty()) Fail("device.formats", "expected a non-empty array");
        d.formats.clear();
        for (std::size_t i = 0; i < f->size(); ++i) {
            std::string path = Index("device.formats", i);
            Object fo((*f)[i], path);
            FormatCapability cap;
            cap.format = ReadFormatName(fo.Text("format", "", true), path + ".format");
            auto size = fo.Numbers("size", 2, true);
            if (size[0] < 16 || size[1] < 16 || size[0] > 4096 || size[1] > 4096 ||
                size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
                Fail(path + ".size", "expected [width, height] in whole pixels, 16 to 4096");
            }
            cap.width = static_cast<int32_t>(size[0]);
            cap.height = static_cast<int32_t>(size[1]);
            fo.Finish();
            d.formats.push_back(cap);
        }
    }
    if (const json* c = o.Find("controls")) {
        Object co(*c, "device.controls");
        for (auto it = c->begin(); it != c->end(); ++it) {
            if (it.key() == "comment") continue;
            std::string path = "device.controls." + it.key();
            auto id = ControlByName(it.key());
            if (!id) Fail(path, "unknown control");
            co.Find(it.key());
            ControlSpec& spec = d.controls[*id];
            if (it->is_boolean()) {
                if (it->get<bool>() && !spec.present) {
                    Fail(path, "has no default range; give {\"min\", \"max\", ...}");
                }
                spec.present = it->get<bool>();
                continue;
            }
            Object ro(*it, path);
            spec.present = true;
            ControlRange& r = spec.range;
            r.minimum = ro.Integer("min", r.minimum, -100000, 100000, true);
            r.maximum = ro.Integer("max", r.maximum, -100000, 100000, true);
            r.step = ro.Integer("step", r.step == 0 ? 1 : r.step, 1, 100000);
            r.defaultValue = ro.Integer("default", std::clamp(r.defaultValue, r.minimum,
                                                              std::max(r.minimum, r.maximum)),
                                        -100000, 100000);
            r.autoCapable = ro.Bool("auto", r.autoCapable);
            spec.value = ro.Integer("value", r.defaultValue, -100000, 100000);
            ro.Finish();
            if (r.minimum > r.maximum) Fail(path, "min is above max");
            if (r.defaultValue < r.minimum || r.defaultValue > r.maximum) {
                Fail(path + ".default", "lies outside min ... max");
            }
            if (spec.value < r.minimum || spec.value > r.maximum) {
                Fail(path + ".value", "lies outside min ... max");
            }
        }
        co.Finish();
    }
    o.Finish();
}

// ---- timing ---------------------------------------------------------------------------

void ReadTiming(Object& root, TimingSpec& t) {
    const json* v = root.Find("timing");
    if (v == nullptr) return;
    Object o(*v, "timing");
    t.framesPerSecond = o.NumberIn("fps", t.framesPerSecond, 1, 240);
    t.realTime = o.Bool("real_time", t.realTime);
    if (o.Has("unplug_at")) t.unplugAt = o.NumberIn("unplug_at", 0, 0, 1e6);
    if (o.Has("replug_at")) t.replugAt = o.NumberIn("replug_at", 0, t.unplugAt.value_or(0), 1e6);
    t.duration = o.NumberIn("duration", t.duration, 0, 1e6);
    o.Finish();
}

// ---- pen ------------------------------------------------------------------------------

PenSegment ReadSegment(const json& v, const std::string& path) {
    Object o(v, path);
    PenSegment s;
    std::string kind = o.Text("kind", "", true);
    if (o.Has("start")) s.start = o.NumberIn("start", 0, 0, 1e6);
    if (kind == "points") {
        s.kind = PenSegmentKind::Points;
        const json& pts = o.Need("points");
        if (!pts.is_array() || pts.size() < 1) Fail(path + ".points", "expected a non-empty array");
        double last = -1.0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            std::string pp = Index(path + ".points", i);
            PenPoint p;
            if (pts[i].is_array()) {
                auto n = Object::NumbersOf(pts[i], pp, 3);
                p.t = n[0];
                p.position = {n[1], n[2]};
            } else {
                Object po(pts[i], pp);
                p.t = po.NumberIn("t", 0, 0, 1e6, true);
                p.position = po.Point("at", {}, true);
                p.on = po.Bool("on", true);
                po.Finish();
            }
            if (p.t < 0) Fail(pp, "time must not be negative");
            if (p.t < last) Fail(pp, "points must be in time order");
            last = p.t;
            s.points.push_back(p);
        }
    } else if (kind == "grid") {
        s.kind = PenSegmentKind::Grid;
        s.columns = o.Integer("columns", s.columns, 1, 100);
        s.rows = o.Integer("rows", s.rows, 1, 100);
        s.margin = o.NumberIn("margin", s.margin, 0, 10000);
        s.dwell = o.NumberIn("dwell", s.dwell, 0.001, 1e4);
        s.gap = o.NumberIn("gap", s.gap, 0, 1e4);
    } else if (kind == "circle") {
        s.kind = PenSegmentKind::Circle;
        s.centre = o.Point("centre", {}, true);
        s.radius = o.NumberIn("radius", s.radius, 0, 1e5, true);
        s.period = o.NumberIn("period", s.period, 0.01, 1e4);
        s.turns = o.NumberIn("turns", s.turns, 0.001, 1e4);
    } else if (kind == "line") {
        s.kind = PenSegmentKind::Line;
        s.from = o.Point("from", {}, true);
        s.to = o.Point("to", {}, true);
        s.duration = o.NumberIn("duration", s.duration, 0.001, 1e5);
    } else if (kind == "still") {
        s.kind = PenSegmentKind::Still;
        s.from = o.Point("at", {}, true);
        s.duration = o.NumberIn("duration", s.duration, 0.001, 1e5);
    } else {
        Fail(path + ".kind", "expected \"points\", \"grid\", \"circle\", \"line\" or \"still\"");
    }
    o.Finish();
    return s;
}

void ReadPen(Object& root, Scenario& s) {
    const json* v = root.Find("pen");
    if (v == nullptr) return;
    Object o(*v, "pen");
    auto colour = o.Numbers("colour", 3);
    if (!colour.empty()) {
        for (double c : colour) {
            if (c < 0 || c > 255) Fail("pen.colour", "expected [blue, green, red], each 0 to 255");
        }
        s.pen.colour = {colour[0], colour[1], colour[2]};
    }
    s.pen.radius = o.NumberIn("radius", s.pen.radius, 0.5, 50);
    s.pen.brightness = o.NumberIn("brightness", s.pen.brightness, 0, 2000);
    s.pen.tipButton = o.Bool("tip_button", s.pen.tipButton);
    static const json empty = json::array();
    const json& path = ArrayAt(o, "path", empty);
    for (std::size_t i = 0; i < path.size(); ++i) {
        s.penPath.push_back(ReadSegment(path[i], Index("pen.path", i)));
    }
    const json& buttons = ArrayAt(o, "buttons", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string bp = Index("pen.buttons", i);
        Object bo(buttons[i], bp);
        ButtonEvent b;
        b.time = bo.NumberIn("t", 0, 0, 1e6, true);
        b.button = bo.Text("button", b.button);
        if (b.button != "left" && b.button != "right") {
            Fail(bp + ".button", "expected \"left\" or \"right\"");
        }
        b.down = bo.Bool("down", true);
        bo.Finish();
        if (b.time < last) Fail(bp + ".t", "button events must be in time order");
        last = b.time;
        s.buttons.push_back(b);
    }
    o.Finish();
}

// ---- script ---------------------------------------------------------------------------

bool ValidKeyName(const std::string& key) {
    static const std::set<std::string> named = {
        "Escape", "Enter", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End",
        "PageUp", "PageDown", "Left", "Right", "Up", "Down"};
    if (key.size() == 1) {
        return (key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9');
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9') return false;
            n = n * 10 + (key[i] - '0');
        }
        return n >= 1 && n <= 24;
    }
    return named.count(key) > 0;
}

bool ValidKeyChord(const std::string& chord) {
    static const std::set<std::string> modifiers = {"Ctrl", "Alt", "Shift"};
    std::set<std::string> used;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = chord.find('+', start);
        std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos
                                                                         : plus - start);
        if (plus == std::string::npos) return ValidKeyName(part);
        if (modifiers.count(part) == 0 || !used.insert(part).second) return false;
        start = plus + 1;
    }
}

void ReadKeys(Object& root, std::vector<KeyEvent>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "keys", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string path = Index("keys", i);
        Object o(list[i], path);
        KeyEvent k;
        k.time = o.NumberIn("t", 0, 0, 1e6, true);
        k.key = o.Text("key", "", true);
        o.Finish();
        if (!ValidKeyChord(k.key)) {
            Fail(path + ".key", "\"" + k.key + "\" is not a key such as \"F5\" or \"Ctrl+M\"");
        }
        if (k.time < last) Fail(path + ".t", "keys must be in time order");
        last = k.time;
        out.push_back(k);
    }
}

const std::set<std::string>& CommandNames() {
    static const std::set<std::string> names = {"options",       "gain_level", "display_aspect", "pen_button",
                                                "introduction",  "about",      "accuracy",       "system_aspect",
                                                "auto_align",    "manual_align", "find_gain",    "track"};
    return names;
}

void ReadCommands(Object& root, std::vector<CommandEvent>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "commands", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = Index("commands", i);
        Object o(list[i], path);
        CommandEvent c;
        c.time = o.NumberIn("t", 0, 0, 1e6, true);
        c.command = o.Text("command", "", true);
        o.Finish();
        if (CommandNames().count(c.command) == 0) {
            Fail(path + ".command", "\"" + c.command + "\" is not a menu command such as \"options\"");
        }
        if (c.time < last) Fail(path + ".t", "commands must be in time order");
        last = c.time;
        out.push_back(c);
    }
}

void ReadScreenSizes(Object& root, std::vector<ScreenSizeEvent>& out) {
    static const json empty = json::array();
    const json& list = ArrayAt(root, "screen_sizes", empty);
    double last = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = Index("screen_sizes", i);
        Object o(list[i], path);
        ScreenSizeEvent e;
        e.time = o.NumberIn("t", 0, 0, 1e6, true);
        const std::vector<double> size = o.Numbers("size", 2, true);
        o.Finish();
        if (size.size() != 2 || size[0] < 64 || size[1] < 64 || size[0] > 16384 || size[1] > 16384 ||
            size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
            Fail(path + ".size", "expected [width, height] in whole pixels, 64 to 16384");
        }
        e.width = static_cast<int>(size[0]);
        e.height = static_cast<int>(size[1]);
        if (e.time < last) Fail(path + ".t", "screen sizes must be in time order");
        last = e.time;
        out.push_back(e);
    }
}

const std::set<std::string>& MessageAnswers() {
    static const std::set<std::string> answers = {"ok", "yes", "no", "cancel", "help", "wait", "quit"};
    return answers;
}

constexpr const char* kAnswerExpected =
    "expected \"ok\", \"yes\", \"no\", \"cancel\", \"help\", \"wait\", \"quit\", an object "
    "{\"answer\", \"after\"} or a list of these";

MessageAnswer ReadMessageAnswer(const json& v, const std::string& path) {
    MessageAnswer a;
    if (v.is_string()) {
        a.answer = v.get<std::string>();
    } else if (v.is_object()) {
        Object o(v, path);
        a.answer = o.Text("answer", "", true);
        a.after = o.NumberIn("after", 0, 0, 3600);
        o.Finish();
    } else {
        Fail(path, kAnswerExpected);
    }
    if (MessageAnswers().count(a.answer) == 0) Fail(path, kAnswerExpected);
    return a;
}

std::vector<MessageAnswer> ReadMessageAnswers(const json& v, const std::string& path) {
    std::vector<MessageAnswer> list;
    if (!v.is_array()) {
        list.push_back(ReadMessageAnswer(v, path));
        return list;
    }
    if (v.empty()) Fail(path, kAnswerExpected);
    for (std::size_t i = 0; i < v.size(); ++i) list.push_back(ReadMessageAnswer(v[i], Index(path, i)));
    return list;
}

void ReadMessages(Object& root, Scenario& s) {
    const json* v = root.Find("messages");
    if (v == nullptr) return;
    Object o(*v, "messages");
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it.key() == "comment") continue;
        std::string path = "messages." + it.key();
        o.Find(it.key());
        std::vector<MessageAnswer> answers = ReadMessageAnswers(*it, path);
        if (it.key() == "default") {
            s.defaultMessageAnswer = std::move(answers);
            continue;
        }
        char* end = nullptr;
        long id = std::strtol(it.key().c_str(), &end, 10);
        if (it.key().empty() || *end != '\0' || id < 10001 || id > 29999) {
            Fail(path, "expected a message id (10001 ...) or \"default\"");
        }
        s.messageAnswers[static_cast<int>(id)] = std::move(answers);
    }
    o.Finish();
}

void ReadDialogs(Object& root, Scenario& s) {
    static const std::set<std::string> names = {"options", "gain_level", "display_aspect",
                                                "introduction", "about", "pen_button"};
    const json* v = root.Find("dialogs");
    if (v == nullptr) return;
    Object o(*v, "dialogs");
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it.key() == "comment") continue;
        std::string path = "dialogs." + it.key();
        o.Find(it.key());
        if (names.count(it.key()) == 0) {
            Fail(path, "expected one of options, gain_level, display_aspect, introduction, about, pen_button");
        }
        Object d(*it, path);
        DialogAnswer a;
        a.button = d.Text("button", a.button);
        if (a.button != "ok" && a.button != "cancel" && a.button != "open") {
            Fail(path + ".button", "expected \"ok\", \"cancel\" or \"open\"");
        }
        if (const json* f = d.Find("fields")) {
            Object fo(*f, path + ".fields");
            for (auto fi = f->begin(); fi != f->end(); ++fi) {
                fo.Find(fi.key());
                if (fi->is_boolean()) a.fields[fi.key()] = fi->get<bool>() ? 1.0 : 0.0;
                else if (fi->is_number()) a.fields[fi.key()] = fi->get<double>();
                else Fail(path + ".fields." + fi.key(), "expected a number or true/false");
            }
        }
        d.Finish();
        s.dialogAnswers[it.key()] = a;
    }
    o.Finish();
}

void ReadUser(Object& root, UserSpec& u) {
    const json* v = root.Find("user");
    if (v == nullptr) return;
    Object o(*v, "user");
    u.manualAlignment = o.Bool("manual_alignment", u.manualAlignment);
    if (o.Has("start_alignment")) u.startAlignment = o.Bool("start_alignment", true);
    o.Finish();
}

std::vector<int> MessageIds(Object& o, const std::string& key) {
    std::vector<int> out;
    const json* v = o.Find(key);
    if (v == nullptr) return out;
    if (!v->is_array()) Fail(o.PathOf(key), "expected an array of message ids");
    for (const json& e : *v) {
        if (!e.is_number_integer()) Fail(o.PathOf(key), "expected an array of message ids");
        out.push_back(e.get<int>());
    }
    return out;
}

void ReadExpectations(Object& root, Expectations& e) {
    const json* v = root.Find("expect");
    if (v == nullptr) return;
    Object o(*v, "expect");
    if (o.Has("grade_min")) e.minGrade = o.Integer("grade_min", 0, 0, 4);
    if (o.Has("mean_error_max")) e.maxMeanError = o.NumberIn("mean_error_max", 0, 0, 1e5);
    if (o.Has("p95_error_max")) e.maxP95Error = o.NumberIn("p95_error_max", 0, 0, 1e5);
    if (o.Has("max_error_max")) e.maxError = o.NumberIn("max_error_max", 0, 0, 1e5);
    if (o.Has("final_mode")) e.finalMode = o.Integer("final_mode", 0, 0, 8);
    if (o.Has("exit_code")) e.exitCode = o.Integer("exit_code", 0, 0, 255);
    if (o.Has("dropped_percent_max")) {
        e.maxDroppedPercent = o.NumberIn("dropped_percent_max", 0, 0, 100);
    }
    if (o.Has("still_pen_moves_max")) {
        e.maxStillPenMoves = o.Integer("still_pen_moves_max", 0, 0, 1000000);
    }
    e.messagesShown = MessageIds(o, "messages_shown");
    e.messagesNotShown = MessageIds(o, "messages_not_shown");
    if (o.Has("strokes")) e.strokes = o.Integer("strokes", 0, 0, 100000);
    if (o.Has("double_clicks")) e.doubleClicks = o.Integer("double_clicks", 0, 0, 100000);
    if (o.Has("right_clicks")) e.rightClicks = o.Integer("right_clicks", 0, 0, 100000);
    if (o.Has("stroke_error_max")) e.maxStrokeError = o.NumberIn("stroke_error_max", 0, 0, 1e5);
    if (o.Has("mean_error_diff_max")) e.maxMeanErrorDiff = o.NumberIn("mean_error_diff_max", 0, 0, 1e5);
    o.Finish();
}

void ReadAll(const json& doc, Scenario& s) {
    Object root(doc, "");
    s.name = root.Text("name", "");
    s.description = root.Text("description", "");
    ReadDesktop(root, s.desktop);
    {
        Object cam(root.Need("camera"), "camera");
        ReadLens(cam, s.lens);
        ReadPose(cam, s.desktop, s.pose);
        cam.Finish();
    }
    ReadProjector(root, s.desktop, s.projector);
    ReadResponse(root, s.response);
    ReadNoise(root, s.noise);
    ReadHotSpots(root, s.hotSpots);
    ReadLightChanges(root, s.lightChanges);
    if (const json* occluders = root.Find("occluders")) {
        const std::string problem = ReadOccluders(*occluders, s.occluders);
        if (!problem.empty()) throw FieldError(problem);
    }
    ReadDevice(root, s.device);
    ReadTiming(root, s.timing);
    ReadPen(root, s);
    ReadKeys(root, s.keys);
    ReadCommands(root, s.commands);
    ReadScreenSizes(root, s.screenSizes);
    ReadMessages(root, s);
    ReadDialogs(root, s);
    ReadUser(root, s.user);
    ReadExpectations(root, s.expect);
    root.Find("sessions");  // read apart, each as a scenario of its own
    root.Finish();
}

// One whole scenario document: "" or the one-line error.
std::string ReadDocument(const json& doc, Scenario& s) {
    try {
        ReadAll(doc, s);
    } catch (const FieldError& e) {
        return e.what();
    } catch (const json::exception& e) {
        return std::string("scenario: ") + e.what();
    }
    return CheckScenarioGeometry(s);
}

std::string ReadScenario(const json& doc, Scenario& s) {
    std::string problem = ReadDocument(doc, s);
    if (!problem.empty()) return problem;
    if (s.expect.maxMeanErrorDiff) {
        return "expect.mean_error_diff_max: only a later session compares its pointer error with the first run's";
    }
    return ReadSessions(doc, ReadDocument, s.sessions);
}

}  // namespace

ScenarioResult ParseScenarioText(const std::string& text) {
    ScenarioResult result;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        auto at = what.find("] ");
        result.error = "not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
        return result;
    }
    const std::string problem = ReadScenario(doc, result.scenario);
    if (!problem.empty()) {
        result.error = problem;
        result.scenario = Scenario{};
        return result;
    }
    result.ok = true;
    return result;
}

ScenarioResult LoadScenarioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScenarioResult r;
        r.error = path + ": cannot open the scenario file";
        return r;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        ScenarioResult r;
        r.error = path + ": cannot read the scenario file";
        return r;
    }
    return ParseScenarioText(buffer.str());
}

}  // namespace zp::sim
