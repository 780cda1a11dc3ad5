// The zorvanepen-param command line, run as users run it.
#include <gtest/gtest.h>

#include <sstream>

#include "settings/data_files.h"
#include "settings/record_codec.h"
#include "tests/support/run_program.h"
#include "tests/support/camera_sysfs.h"

namespace zp {
namespace {

using test::GetI32;

// Tests run the real zorvanepen-param binary. They are skipped, not failed, when it is not built.
// Each test gets a fresh TempFolder.
class ParamTool : public testing::Test {
protected:
    void SetUp() override {
        tool_ = test::BinFolder() / "zorvanepen-param";
        if (!std::filesystem::exists(tool_)) GTEST_SKIP() << "zorvanepen-param is not built: " << tool_;
    }
    test::ProgramRun Run(const std::vector<std::string>& args) { return test::RunProgram(tool_, args); }
    std::filesystem::path tool_;
    test::TempFolder folder_;
};

// Little-endian 16-bit read. at() throws on a short vector, so a file that is too small fails the
// test instead of reading past its end.
uint16_t GetU16(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// Fields not named on the command line get their defaults, seen here in colorEnabled 1 and
// dilateCount 3.
TEST_F(ParamTool, WriteSetsFieldsAtTheirOffsetsAndShowPrintsThemBack) {
    const auto file = folder_ / "p.zvd";
    const auto write = Run({"write", file.string(), "productName=X", "frequency=50", "companyName=Zorvane",
                            "thresholdStages[2].channel=1"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    const std::vector<uint8_t> bytes = test::ReadBytes(file);
    ASSERT_EQ(bytes.size(), 3152u);
    EXPECT_EQ(GetI32(bytes, 0), 50);                           // frequency
    EXPECT_EQ(GetI32(bytes, 4), 1);                            // colorEnabled, default
    // 260 + 2 * 40 + 36 = 376: the stage array starts at 260 with a 40-byte stride, and channel
    // sits 36 bytes into a stage.
    EXPECT_EQ(GetI32(bytes, 260 + 2 * 40 + 36), 1);            // thresholdStages[2].channel
    EXPECT_EQ(GetI32(bytes, 500), 3);                          // dilateCount, default
    // Text is stored in 16-bit units, each shifted by kParamTextScrambleOffset. The zero unit at
    // 1062 ends the one-character name "X".
    EXPECT_EQ(GetU16(bytes, 1060), 'X' + kParamTextScrambleOffset);  // productName, scrambled
    EXPECT_EQ(GetU16(bytes, 1062), 0);
    EXPECT_EQ(GetU16(bytes, 548), 'Z' + kParamTextScrambleOffset);   // companyName

    const auto show = Run({"show", file.string()});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    std::istringstream lines(show.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // show prints one name=value line per field in file order: 147 lines from frequency to
    // reserve4. sensorUserName shows a value that write filled in although it was not given.
    ASSERT_EQ(all.size(), 147u);
    EXPECT_EQ(all.front(), "frequency=50");
    EXPECT_EQ(all[1], "colorEnabled=1");
    EXPECT_EQ(all[137], "companyName=Zorvane");
    EXPECT_EQ(all[138], "productName=X");
    EXPECT_EQ(all[140], "sensorUserName=USB2.0 VGA WebCam");
    EXPECT_EQ(all.back(), "reserve4=0");
    EXPECT_NE(show.out.find("\nthresholdStages[2].channel=1\n"), std::string::npos);
}

TEST_F(ParamTool, BadFieldsAreRefusedWithExitTwoAndNothingWritten) {
    const auto file = folder_ / "p.zvd";
    // Each case is refused: a misspelt name, a value beyond 32 bits, a non-number, a 256-character
    // text, a name without '=', and an out-of-range stage index after a valid field. The file must
    // not exist afterwards, so every field is checked before anything is written.
    for (const std::vector<std::string>& fields :
         {std::vector<std::string>{"frequencyy=50"}, {"frequency=5000000000"}, {"frequency=sixty"},
          {"productName=" + std::string(256, 'x')}, {"productName"}, {"companyName=A", "alignStages[9].hue=1"}}) {
        std::vector<std::string> args{"write", file.string()};
        args.insert(args.end(), fields.begin(), fields.end());
        const auto run = Run(args);
        // The last field of each case labels a failure.
        EXPECT_EQ(run.exitCode, 2) << fields.back();
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// --help exits 0 with usage on stdout. Missing arguments and an unknown command exit 2.
TEST_F(ParamTool, UsageAndHelp) {
    const auto help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("zorvanepen-param write FILE"), std::string::npos);
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"show"}).exitCode, 2);
    EXPECT_EQ(Run({"write"}).exitCode, 2);
    EXPECT_EQ(Run({"frobnicate", "x"}).exitCode, 2);
}

TEST_F(ParamTool, FailedWriteExitsOneAndKeepsTheOldFile) {
    // Exit 1 when the parent folder is missing.
    EXPECT_EQ(Run({"write", (folder_ / "missing" / "p.zvd").string(), "frequency=50"}).exitCode, 1);
    // The target path is a non-empty directory. The write fails with exit 1 and leaves the
    // directory and its contents in place.
    std::filesystem::create_directories(folder_ / "dir.zvd" / "inside");
    EXPECT_EQ(Run({"write", (folder_ / "dir.zvd").string()}).exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "dir.zvd" / "inside"));
}

// A failed show exits 1, prints nothing on stdout, and names the path and the read result: result
// 1 for a missing file and result 2 for a 100-byte one.
TEST_F(ParamTool, ShowOfAnUnreadableFileNamesItAndTheResult) {
    const auto missing = folder_ / "none.zvd";
    const auto run = Run({"show", missing.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(missing.string()), std::string::npos);
    EXPECT_NE(run.err.find("result 1"), std::string::npos);

    const auto shortFile = folder_ / "short.zvd";
    test::WriteBytes(shortFile, std::vector<uint8_t>(100, 0));
    const auto shortRun = Run({"show", shortFile.string()});
    EXPECT_EQ(shortRun.exitCode, 1);
    EXPECT_NE(shortRun.err.find("result 2"), std::string::npos);

    // Written without names: shown whole, with a warning that the program would refuse it.
    const auto unnamed = folder_ / "unnamed.zvd";
    // A write with no fields still succeeds. It leaves the name fields empty, which show reports
    // as result 4 while still printing every field.
    ASSERT_EQ(Run({"write", unnamed.string()}).exitCode, 0);
    const auto unnamedRun = Run({"show", unnamed.string()});
    EXPECT_EQ(unnamedRun.exitCode, 0);
    EXPECT_NE(unnamedRun.err.find("result 4"), std::string::npos);
    EXPECT_NE(unnamedRun.out.find("companyName=\n"), std::string::npos);
}

// Two webcams in a sysfs tree: one offers 320 x 240 (60 fps in MJPEG), the other only HD.
class CameraCommands : public ParamTool {
protected:
    // The base SetUp may skip, and GTEST_SKIP does not stop the derived SetUp, so this one returns
    // early. It then builds a fake sysfs tree with two webcams and a record that has three fields
    // set.
    void SetUp() override {
        ParamTool::SetUp();
        if (IsSkipped()) return;
        test::WriteSysfsCamera(sysfs_, {"1-2", "046d", "0825", "HD Webcam C270", "A1B2C3", 0,
                                        {{"YUY2", {{640, 480}, {320, 240}}, {30}}, {"MJPG", {{320, 240}}, {30, 60}}}});
        test::WriteSysfsCamera(sysfs_, {"3-1", "04f2", "b6d9", "Integrated Camera", "", 2, {{"MJPG", {{1280, 720}}, {30}}}});
        ASSERT_EQ(Run({"write", record_.string(), "companyName=Zorvane", "productName=Pennix 100", "frequency=50"}).exitCode, 0);
    }
    std::string Field(const std::string& name) {
        const std::string out = "\n" + Run({"show", record_.string()}).out;  // the first field too
        const auto at = out.find("\n" + name + "=");
        if (at == std::string::npos) return "<none>";
        const auto start = at + name.size() + 2;
        return out.substr(start, out.find('\n', start) - start);
    }
    std::filesystem::path sysfs_ = folder_ / "sys";
    std::filesystem::path record_ = folder_ / "zorvane_param.zvd";
};

TEST_F(CameraCommands, CamerasListsNodeNameIdsInstanceAndTheSensorSize) {
    const auto run = Run({"cameras", "--sysfs", sysfs_.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Cameras are numbered in list order. The instance uses the serial when there is one, or else
    // the USB path "3-1". At 320 x 240 each format lists its highest rate: YUYV 30 and MJPG 60.
    EXPECT_EQ(run.out,
              "1  /dev/video0  HD Webcam C270\n"
              "   USB 046d:0825  instance USB\\VID_046D&PID_0825\\A1B2C3\n"
              "   320 x 240: YUYV 30 fps, MJPG 60 fps\n"
              "2  /dev/video2  Integrated Camera\n"
              "   USB 04f2:b6d9  instance USB\\VID_04F2&PID_B6D9\\3-1\n"
              "   320 x 240: not offered (this camera cannot serve as the sensor)\n");

    // A folder with no cameras is not an error: exit 0 with one message line.
    const auto none = Run({"cameras", "--sysfs", (folder_ / "empty").string()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "No video capture device found.\n");
}

TEST_F(CameraCommands, UseWritesTheCamerasIdentityAndKeepsTheOtherFields) {
    struct Case {
        const char* camera;
        const char* vidPid;
        const char* name;
        bool warns;  // no 320 x 240
    };
    // A camera can be named by device node, by vid:pid or by its list number. The camera without
    // 320 x 240 is still used, but stderr warns about it.
    for (const Case& c : {Case{"/dev/video0", "VID_046D&PID_0825", "HD Webcam C270", false},
                          Case{"04f2:b6d9", "VID_04F2&PID_B6D9", "Integrated Camera", true},
                          Case{"1", "VID_046D&PID_0825", "HD Webcam C270", false}}) {
        SCOPED_TRACE(c.camera);
        const auto run = Run({"use", c.camera, record_.string(), "--sysfs", sysfs_.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Field("sensorVidPid"), c.vidPid);
        EXPECT_EQ(Field("sensorUserName"), c.name);
        EXPECT_EQ(Field("sensorDefName"), "Zorvane");
        // The fields written in SetUp survive use, which rewrites only the sensor identity.
        EXPECT_EQ(Field("frequency"), "50");
        EXPECT_EQ(Field("productName"), "Pennix 100");
        EXPECT_EQ(run.err.find("does not offer 320 x 240") != std::string::npos, c.warns) << run.err;
    }
}

TEST_F(CameraCommands, UseRefusesUnknownCamerasAndBadFormsWithoutWriting) {
    const std::vector<uint8_t> before = test::ReadBytes(record_);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit 1 for a camera that is not found (an unknown node, unknown ids, number 3 with two
    // cameras) or a missing record. Exit 2 for a malformed form, a missing or extra argument, or
    // --sysfs without a value.
    for (const Case& c : {Case{{"use", "/dev/video7", record_.string()}, 1}, Case{{"use", "1234:abcd", record_.string()}, 1},
                          Case{{"use", "3", record_.string()}, 1}, Case{{"use", "webcam", record_.string()}, 2},
                          Case{{"use"}, 2}, Case{{"use", "1", record_.string(), "extra"}, 2},
                          Case{{"use", "1", record_.string(), "--sysfs"}, 2},
                          Case{{"use", "1", (folder_ / "missing.zvd").string()}, 1}}) {
        std::vector<std::string> args = c.args;
        // A case that ends in a bare --sysfs is testing that form, so no folder is appended to it.
        if (args.back() != "--sysfs") {
            args.push_back("--sysfs");
            args.push_back(sysfs_.string());
        }
        const auto run = Run(args);
        // For the one-element {"use"} case, 1 % 1 is 0, so the label is args[0].
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1 % c.args.size()];
        EXPECT_FALSE(run.err.empty());
    }
    // The record is byte-identical after every refusal, and no missing record is created.
    EXPECT_EQ(test::ReadBytes(record_), before);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.zvd"));
}

}  // namespace
}  // namespace zp
