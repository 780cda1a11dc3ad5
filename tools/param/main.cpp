// zorvanepen-param: writes and shows parameter records ("zorvane_param.zvd"), lists the cameras
// and makes one of them the sensor.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/data_folder.h"
#include "capture/v4l2/camera_listing.h"
#include "settings/data_files.h"
#include "settings/param_fields.h"
#include "settings/records.h"

namespace {

// These are the same three values the lab tool uses, so both tools share one meaning for exit
// codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage: zorvanepen-param write FILE [FIELD=VALUE ...]\n"
        "       zorvanepen-param show FILE\n"
        "       zorvanepen-param cameras [--sysfs DIR]\n"
        "       zorvanepen-param use CAMERA [FILE] [--sysfs DIR]\n"
        "       zorvanepen-param --help\n"
        "\n"
        "write    writes a parameter record: the default values with the given fields replaced.\n"
        "         Integer fields take a decimal int32, text fields UTF-8 text.\n"
        "show     prints every field of a parameter record as name=value, in record order.\n"
        "cameras  lists the video capture devices: number, device node, name, USB ids, the\n"
        "         instance identifier the program matches, and the formats offered at 320 x 240.\n"
        "use      makes CAMERA the sensor: writes its VID/PID text and name into the record FILE\n"
        "         (default: the data folder's zorvane_param.zvd). CAMERA is a device node\n"
        "         (/dev/video0), a USB id pair (046d:0825) or a number from the list.\n"
        "--sysfs  reads the devices from DIR instead of /sys.\n"
        "\n"
        "Fields: frequency, colorEnabled, whiteBalance, backlightComp, gain,\n"
        "  alignStages[K].NAME and thresholdStages[K].NAME with K = 0...5 and NAME one of\n"
        "    brightness contrast hue saturation sharpness gamma exposureTime thresGap range channel,\n"
        "  dilateCount, spotMaxBand, spotMinArea, spyVariance, spyInterval, noiseThres, noiseRatio,\n"
        "  maxAveNoise, hotSpotRatio, tuneMax, tuneMin, tuneStep,\n"
        "  companyName, productName (255 characters), sensorVidPid, sensorUserName,\n"
        "  sensorDefName (259 characters), findFlip, chbSkips, lightRatio, reserve3, reserve4.\n"
        "\n"
        "The program refuses a record whose five texts are not all filled in.\n"
        "Exit status: 0 success, 1 the file could not be read or written or there is no such\n"
        "camera, 2 bad usage.\n",
        out);
}

// Each assignment is applied in turn to one default record. The first bad assignment returns
// before anything is written, so the file is left untouched.
int Write(const char* file, const std::vector<std::string_view>& assignments) {
    zp::ParamRecord record;
    for (std::string_view assignment : assignments) {
        // Only the first '=' splits the text. For example, "companyName=A=B" sets companyName to
        // "A=B". An empty value gets this far, and SetParamField decides whether to accept it.
        const auto equals = assignment.find('=');
        if (equals == std::string_view::npos) {
            std::fprintf(stderr, "zorvanepen-param: expected FIELD=VALUE, got \"%.*s\"\n",
                         static_cast<int>(assignment.size()), assignment.data());
            return kExitUsage;
        }
        const std::string_view name = assignment.substr(0, equals);
        const std::string_view value = assignment.substr(equals + 1);
        const zp::FieldStatus status = zp::SetParamField(record, name, value);
        if (status != zp::FieldStatus::Ok) {
            std::fprintf(stderr, "zorvanepen-param: %.*s: %s\n", static_cast<int>(name.size()),
                         name.data(), zp::FieldStatusMeaning(status));
            return kExitUsage;
        }
    }
    // The record is written even when its texts are empty. The notes below do not change the exit
    // code.
    const zp::FileResult result = zp::WriteParamRecord(file, record);
    if (result != zp::FileResult::Ok) {
        std::fprintf(stderr, "zorvanepen-param: %s: write failed (%d: %s)\n", file, zp::ToInt(result),
                     zp::FileResultMeaning(result));
        return kExitFailed;
    }
    // The empty-text note is printed only for these two fields. Every field is looked up by
    // comparing its name with the text.
    for (const char* text : {"companyName", "productName"}) {
        for (const auto& [name, value] : zp::ParamFieldValues(record)) {
            if (name == text && value.empty()) {
                std::fprintf(stderr, "zorvanepen-param: note: %s is empty; the program will not accept this file\n",
                             text);
            }
        }
    }
    return kExitOk;
}

int Show(const char* file) {
    zp::ParamRecord record;
    const zp::FileResult result = zp::ReadParamRecord(file, record);
    // EmptyText means the record was still read whole, so it counts as readable here. Every other
    // non-Ok result ends with exit code 1.
    if (result != zp::FileResult::Ok && result != zp::FileResult::EmptyText) {
        std::fprintf(stderr, "zorvanepen-param: %s: result %d: %s\n", file, zp::ToInt(result),
                     zp::FileResultMeaning(result));
        return kExitFailed;
    }
    // A record with an empty text was read whole, so it is shown; the warning says that the
    // program itself will refuse it.
    for (const auto& [name, value] : zp::ParamFieldValues(record)) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    }
    // The flush turns a failed write to standard output (a full disk or a closed pipe) into exit
    // code 1. The warning comes only after all values have been printed.
    if (std::fflush(stdout) != 0) return kExitFailed;
    if (result == zp::FileResult::EmptyText) {
        std::fprintf(stderr, "zorvanepen-param: %s: warning: result %d: %s; the program will not accept this file\n",
                     file, zp::ToInt(result), zp::FileResultMeaning(result));
    }
    return kExitOk;
}

// This is the picture size the sensor must offer for the program to use it.
constexpr int32_t kSensorWidth = 320;
constexpr int32_t kSensorHeight = 240;

int ListCamerasCommand(const std::filesystem::path& sysfs) {
    const std::vector<zp::ListedCamera> cameras = zp::ListCameras(sysfs);
    if (cameras.empty()) {
        std::printf("No video capture device found.\n");
        return kExitOk;
    }
    // Cameras are numbered from 1 in the order ListCameras returns them. These numbers are what
    // "use CAMERA" accepts as a list number.
    int number = 1;
    for (const zp::ListedCamera& camera : cameras) {
        std::printf("%d  %s  %s\n", number++, camera.node.c_str(), camera.name.c_str());
        std::printf("   USB %s:%s  instance %s\n", camera.vendorId.c_str(), camera.productId.c_str(),
                    camera.instanceId.c_str());
        const std::string formats = zp::FormatsAt(camera, kSensorWidth, kSensorHeight);
        // There are three outcomes. Formats at 320 x 240 are listed when present. An empty size
        // list means the descriptors could not be read, so support is unknown. Otherwise the size
        // is known not to be offered.
        if (!formats.empty()) {
            std::printf("   320 x 240: %s\n", formats.c_str());
        } else if (camera.sizes.empty()) {
            std::printf("   320 x 240: unknown (its USB descriptors cannot be read)\n");
        } else {
            std::printf("   320 x 240: not offered (this camera cannot serve as the sensor)\n");
        }
    }
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The record the program itself reads: the executable's folder when it holds one, else the
// user's data folder, made from the installed defaults if this is its first use.
std::optional<std::filesystem::path> DefaultRecordFile() {
    std::error_code error;
    // If the executable's path cannot be read, programFolder and installedDefaults stay unset and
    // only the user data folder is tried.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    zp::DataFolderPlaces places;
    if (!error) {
        places.programFolder = self.parent_path();
        // For example, /usr/bin/zorvanepen-param gives the program folder /usr/bin and the
        // defaults folder /usr/share/zorvanepen.
        places.installedDefaults = self.parent_path().parent_path() / "share" / "zorvanepen";
    }
    places.userDataFolder = zp::DefaultUserDataFolder();
    std::string problem;
    // On failure PrepareDataFolder returns nothing, and problem holds the text that is printed.
    const auto folder = zp::PrepareDataFolder(places, problem);
    if (!folder) {
        std::fprintf(stderr, "zorvanepen-param: no data folder: %s\n", problem.c_str());
        return std::nullopt;
    }
    return *folder / zp::kParamFileName;
}

int UseCameraCommand(const std::string& wanted, const std::string& fileArgument, const std::filesystem::path& sysfs) {
    const std::vector<zp::ListedCamera> cameras = zp::ListCameras(sysfs);
    const int32_t index = zp::FindCamera(cameras, wanted);
    // A FindCamera result of -2 means CAMERA matches none of the three accepted forms, which is a
    // usage error. Any other negative result means no listed camera matched, which is exit code 1.
    if (index == -2) {
        std::fprintf(stderr, "zorvanepen-param: CAMERA must be a device node, VID:PID or a list number, not \"%s\"\n",
                     wanted.c_str());
        return kExitUsage;
    }
    if (index < 0) {
        std::fprintf(stderr, "zorvanepen-param: no camera %s (zorvanepen-param cameras lists them)\n", wanted.c_str());
        return kExitFailed;
    }
    const zp::ListedCamera& camera = cameras[static_cast<std::size_t>(index)];
    std::string file = fileArgument;
    // With no FILE argument, the default record is used. Finding it may mean setting up the data
    // folder first.
    if (file.empty()) {
        const auto found = DefaultRecordFile();
        if (!found) return kExitFailed;
        file = found->string();
    }
    zp::ParamRecord record;
    // The existing record is read first, so only the two sensor fields change. A file that cannot
    // be read stops the command, so "use" never creates a new record. A record with an empty text
    // is still updated.
    const zp::FileResult read = zp::ReadParamRecord(file.c_str(), record);
    if (read != zp::FileResult::Ok && read != zp::FileResult::EmptyText) {
        std::fprintf(stderr, "zorvanepen-param: %s: result %d: %s\n", file.c_str(), zp::ToInt(read),
                     zp::FileResultMeaning(read));
        return kExitFailed;
    }
    // The name is what the program compares the device's name with; a camera without one goes
    // by its ids (the record takes no empty text).
    std::string name = camera.name.empty() ? camera.vidPid : camera.name;
    // The name is cut to at most 259 characters before it is stored.
    if (name.size() > 259) name.resize(259);
    // Both fields are set in memory before any write. If either is refused, the file keeps its old
    // contents.
    if (zp::SetParamField(record, "sensorVidPid", camera.vidPid) != zp::FieldStatus::Ok ||
        zp::SetParamField(record, "sensorUserName", name) != zp::FieldStatus::Ok) {
        std::fprintf(stderr, "zorvanepen-param: the name of %s does not fit the record\n", camera.node.c_str());
        return kExitFailed;
    }
    const zp::FileResult written = zp::WriteParamRecord(file.c_str(), record);
    if (written != zp::FileResult::Ok) {
        std::fprintf(stderr, "zorvanepen-param: %s: write failed (%d: %s)\n", file.c_str(), zp::ToInt(written),
                     zp::FileResultMeaning(written));
        return kExitFailed;
    }
    std::printf("%s: the sensor is now %s \"%s\" (%s)\n", file.c_str(), camera.vidPid.c_str(), name.c_str(),
                camera.node.c_str());
    // The warning is printed only when the sizes are known and 320 x 240 is missing. The record
    // has already been written at this point, and the exit code stays 0.
    if (!camera.sizes.empty() && zp::FormatsAt(camera, kSensorWidth, kSensorHeight).empty()) {
        std::fprintf(stderr, "zorvanepen-param: warning: %s does not offer 320 x 240 pictures; the program cannot use it\n",
                     camera.node.c_str());
    }
    return kExitOk;
}

// Takes "--sysfs DIR" out of the arguments; false when DIR is missing.
bool TakeSysfsOption(std::vector<std::string>& args, std::filesystem::path& sysfs) {
    // Only the first "--sysfs" is taken. A second one stays in args and changes the argument
    // count, which then leads to the usage message.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--sysfs") continue;
        // A missing or empty DIR is rejected. Leaving the default /sys in place here would hide a
        // mistyped option.
        if (i + 1 >= args.size() || args[i + 1].empty()) return false;
        sysfs = args[i + 1];
        // The option and its value are removed together, so the positional arguments can be
        // counted cleanly. For example, "use 046d:0825 --sysfs /tmp/s" leaves ["046d:0825"].
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // "cameras" and "use" are parsed as string vectors because "--sysfs" may appear anywhere among
    // their arguments.
    if (argc >= 2 && (std::strcmp(argv[1], "cameras") == 0 || std::strcmp(argv[1], "use") == 0)) {
        std::vector<std::string> args(argv + 2, argv + argc);
        std::filesystem::path sysfs = "/sys";
        if (!TakeSysfsOption(args, sysfs)) {
            std::fputs("zorvanepen-param: --sysfs needs a folder\n", stderr);
            return kExitUsage;
        }
        // "cameras" accepts no arguments other than the "--sysfs" option.
        if (std::strcmp(argv[1], "cameras") == 0 && args.empty()) return ListCamerasCommand(sysfs);
        if (std::strcmp(argv[1], "use") == 0 && (args.size() == 1 || args.size() == 2)) {
            // With only CAMERA given, an empty string stands for FILE, and UseCameraCommand then
            // uses the default record.
            return UseCameraCommand(args[0], args.size() == 2 ? args[1] : std::string(), sysfs);
        }
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        // If no assignments follow FILE, the record is written with every default value.
        return Write(argv[2], std::vector<std::string_view>(argv + 3, argv + argc));
    }
    // "show" takes exactly one FILE. Extra arguments fall through to the usage message.
    if (argc == 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
    PrintUsage(stderr);
    return kExitUsage;
}
