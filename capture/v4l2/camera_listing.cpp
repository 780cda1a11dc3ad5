/*
 * Builds the camera list by walking sysfs video4linux nodes in node-number order. It keeps only
 * index-0 nodes whose parent device carries four-digit hex USB ids, and reads the name, serial and
 * UVC frame sizes from that USB device folder. FindCamera resolves a user's choice against the
 * list by node path, id pair or 1-based number, and FormatsAt renders one camera's offers at a
 * given size.
 */
#include "capture/v4l2/camera_listing.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "capture/sensor_identity.h"

namespace zp {

namespace {

namespace fs = std::filesystem;

// An unreadable file yields an empty string, which callers treat as absent.
std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

// Keeps the first line only and strips trailing carriage returns and spaces, since sysfs attribute
// values end in a newline.
std::string ReadLine(const fs::path& file) {
    std::string text = ReadWhole(file);
    const auto end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

bool IsHex4(const std::string& text) {
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// "video12" -> 12; names without a number sort last.
long NodeNumber(const std::string& name) {
    // Parses from the first digit on; ListCameras passes only names whose first digit follows
    // "video" directly.
    const auto digits = name.find_first_of("0123456789");
    return digits == std::string::npos ? -1 : std::stol(name.substr(digits));
}

}  // namespace

std::vector<ListedCamera> ListCameras(const fs::path& sysfsRoot) {
    std::vector<std::pair<long, fs::path>> nodes;
    std::error_code error;
    // The error_code overloads keep the walk free of exceptions; an unreadable folder ends it with
    // what was gathered so far.
    for (fs::directory_iterator it(sysfsRoot / "class/video4linux", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // E.g. video12 becomes (12, path); sorting the pairs by number puts video2 before video10.
        if (name.rfind("video", 0) == 0 && name.find_first_of("0123456789") == 5) nodes.emplace_back(NodeNumber(name), it->path());
    }
    std::sort(nodes.begin(), nodes.end());

    std::vector<ListedCamera> cameras;
    for (const auto& [number, folder] : nodes) {
        // A camera's further nodes (metadata) have an index above 0.
        const std::string index = ReadLine(folder / "index");
        // A missing index file counts as the capture node.
        if (!index.empty() && index != "0") continue;
        std::error_code resolveError;
        // device/.. leads from the interface to the USB device folder holding idVendor, idProduct,
        // product and serial; nodes whose link does not resolve are skipped.
        const fs::path usbDevice = fs::canonical(folder / "device" / "..", resolveError);
        if (resolveError) continue;
        ListedCamera camera;
        camera.vendorId = LowerAscii(ReadLine(usbDevice / "idVendor"));
        camera.productId = LowerAscii(ReadLine(usbDevice / "idProduct"));
        if (!IsHex4(camera.vendorId) || !IsHex4(camera.productId)) continue;  // not a USB camera
        camera.node = "/dev/" + folder.filename().string();
        camera.name = ReadLine(usbDevice / "product");
        if (camera.name.empty()) camera.name = ReadLine(folder / "name");
        camera.vidPid = "VID_" + UpperAscii(camera.vendorId) + "&PID_" + UpperAscii(camera.productId);
        const std::string serial = ReadLine(usbDevice / "serial");
        // The serial, else the device folder's name, completes the instance id, e.g.
        // USB\VID_046D&PID_0825\1-2.
        camera.instanceId = "USB\\" + camera.vidPid + "\\" + (serial.empty() ? usbDevice.filename().string() : serial);
        camera.sizes = ListUvcFrameSizes(ReadWhole(usbDevice / "descriptors"));
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

// Joins every entry of sizes matching width x height, in stored order; a rate of 0 or less is
// printed without fps.
std::string FormatsAt(const ListedCamera& camera, int32_t width, int32_t height) {
    std::string text;
    for (const UvcFrameSize& size : camera.sizes) {
        if (size.width != width || size.height != height) continue;
        if (!text.empty()) text += ", ";
        text += size.format;
        if (size.maxFramesPerSecond > 0) text += " " + std::to_string(size.maxFramesPerSecond) + " fps";
    }
    return text;
}

int32_t FindCamera(const std::vector<ListedCamera>& cameras, const std::string& wanted) {
    const auto found = [&](auto matches) -> int32_t {
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            if (matches(cameras[i])) return static_cast<int32_t>(i);
        }
        return -1;
    };
    if (!wanted.empty() && wanted.front() == '/') {
        return found([&](const ListedCamera& c) { return c.node == wanted; });
    }
    const auto colon = wanted.find(':');
    // Exactly nnnn:nnnn in hex; both halves are lowered so they compare with the stored lower-case
    // ids.
    if (colon == 4 && wanted.size() == 9 && IsHex4(wanted.substr(0, 4)) && IsHex4(wanted.substr(5))) {
        const std::string vendor = LowerAscii(wanted.substr(0, 4));
        const std::string product = LowerAscii(wanted.substr(5));
        return found([&](const ListedCamera& c) { return c.vendorId == vendor && c.productId == product; });
    }
    // One to four digits is a list number, which also keeps stol in range; e.g. 2 with three
    // cameras gives index 1, while 0 or 5 gives -1.
    if (!wanted.empty() && wanted.size() <= 4 &&
        std::all_of(wanted.begin(), wanted.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        const long number = std::stol(wanted);
        return number >= 1 && static_cast<std::size_t>(number) <= cameras.size() ? static_cast<int32_t>(number - 1) : -1;
    }
    return -2;
}

}  // namespace zp
