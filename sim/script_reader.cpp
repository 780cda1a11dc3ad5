// Reads the scenario's scripted "keys", menu "commands" and "screen_sizes".
#include "sim/scenario_sections.h"

#include <cmath>
#include <set>

namespace zp::sim::reading {

namespace {

// Accepts one capital letter or digit (so "a" fails), an F key from F1 to F24 written with one or
// two digits, or one of the named keys. For "F25" the loop builds n = 25 and the range check
// rejects it; "F0" fails the same way. "F" alone has size 1, so it is judged as a letter and
// passes.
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

// Splits the chord at each '+'. Every part before the last must be Ctrl, Alt or Shift, and the
// last part must be a key name. So "Ctrl+Shift+M" passes, while "M+Ctrl", "Ctrl+Ctrl+M" and
// "Ctrl+" (an empty last part is no key) fail.
bool ValidKeyChord(const std::string& chord) {
    static const std::set<std::string> modifiers = {"Ctrl", "Alt", "Shift"};
    std::set<std::string> used;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = chord.find('+', start);
        std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos
                                                                         : plus - start);
        if (plus == std::string::npos) return ValidKeyName(part);
        // insert(...).second is false for a modifier already used, so a repeated modifier rejects
        // the chord.
        if (modifiers.count(part) == 0 || !used.insert(part).second) return false;
        start = plus + 1;
    }
}

// The only menu command names a "commands" entry may give; any other name fails the read.
const std::set<std::string>& CommandNames() {
    static const std::set<std::string> names = {"options",       "gain_level", "display_aspect", "pen_button",
                                                "introduction",  "about",      "accuracy",       "system_aspect",
                                                "auto_align",    "manual_align", "find_gain",    "track"};
    return names;
}

}  // namespace

// Each entry needs "t" from 0 to 1e6 and "key". Starting last at -1 lets a first time of 0 pass.
// Equal times are allowed, since only a strictly earlier time fails, e.g. at "keys[1].t".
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

// Same scheme as ReadKeys: times may repeat but never go back, and the command must be one of
// CommandNames.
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

// The size must be whole pixels from 64 to 16384 on each side. [1920.5, 1080] fails the floor
// test, while [1920, 1080] gives width 1920 and height 1080. The check comes before the int casts,
// so they never see a fractional or out-of-range value.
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

}  // namespace zp::sim::reading
