// The user's camera settings as the program found them, kept in a small text file in the data
// folder while the program holds the camera: the program gives them back when it lets the camera
// go, and a run that could not (a crash) leaves them for the next start to give back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/device_backend.h"

namespace zp {

inline constexpr const char* kControlSnapshotFileName = "camera_controls.txt";

struct ControlSnapshot {
    std::string camera;  // the camera's VID/PID text
    std::vector<RawControl> controls;
};

// "camera <VID/PID>" then one "<id> <value>" line a control, ids in hex.
std::string FormatControlSnapshot(const ControlSnapshot& snapshot);
// Nothing for text that is not a whole snapshot.
std::optional<ControlSnapshot> ParseControlSnapshot(const std::string& text);

// Written whole or not at all.
bool WriteControlSnapshot(const std::filesystem::path& file, const ControlSnapshot& snapshot);
std::optional<ControlSnapshot> ReadControlSnapshot(const std::filesystem::path& file);

}  // namespace zp
