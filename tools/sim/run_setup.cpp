/*
 * Prepares what a run needs before the program starts. PrepareDataFolder makes a new temporary
 * data folder, copies a selected set of files from the program's folder into it, and writes the
 * scenario's chessboard layout, the pen settings when the scenario asks for them, and a device
 * tree under "sysfs". UseScaleFactor and UseOffscreenScreen set Qt's environment variables, which
 * only affect a Qt application created after them. Any failure in PrepareDataFolder returns no
 * folder and a message in error.
 */
#include "tools/sim/run_setup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "settings/data_files.h"
#include "settings/pen_settings.h"

namespace zp::simtool {

namespace fs = std::filesystem;

// The device tree the program's presence check reads: the scenario's sensor (when present) on
// the USB bus and the pen's receiver dongle on the HID bus.
namespace {

// Builds the usb and hid device folders. The receiver entry is added only when the scenario has a
// receiver, and the sensor's files only when the device is present and its ids contain both
// markers.
bool MakeDeviceTree(const fs::path& root, const sim::Scenario& scenario) {
    std::error_code error;
    const fs::path usb = root / "bus" / "usb" / "devices";
    const fs::path hid = root / "bus" / "hid" / "devices";
    fs::create_directories(usb, error);
    fs::create_directories(hid, error);
    if (scenario.device.receiver) fs::create_directories(hid / "0003:7A19:5488.0001", error);
    if (error) return false;
    const std::string& ids = scenario.device.vidPid;  // "VID_05E1&PID_0500"
    const auto vid = ids.find("VID_");
    const auto pid = ids.find("PID_");
    if (scenario.device.present && vid != std::string::npos && pid != std::string::npos) {
        const fs::path sensor = usb / "1-1";
        fs::create_directories(sensor, error);
        // Each id is the four characters after its marker: "VID_05E1&PID_0500" gives "05E1" and
        // "0500".
        std::ofstream(sensor / "idVendor") << ids.substr(vid + 4, 4) << "\n";
        std::ofstream(sensor / "idProduct") << ids.substr(pid + 4, 4) << "\n";
        std::ofstream(sensor / "bcdDevice") << "0100\n";
    }
    return !error;
}

}  // namespace

// A data folder of the run's own, filled like a fresh install: the default data set beside the
// program, without a stored alignment or options, and the scenario's chessboard layout.
std::optional<fs::path> PrepareDataFolder(const fs::path& programFolder, const sim::Scenario& scenario,
                                          std::string& error) {
    // The data folder cannot be built without this file beside the program.
    if (!fs::is_regular_file(programFolder / "zorvane_param.zvd")) {
        error = "no default data set (zorvane_param.zvd) beside the program in " + programFolder.string();
        return std::nullopt;
    }
    std::string pattern = (fs::temp_directory_path() / "zorvanepen-sim-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer in place, so afterwards pattern holds the
    // path of the new, unique folder.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a data folder under " + fs::temp_directory_path().string();
        return std::nullopt;
    }
    const fs::path folder = pattern;
    std::error_code copyError;
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder, copyError)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        // Every file that starts with "zorvane_" is copied except these two names.
        const bool data = name.rfind("zorvane_", 0) == 0 && name != "zorvane_refer.zvd" &&
                          name != "zorvane_option.zvd";
        const bool other = name.rfind("QVR-", 0) == 0 || name == "splash.jpg" ||
                           name.rfind("readme_", 0) == 0 || name.rfind("intro_", 0) == 0;
        if (data || other) fs::copy_file(entry.path(), folder / name, copyError);
    }
    // The scenario's five layout values are taken in this order.
    BoardLayoutRecord layout;
    layout.xOffset = scenario.desktop.boardLayout[0];
    layout.yOffset = scenario.desktop.boardLayout[1];
    layout.cellWidth = scenario.desktop.boardLayout[2];
    layout.cellHeight = scenario.desktop.boardLayout[3];
    layout.extra = scenario.desktop.boardLayout[4];
    // Any result other than a default-constructed FileResult counts as failure.
    if (WriteBoardLayoutRecord(folder / "zorvane_chbrd.zvd", layout) != FileResult{}) {
        error = "cannot write the chessboard layout into " + folder.string();
        return std::nullopt;
    }
    // Without a tip button in the scenario, no pen settings file is written, as on a fresh
    // install.
    if (scenario.pen.tipButton) {
        PenSettings pen;
        pen.tipButton = 1;
        if (!WritePenSettings(folder / kPenSettingsFileName, pen)) {
            error = "cannot write the pen settings into " + folder.string();
            return std::nullopt;
        }
    }
    // RunSession sets the program's sysfs root to this same folder's "sysfs".
    if (!MakeDeviceTree(folder / "sysfs", scenario)) {
        error = "cannot make the device tree in " + folder.string();
        return std::nullopt;
    }
    return folder;
}

void UseScaleFactor(double factor) {
    char text[32];
    // %g writes the shortest form, so 1.5 becomes "1.5" and 2.0 becomes "2". The final argument 1
    // to setenv replaces any value already set.
    std::snprintf(text, sizeof text, "%g", factor);
    setenv("QT_SCALE_FACTOR", text, 1);
}

// The off-screen platform's one screen, at the scenario's desktop size, without window frames.
bool UseOffscreenScreen(const fs::path& folder, const sim::Scenario& scenario) {
    nlohmann::json config;
    config["windowFrameMargins"] = false;
    config["screens"] = nlohmann::json::array(
        {{{"name", "sim"}, {"x", 0}, {"y", 0}, {"width", scenario.desktop.width},
          {"height", scenario.desktop.height}, {"logicalDpi", 96}, {"dpr", 1}}});
    const fs::path file = folder / "offscreen.json";
    std::ofstream out(file);
    out << config.dump(2);
    // When the file cannot be written, the platform variable is left untouched.
    if (!out) return false;
    const std::string platform = "offscreen:configfile=" + file.string();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return true;
}

}  // namespace zp::simtool
