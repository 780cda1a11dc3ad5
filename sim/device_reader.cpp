// Reads the scenario's "device": the simulated camera's identity, formats and controls.
#include "sim/scenario_sections.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zp::sim::reading {

namespace {

// YUYV is accepted as another name for YUY2. Any other text goes to Fail.
PixelFormat ReadFormatName(const std::string& text, const std::string& path) {
    if (text == "RGB24") return PixelFormat::RGB24;
    if (text == "YUY2" || text == "YUYV") return PixelFormat::YUY2;
    if (text == "MJPG") return PixelFormat::MJPG;
    Fail(path, "expected \"RGB24\", \"YUY2\" or \"MJPG\"");
}

std::optional<ControlId> ControlByName(const std::string& name) {
    // Searches the ids numbered 0 through Focus, comparing each one's ControlName with the key.
    for (int i = 0; i <= static_cast<int>(ControlId::Focus); ++i) {
        auto id = static_cast<ControlId>(i);
        if (name == ControlName(id)) return id;
    }
    return std::nullopt;
}

}  // namespace

void ReadDevice(Object& root, DeviceSpec& d) {
    // Defaults are filled in first, so a scenario with no device section gets the default formats
    // and controls. Each key read below only overrides them.
    d.formats = DefaultFormats();
    d.controls = DefaultControls();
    const json* v = root.Find("device");
    if (v == nullptr) return;
    Object o(*v, "device");
    d.present = o.Bool("present", d.present);
    d.vidPid = o.Text("vid_pid", d.vidPid);
    d.friendlyName = o.Text("friendly_name", d.friendlyName);
    d.displayName = o.Text("display_name", d.displayName);
    // The check comes after reading, so an explicit empty string is rejected as well as an empty
    // default.
    if (d.vidPid.empty()) Fail("device.vid_pid", "must not be empty");
    std::string channel = o.Text("control_channel", "ok");
    if (channel == "ok") d.controlChannel = kControlChannelOk;
    else if (channel == "no_module") d.controlChannel = kControlChannelNoModule;
    else if (channel == "no_handle") d.controlChannel = kControlChannelNoHandle;
    else Fail("device.control_channel", "expected \"ok\", \"no_module\" or \"no_handle\"");
    d.extensionUnit = o.Bool("extension_unit", d.extensionUnit);
    d.receiver = o.Bool("receiver", d.receiver);

    // A formats array replaces the defaults wholesale rather than adding to them. Each entry needs
    // a format name and a size.
    if (const json* f = o.Find("formats")) {
        if (!f->is_array() || f->empty()) Fail("device.formats", "expected a non-empty array");
        d.formats.clear();
        for (std::size_t i = 0; i < f->size(); ++i) {
            std::string path = Index("device.formats", i);
            Object fo((*f)[i], path);
            FormatCapability cap;
            cap.format = ReadFormatName(fo.Text("format", "", true), path + ".format");
            auto size = fo.Numbers("size", 2, true);
            // The same rule applies as for the lens: whole pixels, 16 to 4096 on each side.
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
            // A comment key is skipped before the name lookup, so a scenario can annotate its
            // controls.
            if (it.key() == "comment") continue;
            std::string path = "device.controls." + it.key();
            auto id = ControlByName(it.key());
            if (!id) Fail(path, "unknown control");
            // Called only for its effect on co, whose Finish follows the loop; the returned
            // pointer is not needed.
            co.Find(it.key());
            ControlSpec& spec = d.controls[*id];
            // A boolean switches a control on or off. true is accepted only when the defaults
            // already give the control a range.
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
            // Each field falls back to the existing range, so an object may override only some of
            // the fields.
            r.minimum = ro.Integer("min", r.minimum, -100000, 100000, true);
            r.maximum = ro.Integer("max", r.maximum, -100000, 100000, true);
            // A step of 0 in the defaults is read as 1, the smallest step allowed.
            r.step = ro.Integer("step", r.step == 0 ? 1 : r.step, 1, 100000);
            // The fallback default is clamped into the min and max just read. When max is below
            // min, max(min, max) keeps std::clamp's bounds ordered, and the min-above-max check
            // below then fails.
            r.defaultValue = ro.Integer("default", std::clamp(r.defaultValue, r.minimum,
                                                              std::max(r.minimum, r.maximum)),
                                        -100000, 100000);
            r.autoCapable = ro.Bool("auto", r.autoCapable);
            // The current value falls back to the default just read, so an object without a value
            // starts at its default.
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

}  // namespace zp::sim::reading
