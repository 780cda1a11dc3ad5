// Device presence over a sysfs tree and the driver package under a system folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/device_presence.h"
#include "capture/driver_setup.h"
#include "capture/inf_file.h"
#include "capture/scripted_backend.h"
#include "capture/sensor_startup_check.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, so a test can write a file deep in a fresh tree in one
// call. Binary mode writes the bytes exactly as given, which the UTF-16 test needs for its zero
// bytes and byte-order mark. Empty text still leaves an empty file, which AddUsb relies on for
// "remove".
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh scratch folder holding three separate roots: a sysfs tree, a system
// folder for the driver locations, and the program's install folder. The helpers below fill these
// roots, and Setup() builds a DriverSetup aimed at them.
class TempTree : public ::testing::Test {
protected:
    // bus/usb/devices is created up front, so an empty device list is a readable empty folder
    // rather than the missing tree that NoUsbListIsUnavailable uses. program is root/install/bin,
    // so the driver folder that the install tests write, root/install/driver, sits beside it and
    // not inside it.
    void SetUp() override {
        sysfs = root / "sys";
        fs::create_directories(sysfs / "bus/usb/devices");
        system = root / "data/sysroot";
        program = root / "install/bin";
        fs::create_directories(system);
        fs::create_directories(program);
    }

    // Ids are written in lowercase hex with a trailing newline; InstanceIdentifiersFromSysfs
    // expects them upper-cased into VID_/PID_ text. bcdDevice 0100 shows up as REV_0100 in the
    // hardware id. The empty "remove" file lets a test read back whether the release step wrote to
    // it: it stays empty when untouched.
    void AddUsb(const std::string& name, const std::string& vendor, const std::string& product) {
        const fs::path folder = sysfs / "bus/usb/devices" / name;
        WriteFile(folder / "idVendor", vendor + "\n");
        WriteFile(folder / "idProduct", product + "\n");
        WriteFile(folder / "bcdDevice", "0100\n");
        WriteFile(folder / "remove", "");
    }
    // An interface folder such as "1-2:1.0" gets only bInterfaceNumber. Its expected instance id
    // takes the VID/PID of the device added under "1-2" and appends MI_ plus this number, so every
    // test adds that device too.
    void AddUsbInterface(const std::string& name, const std::string& number) {
        WriteFile(sysfs / "bus/usb/devices" / name / "bInterfaceNumber", number + "\n");
    }
    // Only the folder is made. The expected HID id is built from the name alone:
    // "0003:7A19:5488.0004" yields HID\VID_7A19&PID_5488\0004.
    void AddHid(const std::string& name) { fs::create_directories(sysfs / "bus/hid/devices" / name); }

    // Writes the first count entries of the 24-entry package list, in list order, so count ranges
    // from 0 to 24. For example, 23 leaves out only System32/KX220DIF.dll. With pennix, the two
    // TWAIN files go under Twain_32/Pennix instead of Twain_32/KX220.
    void AddPackageFiles(int count, bool pennix = false) {
        const std::vector<std::string> files = {
            "system32/drivers/KX220KNT.sys", "system/T52H0111.csr", "system/T52H0121.csr", "system/T52H2111.csr",
            "system/T52H3111.csr",           "system/T52F0111.csr", "system/T52F0121.csr", "system/T52F2111.csr",
            "system/T52F3111.csr",           "system32/drivers/B73H0111.bin", "system32/drivers/B73H0121.bin",
            "system32/drivers/B73H2111.bin", "system32/drivers/B73H3111.bin", "system32/drivers/B73F0111.bin",
            "system32/drivers/B73F0121.bin", "system32/drivers/B73F2111.bin", "system32/drivers/B73F3111.bin",
            "system/KX220Dex.dll",           "system/KX220Vex.dll", pennix ? "Twain_32/Pennix/KX220Twn.dll" : "Twain_32/KX220/KX220Twn.dll",
            pennix ? "Twain_32/Pennix/KX220Twn.ds" : "Twain_32/KX220/KX220Twn.ds", "KX220Twn.ini", "KX220Twn.src",
            "System32/KX220DIF.dll"};
        // The content "x" is never read by these tests; only each file's presence matters.
        for (int i = 0; i < count; ++i) WriteFile(system / files[static_cast<std::size_t>(i)], "x");
    }
    void AddInf(const std::string& name, const std::string& vidPid, bool pnf) {
        WriteFile(system / "inf" / name,
                  "[Version]\nSignature=\"$WINDOWS NT$\"\n\n[KX220Cam.Section]\n%KX220Cam.DeviceDesc% = KX220Cam.Device, USB\\" +
                      vidPid + "\n\n[Strings]\nKX220Cam.DeviceDesc=\"Zorvane Sensor\"\n");
        if (pnf) WriteFile(system / "inf" / (fs::path(name).stem().string() + ".PNF"), "p");
    }
    // The two hooks let a test count autorun removals and switch the reported rights through the
    // privileged field. The release wait is set to zero so release tests do not sleep.
    DriverSetup Setup(const std::string& vidPid = "VID_05E1&PID_0500") {
        DriverSetupPaths paths;
        paths.systemFolder = system;
        paths.programFolder = program;
        paths.sysfsRoot = sysfs;
        paths.removeMachineAutorun = [this] { ++autorunRemovals; };
        paths.runsPrivileged = [this] { return privileged; };
        DriverSetup setup(vidPid, paths);
        setup.SetReleaseWait(std::chrono::milliseconds(0));
        return setup;
    }

    // root is initialised from scratch, so scratch must stay declared above root: members are
    // initialised in declaration order.
    test::TempFolder scratch{"zp_capture"};
    fs::path root = scratch.Path();
    // These three are filled in SetUp because they are derived from root.
    fs::path sysfs, system, program;
    int autorunRemovals = 0;
    bool privileged = false;  // what the setup is told about the program's rights
};

// The expected order is the device, then its interface, then the HID device. The USB hardware id
// carries the revision from bcdDevice, while the instance id ends with the sysfs folder name. The
// HID id keeps only the part after the dot, "0004".
TEST_F(TempTree, InstanceIdentifiersFromSysfs) {
    AddUsb("1-2", "05e1", "0500");
    AddUsbInterface("1-2:1.0", "00");
    AddHid("0003:7A19:5488.0004");
    std::vector<PresentDevice> devices;
    int32_t error = 0;
    ASSERT_TRUE(ListPresentDevices(sysfs, devices, error));
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].instanceId, "USB\\VID_05E1&PID_0500\\1-2");
    EXPECT_EQ(devices[0].hardwareId, "USB\\VID_05E1&PID_0500&REV_0100");
    EXPECT_EQ(devices[1].instanceId, "USB\\VID_05E1&PID_0500&MI_00\\1-2:1.0");
    EXPECT_EQ(devices[2].instanceId, "HID\\VID_7A19&PID_5488\\0004");
}

// One row of the presence table. vidPid is the text the caller passes as the sensor id, and
// expected is the kPresence result.
struct PresenceCase {
    const char* name;
    bool sensor;
    const char* dongle;  // HID folder name or nullptr
    const char* vidPid;
    int32_t expected;
};

class Presence : public TempTree, public ::testing::WithParamInterface<PresenceCase> {};

// Every row adds an unrelated USB device, 046d:c52b, so a sensor match has to come from the ids
// and not from any device being present.
TEST_P(Presence, Table) {
    const PresenceCase& c = GetParam();
    AddUsb("1-1", "046d", "c52b");
    if (c.sensor) AddUsb("1-2", "05e1", "0500");
    if (c.dongle != nullptr) AddHid(c.dongle);
    int32_t error = 0;
    EXPECT_EQ(CheckDevicePresence(sysfs, c.vidPid, error), c.expected);
}

// The dongle is judged by the ids in its HID folder name: 7A19:5488, 3F0C:0C03 and 9999:0001
// count, while 1234:5678 does not. The last row shows that the sensor comparison is
// case-sensitive: lowercase text finds no sensor even though 05e1:0500 is plugged in. Rows are
// named by their name field, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Presence,
    ::testing::Values(PresenceCase{"Both", true, "0003:7A19:5488.0001", "VID_05E1&PID_0500", kPresenceBoth},
                      PresenceCase{"OtherDongleIds", true, "0003:3F0C:0C03.0002", "VID_05E1&PID_0500", kPresenceBoth},
                      PresenceCase{"SensorOnly", true, nullptr, "VID_05E1&PID_0500", kPresenceSensorOnly},
                      PresenceCase{"DongleOnly", false, "0003:9999:0001.0001", "VID_05E1&PID_0500", kPresenceDongleOnly},
                      PresenceCase{"Neither", false, "0003:1234:5678.0001", "VID_05E1&PID_0500", kPresenceNeither},
                      PresenceCase{"LowerCaseVidPidNeverMatches", true, "0003:7A19:5488.0001", "vid_05e1&pid_0500", kPresenceDongleOnly}),
    [](const ::testing::TestParamInfo<PresenceCase>& p) { return std::string(p.param.name); });

// root/"nothing" does not exist, so no USB list can be read. The expected result is
// kPresenceListUnavailable, distinct from kPresenceNeither, and error must be set to a nonzero
// code.
TEST_F(TempTree, NoUsbListIsUnavailable) {
    int32_t error = 0;
    EXPECT_EQ(CheckDevicePresence(root / "nothing", "VID_05E1&PID_0500", error), kPresenceListUnavailable);
    EXPECT_NE(error, 0);
}

struct FilesCase {
    const char* name;
    int files;
    bool pennix;
    int32_t expected;
};

class DriverFiles : public TempTree, public ::testing::WithParamInterface<FilesCase> {};

// Expected: 0 files gives kNoDriverFile, 1 to 23 give kSomeDriverFiles, and all 24 give
// kAllDriverFiles, whichever TWAIN folder holds the two TWAIN files.
TEST_P(DriverFiles, Count) {
    AddPackageFiles(GetParam().files, GetParam().pennix);
    EXPECT_EQ(Setup().CountDriverFiles(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverFiles,
                         ::testing::Values(FilesCase{"None", 0, false, kNoDriverFile}, FilesCase{"One", 1, false, kSomeDriverFiles},
                                           FilesCase{"TwentyThree", 23, false, kSomeDriverFiles},
                                           FilesCase{"All", 24, false, kAllDriverFiles},
                                           FilesCase{"AllWithPennixTwain", 24, true, kAllDriverFiles}),
                         [](const ::testing::TestParamInfo<FilesCase>& p) { return std::string(p.param.name); });

// With the full KX220 set in place, extra Pennix TWAIN copies still yield kAllDriverFiles rather
// than a higher total.
TEST_F(TempTree, PennixTwainCountsOnlyWithoutKx220Twain) {
    AddPackageFiles(24);
    WriteFile(system / "Twain_32/Pennix/KX220Twn.dll", "x");
    WriteFile(system / "Twain_32/Pennix/KX220Twn.ds", "x");
    EXPECT_EQ(Setup().CountDriverFiles(), kAllDriverFiles);  // not 26
    WriteFile(system / "system/KX220Rmv.exe", "x");          // never counted
    EXPECT_EQ(Setup().CountDriverFiles(), kAllDriverFiles);
}

struct InfCase {
    const char* name;
    std::vector<std::tuple<std::string, std::string, bool>> infs;  // file, VID/PID named, with PNF
    int32_t expected;
};

class RegisteredInf : public TempTree, public ::testing::WithParamInterface<InfCase> {};

// The INFs are written in row order, and each row starts from an empty system folder.
TEST_P(RegisteredInf, Table) {
    for (const auto& [file, vidPid, pnf] : GetParam().infs) AddInf(file, vidPid, pnf);
    EXPECT_EQ(Setup().FindRegisteredInf(), GetParam().expected);
}

// Only oemN.inf names count, and the VID/PID in the model line must match the case exactly. In the
// last row the result is oem12.inf's state, without PNF. Compared character by character, "oem12"
// comes before "oem4" because '1' sorts before '4'.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisteredInf,
    ::testing::Values(InfCase{"NoInfFolder", {}, kNoRegisteredInf},
                      InfCase{"OtherDevice", {{"oem1.inf", "VID_1111&PID_2222", true}}, kNoRegisteredInf},
                      InfCase{"NotOemName", {{"kx220.inf", "VID_05E1&PID_0500", true}}, kNoRegisteredInf},
                      InfCase{"WithPnf", {{"oem3.inf", "VID_05E1&PID_0500", true}}, kRegisteredInfWithPnf},
                      InfCase{"WithoutPnf", {{"oem3.inf", "VID_05E1&PID_0500", false}}, kRegisteredInfWithoutPnf},
                      InfCase{"CaseOfVidPidMatters", {{"oem3.inf", "vid_05e1&pid_0500", true}}, kNoRegisteredInf},
                      InfCase{"FirstOfTwoDecides",
                              {{"oem4.inf", "VID_05E1&PID_0500", true}, {"oem12.inf", "VID_05E1&PID_0500", false}},
                              kRegisteredInfWithoutPnf}),
    [](const ::testing::TestParamInfo<InfCase>& p) { return std::string(p.param.name); });

// Expected: the section is found even though the file spells it in lower case. A comment line and
// text after ';' are dropped, and spaces around commas go. Quotes are removed but a comma inside
// them stays. A trailing backslash joins the next line with its leading spaces dropped, so "x\"
// plus "  continued" gives "xcontinued". Each line keeps only the text after '=', and a line
// without '=' is kept whole.
TEST(InfFile, CompactLineText) {
    const InfFile inf = InfFile::Parse(
        "; comment\n[kx220cam.section]\n%Desc% = KX220Cam.Device , USB\\VID_05E1&PID_0500 ; trailing\n"
        "plain, \"quoted, text\" ,x\\\n  continued\n[Strings]\nDesc = \"Zorvane Sensor\"\n");
    const auto* lines = inf.Section("KX220Cam.Section");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0], "KX220Cam.Device,USB\\VID_05E1&PID_0500");
    EXPECT_EQ((*lines)[1], "plain,quoted, text,xcontinued");
    EXPECT_EQ(inf.Section("Missing"), nullptr);
}

TEST(InfFile, Utf16WithByteOrderMark) {
    const test::TempFolder scratch("zp_inf");
    const fs::path path = scratch / "driver.inf";
    const std::string text = "[KX220Cam.Section]\nx=KX220Cam.Device,USB\\VID_05E1&PID_0500\n";
    // UTF-16 little-endian: the FF FE mark, then each ASCII character followed by a zero byte.
    // Load is expected to decode this into the same lines that the plain text would give.
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    WriteFile(path, bytes);
    const auto inf = InfFile::Load(path);
    ASSERT_TRUE(inf);
    ASSERT_NE(inf->Section("KX220Cam.Section"), nullptr);
    EXPECT_EQ(inf->Section("KX220Cam.Section")->at(0), "KX220Cam.Device,USB\\VID_05E1&PID_0500");
}

// Each Setup() call is a new object over the tree as it stands at that moment. No INF gives
// kNotInstalled. A matching registered INF alone gives kPartlyInstalled. That INF plus all 24
// files gives kCompletelyInstalled.
TEST_F(TempTree, InstallationStates) {
    EXPECT_EQ(Setup().InstallationState(), kNotInstalled);
    AddInf("oem2.inf", "VID_05E1&PID_0500", true);
    EXPECT_EQ(Setup().InstallationState(), kPartlyInstalled);
    AddPackageFiles(24);
    EXPECT_EQ(Setup().InstallationState(), kCompletelyInstalled);
}

// Matching INFs oem1 and oem7 must go along with their PNFs. oem9 names another device and
// unrelated.dll is not a package file, so both must stay. privileged keeps its default false, so
// the sensor's remove file is written, and the autorun hook runs exactly once.
TEST_F(TempTree, ReleaseRemovesPackageEveryMatchingInfAndTheDeviceNode) {
    AddUsb("1-2", "05e1", "0500");
    AddPackageFiles(23);
    WriteFile(system / "system/KX220Rmv.exe", "x");
    WriteFile(system / "Twain_32/Pennix/KX220Twn.dll", "x");
    AddInf("oem1.inf", "VID_05E1&PID_0500", true);
    AddInf("oem7.inf", "VID_05E1&PID_0500", true);
    AddInf("oem9.inf", "VID_1111&PID_2222", true);
    WriteFile(system / "system/unrelated.dll", "keep");
    DriverSetup setup = Setup();
    setup.ReleaseDriver();
    EXPECT_EQ(setup.CountPresentFiles(), 0);
    EXPECT_FALSE(fs::exists(system / "inf/oem1.inf"));
    EXPECT_FALSE(fs::exists(system / "inf/oem1.PNF"));
    EXPECT_FALSE(fs::exists(system / "inf/oem7.inf"));
    EXPECT_TRUE(fs::exists(system / "inf/oem9.inf"));
    EXPECT_TRUE(fs::exists(system / "system/unrelated.dll"));
    // Reading with >> takes the first word of the file, so an untouched empty file leaves written
    // empty.
    std::ifstream remove(sysfs / "bus/usb/devices/1-2/remove");
    std::string written;
    remove >> written;
    EXPECT_EQ(written, "1");
    EXPECT_EQ(autorunRemovals, 1);
}

// The USB core's "remove" file disconnects a device: written only for the device whose ids are
// exactly the complete VID/PID text, and never with a superuser's rights.
struct RemoveCase {
    const char* name;
    const char* vidPid;
    bool privileged;
    const char* removed;  // the device whose "remove" file is written; nullptr: none
};

class RemoveStep : public TempTree, public ::testing::WithParamInterface<RemoveCase> {};

// 1-1 has the sensor's vendor and is listed first, so a match on the vendor alone would write its
// file. Each device's "remove" file is then read, and only the row's expected device may contain
// "1".
TEST_P(RemoveStep, Table) {
    const RemoveCase& c = GetParam();
    AddUsb("1-1", "05e1", "0001");  // another device of the sensor's vendor, listed first
    AddUsb("1-2", "05e1", "0500");
    AddUsbInterface("1-2:1.0", "00");
    AddUsb("1-3", "046d", "c52b");
    privileged = c.privileged;
    Setup(c.vidPid).ReleaseDriver();
    for (const char* device : {"1-1", "1-2", "1-3"}) {
        std::ifstream remove(sysfs / "bus/usb/devices" / device / "remove");
        std::string written;
        remove >> written;
        const bool expected = c.removed != nullptr && std::string(c.removed) == device;
        EXPECT_EQ(written, expected ? "1" : "") << c.name << " " << device;
    }
}

// Unlike the presence check, lowercase caller text still finds 1-2 here. A vendor alone, a
// cut-short product, or extra "&MI_00" writes nothing. Privileged rights write nothing even with
// exact ids.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveStep,
                         ::testing::Values(RemoveCase{"ExactIds", "VID_05E1&PID_0500", false, "1-2"},
                                           RemoveCase{"LowerCaseIds", "vid_05e1&pid_0500", false, "1-2"},
                                           RemoveCase{"VendorOnly", "VID_05E1", false, nullptr},
                                           RemoveCase{"ProductCutShort", "VID_05E1&PID_05", false, nullptr},
                                           RemoveCase{"TrailingText", "VID_05E1&PID_0500&MI_00", false, nullptr},
                                           RemoveCase{"AsSuperuser", "VID_05E1&PID_0500", true, nullptr}),
                         [](const ::testing::TestParamInfo<RemoveCase>& p) { return std::string(p.param.name); });

// With oem0.inf already taken by another device, the copy from install/driver is expected as
// oem1.inf plus oem1.PNF. A second install recognises the INF as already registered, so no
// oem2.inf appears.
TEST_F(TempTree, InstallRegistersTheInfFromTheDriverFolder) {
    EXPECT_EQ(Setup().InstallDriver(false), kInfNotFound);  // no driver folder
    WriteFile(root / "install/driver/KX220CVd.inf",
              "[KX220Cam.Section]\n%D%=KX220Cam.Device,USB\\VID_05E1&PID_0500\n[Strings]\nD=\"Sensor\"\n");
    AddInf("oem0.inf", "VID_1111&PID_2222", true);
    EXPECT_EQ(Setup().InstallDriver(false), kInfRegistered);
    EXPECT_TRUE(fs::exists(system / "inf/oem1.inf"));
    EXPECT_TRUE(fs::exists(system / "inf/oem1.PNF"));
    EXPECT_EQ(Setup().FindRegisteredInf(), kRegisteredInfWithPnf);
    // The same INF again is not copied a second time.
    EXPECT_EQ(Setup().InstallDriver(false), kInfRegistered);
    EXPECT_FALSE(fs::exists(system / "inf/oem2.inf"));
    // A stale entry of some earlier writer's temporary name does not stand in the way.
    fs::create_directories(system / "inf/oem1.inf.tmp");
    fs::create_directories(system / "inf/oem1.PNF.tmp");
    fs::remove(system / "inf/oem1.inf");
    fs::remove(system / "inf/oem1.PNF");
    EXPECT_EQ(Setup().InstallDriver(false), kInfRegistered);
    EXPECT_EQ(Setup().FindRegisteredInf(), kRegisteredInfWithPnf);
    for (const auto& entry : fs::directory_iterator(system / "inf")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("tmp") == std::string::npos || entry.is_directory()) << name << " left behind";
    }
    // Without a program path nothing can be found.
    DriverSetupPaths paths;
    paths.systemFolder = system;
    EXPECT_EQ(DriverSetup("VID_05E1&PID_0500", paths).InstallDriver(false), kInstallSystemError);
}

// Each call is recorded as one short text in shown, so a test can compare the whole sequence in
// order. answer and choice script the replies, and advice keeps the last text passed in.
class RecordingMessages : public CaptureMessages {
public:
    // Only whether the code is nonzero is recorded ("system 1" or "system 0"), so rows do not
    // depend on the exact error number.
    void ShowSystemError(int32_t code) override { shown.push_back("system " + std::to_string(code != 0)); }
    void ShowFatal(int32_t id) override { shown.push_back("fatal " + std::to_string(id)); }
    void ShowInternalError() override { shown.push_back("internal"); }
    bool AskYesNo(int32_t id) override {
        shown.push_back("ask " + std::to_string(id));
        return answer;
    }
    void ShowNumbered(int32_t id, MessageIcon icon) override {
        shown.push_back("numbered " + std::to_string(id) + (icon == MessageIcon::Hand ? " hand" : " info"));
    }
    void ShowDeviceNotAccessible(int32_t code, const std::string& text) override {
        shown.push_back("not accessible " + std::to_string(code));
        advice = text;
    }
    void ShowFailure(const std::string& detail) override {
        shown.push_back("failure");
        advice = detail;
    }
    int32_t ChooseCamera(const std::vector<std::string>& cameras) override {
        offered = cameras;
        shown.push_back("choose from " + std::to_string(cameras.size()));
        return choice;
    }
    bool answer = true;
    int32_t choice = -1;
    std::vector<std::string> offered;
    std::string advice;
    std::vector<std::string> shown;
};

// One start-up row: what is plugged in, how much of the package and INF exist, the scripted yes/no
// reply, the expected result and the expected messages in order.
struct StartupCase {
    const char* name;
    bool sensorPlugged;
    bool donglePlugged;
    const char* friendlyName;  // nullptr: no camera for the capture layer
    int packageFiles;
    bool registeredInf;
    bool driverFolder;
    bool answer;
    bool result;
    std::vector<std::string> messages;
    int32_t openError = 0;  // the camera node is there but cannot be opened
};

class StartupCheck : public TempTree, public ::testing::WithParamInterface<StartupCase> {};

// The backend holds one scripted camera only when friendlyName is set. paths sets no
// runsPrivileged hook, and the check is given a zero wait.
TEST_P(StartupCheck, Table) {
    const StartupCase& c = GetParam();
    if (c.sensorPlugged) AddUsb("1-2", "05e1", "0500");
    if (c.donglePlugged) AddHid("0003:7A19:5488.0001");
    AddPackageFiles(c.packageFiles);
    if (c.registeredInf) AddInf("oem5.inf", "VID_05E1&PID_0500", true);
    if (c.driverFolder) WriteFile(root / "install/driver/KX220CVd.inf", "[KX220Cam.Section]\nx=KX220Cam.Device,USB\\VID_05E1&PID_0500\n");
    ScriptedBackend backend;
    if (c.friendlyName != nullptr) {
        ScriptedCameraScript script = ScriptedBackend::SensorScript("VID_05E1&PID_0500", c.friendlyName);
        // A nonzero openError is reported both in the camera's listed info and as its open result.
        script.info.openError = c.openError;
        if (c.openError != 0) script.openResult = c.openError;
        backend.AddCamera(script);
    }
    SensorCapture engine(backend);
    RecordingMessages messages;
    messages.answer = c.answer;
    DriverSetupPaths paths;
    paths.systemFolder = system;
    paths.programFolder = program;
    paths.sysfsRoot = sysfs;
    paths.removeMachineAutorun = [this] { ++autorunRemovals; };
    EXPECT_EQ(SensorStartupCheck(engine, ParamRecord{}, paths, messages, std::chrono::milliseconds(0)), c.result);
    EXPECT_EQ(messages.shown, c.messages);
    // For this row only, the advice must quote both the name the camera reports, "Other Cam", and
    // "USB2.0 VGA WebCam", the name that the succeeding rows use.
    if (std::string(c.name) == "CompleteButForeignName") {
        EXPECT_NE(messages.advice.find("\"Other Cam\""), std::string::npos) << messages.advice;
        EXPECT_NE(messages.advice.find("\"USB2.0 VGA WebCam\""), std::string::npos) << messages.advice;
    }
    if (c.openError == EACCES) {
        // Says which device, and what to do about it.
        EXPECT_NE(messages.advice.find("/dev/video0"), std::string::npos) << messages.advice;
        EXPECT_NE(messages.advice.find("\"video\" group"), std::string::npos) << messages.advice;
    }
}

// Ready and CameraNameWithFunction succeed with no package files and no INF, so a camera reporting
// the expected name, even with a ": ..." suffix, skips the installation flow. Other names with
// nothing installed get one question: yes leads to an info message, no stops. 23 files plus an INF
// get a different question. A missing driver folder gets a hand-icon message. Complete but foreign
// ends in a failure with no question.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCheck,
    ::testing::Values(
        StartupCase{"Ready", true, true, "USB2.0 VGA WebCam", 0, false, false, true, true, {}},
        StartupCase{"DongleMissing", true, false, "USB2.0 VGA WebCam", 0, false, false, true, false, {"fatal 10010"}},
        StartupCase{"SensorMissing", false, true, "USB2.0 VGA WebCam", 0, false, false, true, false, {"fatal 10011"}},
        StartupCase{"NoCameraNode", true, true, nullptr, 0, false, false, true, false, {"fatal 10011"}},
        StartupCase{"NotInstalledYes", true, true, "Zorvane", 0, false, true, true, false, {"ask 10013", "numbered 10018 info"}},
        StartupCase{"NotInstalledNo", true, true, "Zorvane", 0, false, true, false, false, {"ask 10013"}},
        StartupCase{"DamagedYes", true, true, "Other Cam", 23, true, true, true, false, {"ask 10014", "numbered 10018 info"}},
        StartupCase{"NoDriverFolder", true, true, "Zorvane", 0, false, false, true, false, {"ask 10013", "numbered 10017 hand"}},
        StartupCase{"CompleteButForeignName", true, true, "Other Cam", 24, true, false, true, false, {"failure"}},
        StartupCase{"NotAccessible", true, true, "USB2.0 VGA WebCam", 0, false, false, true, false,
                    {"not accessible " + std::to_string(EACCES)}, EACCES},
        StartupCase{"CameraNameWithFunction", true, true, "USB2.0 VGA WebCam: USB2.0 VGA W", 0, false, false, true, true,
                    {}}),
    [](const ::testing::TestParamInfo<StartupCase>& p) { return std::string(p.param.name); });

// A camera the UVC driver drives is the sensor whatever name it reports: no installation
// question, no driver file touched. Without the driver bound, the installation flow stays.
TEST_F(TempTree, ASensorBoundToTheUvcDriverNeedsNoInstallation) {
    // The tree is rebuilt on each pass, so the driver link made in the first pass cannot leak into
    // the second. The reply is no, so an unbound sensor stops after its single question. Neither
    // pass may create the inf folder.
    for (const bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound to uvcvideo" : "bound to no driver");
        fs::remove_all(sysfs);
        AddUsb("1-2", "05e1", "0500");
        AddUsbInterface("1-2:1.0", "00");
        AddHid("0003:7A19:5488.0001");
        fs::create_directories(sysfs / "bus/usb/drivers/uvcvideo");
        // The interface gets a driver link only in the bound pass; the uvcvideo driver folder
        // exists in both passes.
        if (bound) fs::create_directory_symlink("../../../bus/usb/drivers/uvcvideo", sysfs / "bus/usb/devices/1-2:1.0/driver");
        WriteFile(root / "install/driver/KX220CVd.inf", "[KX220Cam.Section]\nx=KX220Cam.Device,USB\\VID_05E1&PID_0500\n");
        ScriptedBackend backend;
        backend.AddCamera(ScriptedBackend::SensorScript("VID_05E1&PID_0500", "HD Webcam C270"));
        SensorCapture engine(backend);
        RecordingMessages messages;
        messages.answer = false;
        DriverSetupPaths paths;
        paths.systemFolder = system;
        paths.programFolder = program;
        paths.sysfsRoot = sysfs;
        EXPECT_EQ(SensorStartupCheck(engine, ParamRecord{}, paths, messages, std::chrono::milliseconds(0)), bound);
        EXPECT_EQ(messages.shown, bound ? std::vector<std::string>{} : std::vector<std::string>{"ask 10013"});
        EXPECT_EQ(engine.CaptureDeviceBound(), bound);
        EXPECT_FALSE(fs::exists(system / "inf"));
    }
}

// The record's sensor is not plugged in, another camera is: it is offered before the no-sensor
// message; the one chosen is saved and start-up takes it; Cancel leaves today's message.
class CameraChoice : public TempTree {
protected:
    // Only the first scripted camera, 046d:0825, is in the USB tree; the second has no USB device
    // there. The dongle is plugged in for every test of this fixture.
    void SetUp() override {
        TempTree::SetUp();
        AddUsb("1-4", "046d", "0825");
        AddHid("0003:7A19:5488.0001");
        backend.AddCamera(ScriptedBackend::SensorScript("VID_046D&PID_0825", "HD Webcam C270"));
        backend.AddCamera(ScriptedBackend::SensorScript("VID_04F2&PID_B6D9", "Integrated Camera"));
        paths.systemFolder = system;
        paths.programFolder = program;
        paths.sysfsRoot = sysfs;
    }
    // The saver records every identity it is given and returns saveWorks. opened is read from the
    // same engine after the check, to see whether start-up went on to open a camera.
    bool Check() {
        SensorCapture engine(backend);
        const bool ready = SensorStartupCheck(engine, ParamRecord{}, paths, messages, std::chrono::milliseconds(0), true,
                                              [this](const SensorIdentity& identity) {
                                                  saved.push_back(identity);
                                                  return saveWorks;
                                              });
        opened = engine.CaptureDeviceBound();
        return ready;
    }
    ScriptedBackend backend;
    DriverSetupPaths paths;
    RecordingMessages messages;
    std::vector<SensorIdentity> saved;
    bool saveWorks = true;
    bool opened = false;
};

// Choice 0 is the first camera offered. Its offer text carries both its name and its VID/PID. The
// saved identity takes the reported name as userName and "Zorvane" as defaultName, and the single
// offer is the only message.
TEST_F(CameraChoice, TheChosenCameraIsSavedAndBecomesTheSensor) {
    messages.choice = 0;
    EXPECT_TRUE(Check());
    EXPECT_EQ(messages.shown, std::vector<std::string>{"choose from 2"});
    ASSERT_EQ(messages.offered.size(), 2u);
    EXPECT_NE(messages.offered[0].find("HD Webcam C270"), std::string::npos) << messages.offered[0];
    EXPECT_NE(messages.offered[0].find("VID_046D&PID_0825"), std::string::npos) << messages.offered[0];
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].vidPid, "VID_046D&PID_0825");
    EXPECT_EQ(saved[0].userName, "HD Webcam C270");
    EXPECT_EQ(saved[0].defaultName, "Zorvane");
    EXPECT_TRUE(opened);
}

// Choice -1 saves nothing, and the fatal message follows the offer.
TEST_F(CameraChoice, CancelShowsTheNoSensorMessageAndSavesNothing) {
    messages.choice = -1;
    EXPECT_FALSE(Check());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"choose from 2", "fatal 10011"}));
    EXPECT_TRUE(saved.empty());
}

// The choice is saved even though its device is missing from sysfs. Start-up then fails with the
// fatal message and does not offer the list again.
TEST_F(CameraChoice, AChosenCameraThatIsNotOnTheBusEndsWithTheNoSensorMessageAfterOneOffer) {
    messages.choice = 1;  // the integrated camera: its USB device is not in the tree
    EXPECT_FALSE(Check());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"choose from 2", "fatal 10011"}));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].vidPid, "VID_04F2&PID_B6D9");
}

// When saving fails, start-up stops right after the offer: no fatal message is shown and no camera
// is opened.
TEST_F(CameraChoice, ARecordThatCannotBeWrittenEndsStartUpWithoutTheNoSensorMessage) {
    messages.choice = 0;
    saveWorks = false;
    EXPECT_FALSE(Check());
    EXPECT_EQ(messages.shown, std::vector<std::string>{"choose from 2"});
    EXPECT_FALSE(opened);
}

// messages is shared by both calls, so each call shows exactly one fatal message and no offer. The
// first call has a saver but no cameras; the second has cameras but no saver argument.
TEST_F(CameraChoice, NothingIsOfferedWithoutOtherCamerasOrWithoutASaver) {
    ScriptedBackend empty;
    SensorCapture engine(empty);
    EXPECT_FALSE(SensorStartupCheck(engine, ParamRecord{}, paths, messages, std::chrono::milliseconds(0), true,
                                    [](const SensorIdentity&) { return true; }));
    SensorCapture withCameras(backend);
    EXPECT_FALSE(SensorStartupCheck(withCameras, ParamRecord{}, paths, messages, std::chrono::milliseconds(0)));
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"fatal 10011", "fatal 10011"}));
}

}  // namespace
}  // namespace zp
