// zorvanepen-lab align, run as the user runs it, on corners a known camera sees.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/records.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the tool did not exit normally.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps s in single quotes for the shell. An embedded quote closes the quoting, adds an escaped
// quote and reopens it, so a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// The board the tool lays out on a 1024 x 768 desktop with the default layout: 7 x 5 inner
// corners, worked out by hand from the window metrics (menu and caption 19, border 1, text
// line 16). Left 10, right 1014: cells (1014 - 10) / 8 = 125 wide, board 1000 wide from 12.
// Top 10 + 19 + 32 + 19 + 1 + 6 = 87, bottom 758 - 38 = 720: cells (720 - 87) / 6 = 105 high,
// board 630 high from 403 - 315 = 88.
constexpr int kCell = 125;
constexpr int kCellHigh = 105;
constexpr int kBoardLeft = 12;
constexpr int kBoardTop = 88;

// Gives 35 corners, row by row from the top. Corner m of row n lies at (12 + 125 m, 88 + 105 n),
// so index (n - 1) * 7 + (m - 1). The first corner is at (137, 193).
std::vector<cv::Point2f> BoardCorners() {
    std::vector<cv::Point2f> corners;
    for (int n = 1; n <= 5; ++n) {
        for (int m = 1; m <= 7; ++m) {
            corners.emplace_back(static_cast<float>(kBoardLeft + m * kCell), static_cast<float>(kBoardTop + n * kCellHigh));
        }
    }
    return corners;
}

// The pinhole matrix, the four distortion coefficients and the pose, in the form cv::projectPoints
// takes them.
struct Camera {
    cv::Matx33d k;
    cv::Vec4d distortion;
    cv::Vec3d rvec;
    cv::Vec3d tvec;
};

// Below and left of the screen's centre, tilted up and across, so the whole screen fills
// most of a 320 x 240 frame.
Camera ObliqueCamera(const LensRecord& lens) {
    // Screen coordinates, with the screen in the z = 0 plane and the eye 1250 units in front of
    // it.
    const cv::Vec3d eye(1024 * 0.38, 768 * 0.78, -1250.0);
    const cv::Vec3d target(512.0, 384.0, 0.0);
    const cv::Vec3d forward = cv::normalize(target - eye);
    // The x axis with its component along forward removed. down is then forward x right, and right
    // is rebuilt from down and forward, so the three axes are orthonormal.
    cv::Vec3d right = cv::normalize(cv::Vec3d(1, 0, 0) - forward * forward[0]);
    const cv::Vec3d down = forward.cross(right);
    right = down.cross(forward);
    // The rows are the camera axes, so rot * (p - eye) gives camera coordinates. That is why tvec
    // is -(rot * eye).
    const cv::Matx33d rot(right[0], right[1], right[2], down[0], down[1], down[2], forward[0], forward[1], forward[2]);
    Camera c;
    c.k = cv::Matx33d(lens.fx, 0.0, lens.cx, 0.0, lens.fy, lens.cy, 0.0, 0.0, 1.0);
    c.distortion = cv::Vec4d(lens.k1, lens.k2, lens.p1, lens.p2);
    cv::Rodrigues(rot, c.rvec);
    c.tvec = -(rot * eye);
    return c;
}

// Screen points become z = 0 object points. They are then projected with the camera's pose,
// pinhole matrix and distortion.
std::vector<cv::Point2f> Project(const Camera& camera, const std::vector<cv::Point2f>& screen) {
    std::vector<cv::Point3f> object;
    for (const cv::Point2f& p : screen) object.emplace_back(p.x, p.y, 0.0f);
    std::vector<cv::Point2f> image;
    cv::projectPoints(object, camera.rvec, camera.tvec, camera.k, camera.distortion, image);
    return image;
}

class LabAlign : public ::testing::Test {
protected:
    void SetUp() override {
        // ZP_BIN_DIR overrides where the tool is found. Otherwise it is taken from the bin folder
        // beside the folder holding this test binary, found through Linux's /proc/self/exe.
        const char* bin = std::getenv("ZP_BIN_DIR");
        const fs::path binDir = bin != nullptr ? fs::path(bin)
                                               : fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
        program_ = binDir / "zorvanepen-lab";
        ASSERT_TRUE(fs::exists(program_)) << program_;
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("zp-lab-align-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The tool's default lens table; its first entry is the lens the camera has.
        ASSERT_TRUE(ReadLensTable(binDir / kLensTableFileName, table_)) << binDir;
        // The lens table must have been read successfully, so that entries[0] is there.
        camera_ = ObliqueCamera(table_.entries[0]);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs in dir_, so that anything the tool left in its current folder would show.
    RunResult Run(const std::vector<std::string>& args, const std::string& input) const {
        const fs::path inFile = dir_ / "stdin.txt";
        std::ofstream(inFile) << input;
        std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(program_.string());
        for (const std::string& a : args) command += " " + Quote(a);
        const fs::path outFile = dir_ / "stdout.txt";
        const fs::path errFile = dir_ / "stderr.txt";
        command += " <" + Quote(inFile.string()) + " >" + Quote(outFile.string()) + " 2>" + Quote(errFile.string());
        // The shell's redirections put stdin, stdout and stderr in dir_. These are the three files
        // the directory count further down expects.
        const int status = std::system(command.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream out, err;
        out << std::ifstream(outFile).rdbuf();
        err << std::ifstream(errFile).rdbuf();
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // The corner lines, '--' and the camera points of the given screen points.
    std::string Input(const std::vector<cv::Point2f>& corners, const std::vector<cv::Point2f>& screen) const {
        std::ostringstream in;
        // Nine significant digits are enough to write any float and read back the same value.
        in.precision(9);
        for (const cv::Point2f& p : corners) in << p.x << " " << p.y << "\n";
        in << "--\n";
        // With no screen points, the input ends at the separator line.
        if (!screen.empty()) {
            for (const cv::Point2f& p : Project(camera_, screen)) in << p.x << " " << p.y << "\n";
        }
        return in.str();
    }

    fs::path program_;
    fs::path dir_;
    LensTable table_;
    Camera camera_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(LabAlign, SeenCornersGradeGoodAndMapScreenPointsBack) {
    // Board corners and points beyond the board, out to the screen's edges.
    const std::vector<cv::Point2f> screen{{512, 384}, {30, 40}, {1000, 60}, {60, 740}, {990, 720}, {300, 500}};
    const RunResult r = Run({"align", "--screen", "1024x768"}, Input(Project(camera_, BoardCorners()), screen));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // There are six lines (grade, mean, max, lens, aspect, principal), then one map line for each
    // screen point.
    ASSERT_EQ(lines.size(), 6 + screen.size()) << r.out;

    std::istringstream grade(lines[0]);
    std::string word;
    int g = 0;
    grade >> word >> g;
    EXPECT_EQ(word, "grade");
    EXPECT_EQ(g, kGradeGood) << r.out;
    EXPECT_EQ(lines[1].rfind("mean ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("max ", 0), 0u);
    EXPECT_EQ(lines[3], "lens 0");
    EXPECT_EQ(lines[4], "aspect 1024.000 768.000");
    EXPECT_EQ(lines[5].rfind("principal ", 0), 0u);
    for (std::size_t k = 0; k < screen.size(); ++k) {
        std::istringstream map(lines[6 + k]);
        float x = 0, y = 0;
        map >> word >> x >> y;
        EXPECT_EQ(word, "map");
        // Each camera point has to map back to its screen point within 2 pixels, including points
        // beyond the board.
        EXPECT_NEAR(x, screen[k].x, 2.0f) << k;
        EXPECT_NEAR(y, screen[k].y, 2.0f) << k;
    }
    // Nothing written where it ran: only the test's own three files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(LabAlign, ManualNineDotsBuildAModel) {
    const std::vector<cv::Point2f> seen = Project(camera_, BoardCorners());
    // Corners left at (0, 0) are ones not seen, as the too-few test relies on. Indices 0, 3, 6,
    // 14, 17, 20, 28, 31 and 34 are columns 1, 4 and 7 of rows 1, 3 and 5.
    std::vector<cv::Point2f> corners(35, cv::Point2f(0, 0));
    for (int k : {0, 3, 6, 14, 17, 20, 28, 31, 34}) corners[static_cast<std::size_t>(k)] = seen[static_cast<std::size_t>(k)];
    const RunResult r = Run({"align", "--screen", "1024x768", "--manual"}, Input(corners, {{512, 384}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The output has to begin with "grade 4".
    EXPECT_EQ(r.out.rfind("grade 4\n", 0), 0u) << r.out;
}

TEST_F(LabAlign, TooFewCornersIsExitOneWithTheMessageId) {
    std::vector<cv::Point2f> corners = Project(camera_, BoardCorners());
    // This keeps corners 0 to 15.
    for (std::size_t k = 16; k < corners.size(); ++k) corners[k] = {0, 0};  // 16 of the 17 needed
    const RunResult r = Run({"align", "--screen", "1024x768"}, Input(corners, {}));
    EXPECT_EQ(r.exitCode, 1);
    // The error text has to carry the message id 10020.
    EXPECT_NE(r.err.find("10020"), std::string::npos) << r.err;
}

TEST_F(LabAlign, MalformedInputIsExitTwoNamingTheLine) {
    const std::string good = Input(Project(camera_, BoardCorners()), {{100, 100}});
    std::vector<std::string> lines = Lines(good);
    // Puts each line back with its newline.
    auto join = [](const std::vector<std::string>& ls) {
        std::string s;
        for (const std::string& l : ls) s += l + "\n";
        return s;
    };
    struct Case {
        std::string input;
        std::string line;  // the line number the complaint names
    };
    std::vector<Case> cases;
    auto replaced = [&](std::size_t index, const std::string& text) {
        std::vector<std::string> ls = lines;
        ls[index] = text;
        return join(ls);
    };
    cases.push_back({replaced(4, "12.5"), "line 5"});
    cases.push_back({replaced(9, "1 2 3"), "line 10"});
    cases.push_back({replaced(0, "ten 20"), "line 1"});
    cases.push_back({replaced(35, "-"), "line 36"});
    cases.push_back({replaced(36, "nan 4"), "line 37"});
    cases.push_back({join(std::vector<std::string>(lines.begin(), lines.begin() + 20)), "line 21"});
    for (const Case& c : cases) {
        const RunResult r = Run({"align", "--screen", "1024x768"}, c.input);
        EXPECT_EQ(r.exitCode, 2) << c.line;
        EXPECT_NE(r.err.find(c.line + ":"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Manual alignment is given the nine dot positions only.
    const RunResult manual = Run({"align", "--screen", "1024x768", "--manual"}, good);
    EXPECT_EQ(manual.exitCode, 2);
    EXPECT_NE(manual.err.find("line 2:"), std::string::npos) << manual.err;
}

TEST_F(LabAlign, BadArgumentsAndHelp) {
    const std::string input = Input(Project(camera_, BoardCorners()), {});
    // Each of these should be refused: a missing --screen, a missing value, a value without x, a
    // zero width, an aspect with zero height, a non-numeric aspect, and an unknown option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"align"},
             {"align", "--screen"},
             {"align", "--screen", "1024"},
             {"align", "--screen", "0x768"},
             {"align", "--screen", "1024x768", "--aspect", "4:0"},
             {"align", "--screen", "1024x768", "--aspect", "wide"},
             {"align", "--screen", "1024x768", "--bogus"}}) {
        const RunResult r = Run(args, input);
        // The message names the last argument when there are more than two, otherwise the
        // subcommand.
        EXPECT_EQ(r.exitCode, 2) << (args.size() > 2 ? args.back() : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    // A lens table that does not exist is exit 1, not the exit 2 used for bad arguments, and the
    // message names the file.
    const RunResult missing = Run({"align", "--screen", "1024x768", "--lens-table", (dir_ / "none.zvd").string()}, input);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.zvd"), std::string::npos);
    const RunResult help = Run({"align", "--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    // Help goes to stdout with exit 0 and shows the usage line.
    EXPECT_NE(help.out.find("align --screen WxH"), std::string::npos);
}

}  // namespace
}  // namespace zp
