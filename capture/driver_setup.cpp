/*
 * Inspects and changes an installed copy of the sensor's driver package under a configurable
 * system folder, matching each file name without regard to case through FindNoCase.
 * CountDriverFiles judges the package files and FindRegisteredInf the registered INF copies;
 * InstallationState combines the two. ReleaseDriver may detach the sensor through sysfs, then
 * deletes the package files and every oem INF that names the sensor, together with its PNF
 * companion. InstallDriver can release first and wait, then copies the package INF from the
 * "driver" folder beside the program folder into the INF folder as the next free oemN pair. The
 * VID/PID text given at construction decides which INFs and which USB device belong to the sensor.
 */
#include "capture/driver_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <thread>
#include <vector>

#include "capture/device_presence.h"
#include "capture/inf_file.h"
#include "capture/sensor_identity.h"
#include "settings/atomic_file.h"

namespace zp {

namespace {

namespace fs = std::filesystem;

// One folder of the package and the file names expected in it. The same names may appear again in
// another group's folder.
struct PackageGroup {
    const char* folder;  // relative to the system folder; empty: directly in it
    std::vector<const char*> files;
};

// Groups 1-9 of the package in their order; group 8 is never counted, group 6 only when
// group 5 has none of its files.
const std::array<PackageGroup, 9>& PackageGroups() {
    // Built once on the first call. The index constants below must keep matching this order.
    static const std::array<PackageGroup, 9> groups = {{
        {"system32/drivers", {"KX220KNT.sys"}},
        {"system", {"T52H0111.csr", "T52H0121.csr", "T52H2111.csr", "T52H3111.csr", "T52F0111.csr", "T52F0121.csr",
                    "T52F2111.csr", "T52F3111.csr"}},
        {"system32/drivers", {"B73H0111.bin", "B73H0121.bin", "B73H2111.bin", "B73H3111.bin", "B73F0111.bin",
                              "B73F0121.bin", "B73F2111.bin", "B73F3111.bin"}},
        {"system", {"KX220Dex.dll", "KX220Vex.dll"}},
        {"Twain_32/KX220", {"KX220Twn.dll", "KX220Twn.ds"}},
        {"Twain_32/Pennix", {"KX220Twn.dll", "KX220Twn.ds"}},
        {"", {"KX220Twn.ini", "KX220Twn.src"}},
        {"system", {"KX220Rmv.exe"}},
        {"System32", {"KX220DIF.dll"}},
    }};
    return groups;
}

// These are zero-based indexes into PackageGroups().
constexpr std::size_t kGroupTwainKx220 = 4;
constexpr std::size_t kGroupTwainPennix = 5;
constexpr std::size_t kGroupRemover = 7;

constexpr const char* kInfSection = "KX220Cam.Section";
constexpr const char* kInfModelText = "KX220Cam.Device,USB";
constexpr const char* kPackageInf = "KX220CVd.inf";

fs::path PackagePath(const PackageGroup& group, const char* file) {
    // An empty folder puts the file directly under the system folder.
    return group.folder[0] == '\0' ? fs::path(file) : fs::path(group.folder) / file;
}

int CountGroup(const fs::path& root, const PackageGroup& group) {
    int count = 0;
    for (const char* file : group.files) {
        // Each name counts once when it resolves to a regular file; a folder with that name does
        // not count.
        const fs::path found = FindNoCase(root, PackagePath(group, file));
        std::error_code error;
        if (!found.empty() && fs::is_regular_file(found, error)) ++count;
    }
    return count;
}

// The precompiled companion of an INF: the same name with ".PNF" for ".inf".
fs::path PnfPath(const fs::path& inf) {
    fs::path pnf = inf;
    // Only the extension changes: "oem3.inf" becomes "oem3.PNF" in the same folder.
    pnf.replace_extension(".PNF");
    return pnf;
}

bool SameContents(const fs::path& a, const std::string& contents) {
    std::string other;
    // An unreadable file counts as different.
    return ReadWholeFile(a, other) && other == contents;
}

bool WriteFileAtomically(const fs::path& target, const std::string& contents) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
    return AtomicWriteFile(target, std::span<const uint8_t>(bytes, contents.size())) == AtomicWriteResult::Ok;
}

// "VID_xxxx&PID_yyyy" with four hexadecimal digits each, nothing more: a shorter text would
// name the first USB device of any kind.
bool IsFullVidPid(const std::string& text) {
    static constexpr char kPattern[] = "VID_xxxx&PID_xxxx";
    // The text must be exactly 17 characters. Fixed letters compare without case and the x
    // positions take any hex digit, so "vid_abcd&pid_12ef" passes.
    if (text.size() != sizeof kPattern - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kPattern[i] == 'x') {
            if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
        } else if (std::toupper(static_cast<unsigned char>(c)) != kPattern[i]) {
            return false;
        }
    }
    return true;
}

// The ids of a USB device's hardware id "USB\VID_xxxx&PID_yyyy[&REV_zzzz]"; empty for an
// interface ("...&MI_nn") or anything else.
std::string DeviceVidPid(const std::string& hardwareId) {
    const std::string upper = UpperAscii(hardwareId);
    // Anything not starting with "USB\", such as an HID id, gives empty.
    if (upper.rfind("USB\\", 0) != 0) return {};
    std::string rest = upper.substr(4);
    const auto revision = rest.find("&REV_");
    // Cutting "&REV_..." leaves "VID_xxxx&PID_yyyy". An interface id keeps its "&MI_nn" tail and
    // fails the length check.
    if (revision != std::string::npos) rest.resize(revision);
    return IsFullVidPid(rest) ? rest : std::string();
}

}  // namespace

fs::path FindNoCase(const fs::path& root, const fs::path& relative) {
    fs::path current = root;
    for (const fs::path& part : relative) {
        // Empty and "." components add nothing.
        if (part.empty() || part == ".") continue;
        std::error_code error;
        // An exact-case match is taken without listing the folder.
        if (fs::exists(current / part, error)) {
            current /= part;
            continue;
        }
        const std::string wanted = LowerAscii(part.string());
        fs::path match;
        // Otherwise the first entry with the same lower-cased name wins; with several such names,
        // the directory order decides.
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            if (LowerAscii(it->path().filename().string()) == wanted) {
                match = it->path();
                break;
            }
        }
        // A single missing component makes the whole result empty, which callers test for.
        if (match.empty()) return {};
        current = match;
    }
    return current;
}

std::vector<fs::path> OemInfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = LowerAscii(it->path().filename().string());
        // The lower-cased name must start with "oem", end with ".inf" and have at least 7
        // characters, so "oem.inf" already qualifies.
        if (name.size() >= 7 && name.compare(0, 3, "oem") == 0 && name.compare(name.size() - 4, 4, ".inf") == 0 &&
            it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    // The order compares text, not numbers: "OEM10.inf" sorts before "oem2.inf".
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return LowerAscii(a.filename().string()) < LowerAscii(b.filename().string());
    });
    return files;
}

DriverSetup::DriverSetup(std::string vidPid, DriverSetupPaths paths) : vidPid_(std::move(vidPid)), paths_(std::move(paths)) {}

int32_t DriverSetup::CountDriverFiles() const {
    const auto& groups = PackageGroups();
    int total = 0;
    int kx220Twain = 0;
    // The remover group is skipped, and the Pennix TWAIN group is counted only when the KX220
    // group found nothing. This relies on group 4 being visited before group 5.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g == kGroupRemover) continue;
        if (g == kGroupTwainPennix && kx220Twain != 0) continue;
        const int count = CountGroup(paths_.systemFolder, groups[g]);
        if (g == kGroupTwainKx220) kx220Twain = count;
        total += count;
    }
    if (total == 0) return kNoDriverFile;
    // The 27 names less the remover's 1 and one TWAIN group's 2 leave 24, which is
    // kDriverPackageFiles. All files present but one .bin gives 23 and kSomeDriverFiles.
    return total == kDriverPackageFiles ? kAllDriverFiles : kSomeDriverFiles;
}

// Every group counts here, both TWAIN groups and the remover included, so the total can reach 27.
int DriverSetup::CountPresentFiles() const {
    int total = 0;
    for (const PackageGroup& group : PackageGroups()) total += CountGroup(paths_.systemFolder, group);
    return total;
}

fs::path DriverSetup::InfFolder() const { return FindNoCase(paths_.systemFolder, "inf"); }

bool DriverSetup::NamesSensor(const fs::path& inf) const {
    const std::optional<InfFile> file = InfFile::Load(inf);
    if (!file) return false;
    // InfFile stores section names in lower case and lowers the lookup too, so the mixed-case
    // constant still finds the section.
    const std::vector<std::string>* lines = file->Section(kInfSection);
    if (lines == nullptr) return false;
    // Both tests are case-sensitive, as the package writes its model lines.
    return std::any_of(lines->begin(), lines->end(), [&](const std::string& line) {
        // An empty vidPid_ never matches, so no INF counts as registered without a sensor id.
        return line.find(kInfModelText) != std::string::npos && !vidPid_.empty() && line.find(vidPid_) != std::string::npos;
    });
}

std::vector<fs::path> DriverSetup::RegisteredInfs() const {
    std::vector<fs::path> matching;
    const fs::path folder = InfFolder();
    if (folder.empty()) return matching;
    for (const fs::path& inf : OemInfFiles(folder)) {
        if (NamesSensor(inf)) matching.push_back(inf);
    }
    return matching;
}

int32_t DriverSetup::FindRegisteredInf() const {
    const std::vector<fs::path> registered = RegisteredInfs();
    if (registered.empty()) return kNoRegisteredInf;
    // Only the first match in name order decides whether a PNF exists.
    const fs::path pnf = PnfPath(registered.front());
    const fs::path found = FindNoCase(pnf.parent_path(), pnf.filename());
    return found.empty() ? kRegisteredInfWithoutPnf : kRegisteredInfWithPnf;
}

int32_t DriverSetup::InstallationState() const {
    const int32_t files = CountDriverFiles();
    const int32_t inf = FindRegisteredInf();
    // Any other mix, such as all files present but no registered INF, is kPartlyInstalled.
    if (files == kNoDriverFile && inf == kNoRegisteredInf) return kNotInstalled;
    if (files == kAllDriverFiles && inf == kRegisteredInfWithPnf) return kCompletelyInstalled;
    return kPartlyInstalled;
}

std::optional<fs::path> DriverSetup::SensorRemoveFile() const {
    // Only a complete id names one kind of device.
    if (!IsFullVidPid(vidPid_)) return std::nullopt;
    std::vector<PresentDevice> devices;
    int32_t error = 0;
    if (!ListPresentDevices(paths_.sysfsRoot, devices, error)) return std::nullopt;
    const std::string wanted = UpperAscii(vidPid_);
    for (const PresentDevice& device : devices) {
        // Interface ids reduce to empty in DeviceVidPid, so the file found always belongs to the
        // whole device.
        if (DeviceVidPid(device.hardwareId) == wanted) return device.sysfsFolder / "remove";
    }
    return std::nullopt;
}

void DriverSetup::RemoveSensorDeviceNode() const {
    // The closest thing to removing the device node: the USB core's logical disconnect. Never
    // with a superuser's rights, which would cut off whatever the ids matched; a user whom the
    // system lets write the file may.
    const bool privileged = paths_.runsPrivileged ? paths_.runsPrivileged() : ::geteuid() == 0;
    if (privileged) return;
    const std::optional<fs::path> remove = SensorRemoveFile();
    if (!remove) return;
    // Writing "1" to the sysfs remove file asks the kernel to disconnect the device. A failed open
    // or write is ignored.
    const int fd = ::open(remove->c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, "1", 1);
        (void)written;
        ::close(fd);
    }
}

void DriverSetup::ReleaseDriver() {
    RemoveSensorDeviceNode();
    // Errors are ignored at every step, so a partly installed package is removed as far as it
    // goes.
    for (const PackageGroup& group : PackageGroups()) {
        for (const char* file : group.files) {
            const fs::path found = FindNoCase(paths_.systemFolder, PackagePath(group, file));
            std::error_code ignored;
            if (!found.empty() && fs::is_regular_file(found, ignored)) fs::remove(found, ignored);
        }
    }
    // INFs are chosen by their contents naming the sensor, so oem INFs of other drivers stay.
    for (const fs::path& inf : RegisteredInfs()) {
        // The PNF is looked up without case beside its INF and removed first.
        const fs::path pnf = FindNoCase(inf.parent_path(), PnfPath(inf).filename());
        std::error_code ignored;
        if (!pnf.empty()) fs::remove(pnf, ignored);
        fs::remove(inf, ignored);
    }
    // The package's registry entries have no counterpart here: nothing of the package lives
    // outside its files.
    if (paths_.removeMachineAutorun) paths_.removeMachineAutorun();
}

int32_t DriverSetup::InstallDriver(bool releaseFirst) {
    if (releaseFirst) {
        ReleaseDriver();
        // releaseWait_ is one second unless SetReleaseWait changed it.
        std::this_thread::sleep_for(releaseWait_);
    }
    if (paths_.programFolder.empty()) return kInstallSystemError;
    // The "driver" folder sits beside the program's folder.
    const fs::path parent = paths_.programFolder.lexically_normal().parent_path();
    const fs::path source = FindNoCase(parent, fs::path("driver") / kPackageInf);
    std::error_code error;
    if (source.empty() || !fs::is_regular_file(source, error)) return kInfNotFound;

    std::string contents;
    if (!ReadWholeFile(source, contents)) return kInstallSystemError;

    fs::path folder = InfFolder();
    // When no INF folder exists in any case, one named "inf" is created.
    if (folder.empty()) {
        folder = paths_.systemFolder / "inf";
        fs::create_directories(folder, error);
        if (error) return kInstallSystemError;
    }
    // A registered copy with the same contents is kept as it is.
    for (const fs::path& existing : OemInfFiles(folder)) {
        if (SameContents(existing, contents)) {
            const fs::path pnf = PnfPath(existing);
            if (FindNoCase(folder, pnf.filename()).empty() && !WriteFileAtomically(pnf, contents)) return kInstallSystemError;
            return kInfRegistered;
        }
    }
    // The first number free under both names is used: with oem0.inf and oem1.PNF present, oem2 is
    // chosen.
    for (int number = 0; number < 10000; ++number) {
        const std::string name = "oem" + std::to_string(number);
        if (!FindNoCase(folder, name + ".inf").empty() || !FindNoCase(folder, name + ".PNF").empty()) continue;
        // The precompiled companion is a copy of the INF: nothing here reads it back.
        if (!WriteFileAtomically(folder / (name + ".inf"), contents)) return kInstallSystemError;
        if (!WriteFileAtomically(folder / (name + ".PNF"), contents)) {
            // The new INF is removed again so no oemN.inf is left without its PNF.
            fs::remove(folder / (name + ".inf"), error);
            return kInstallSystemError;
        }
        return kInfRegistered;
    }
    // Reached only when all 10000 names are taken.
    return kInstallSystemError;
}

}  // namespace zp
