// zorvanepen-lab align, run as the user runs it, on corners a known camera sees.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/core.hpp>

#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/records.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

using RunResult = test::ProgramRun;

// The board the tool lays out on a 1024 x 768 desktop with the default layout: 7 x 5 inner
// corners, worked out by hand from the window metrics (menu and caption 19, border 1, text
// line 16). Left 10, right 1014: cells (1014 - 10) / 8 = 125 wide, board 1000 wide from 12.
// Top 10 + 19 + 32 + 19 + 1 + 6 = 87, bottom 758 - 38 = 720: cells (720 - 87) / 6 = 105 high,
// board 630 high from 403 - 315 = 88.
constexpr int kCell = 125;
constexpr int kCellHigh = 105;
constexpr int kBoardLeft = 12;
constexpr int kBoardTop = 88;

std::vector<cv::Point2f> BoardCorners() {
    std::vector<cv::Point2f> corners;
    for (int n = 1; n <= 5; ++n) {
        for (int m = 1; m <= 7; ++m) {
            corners.emplace_back(static_cast<float>(kBoardLeft + m * kCell), static_cast<float>(kBoardTop + n * kCellHigh));
        }
    }
    return corners;
}

struct Camera {
    cv::Matx33d k;
    cv::Vec4d distortion;
    cv::Vec3d rvec;
    cv::Vec3d tvec;
};

// Below and left of the screen's centre, tilted up and across, so the whole screen fills
// most of a 320 x 240 frame. planeWidth: the width the 1024-pixel desktop is shown at (wider
// when a 4:3 desktop is stretched over a 16:9 surface).
Camera ObliqueCamera(const LensRecord& lens, double planeWidth = 1024.0) {
    const cv::Vec3d eye(planeWidth * 0.38, 768 * 0.78, -1250.0 * planeWidth / 1024.0);
    const cv::Vec3d target(planeWidth / 2.0, 384.0, 0.0);
    const cv::Vec3d forward = cv::normalize(target - eye);
    cv::Vec3d right = cv::normalize(cv::Vec3d(1, 0, 0) - forward * forward[0]);
    const cv::Vec3d down = forward.cross(right);
    right = down.cross(forward);
    const cv::Matx33d rot(right[0], right[1], right[2], down[0], down[1], down[2], forward[0], forward[1], forward[2]);
    Camera c;
    c.k = cv::Matx33d(lens.fx, 0.0, lens.cx, 0.0, lens.fy, lens.cy, 0.0, 0.0, 1.0);
    c.distortion = cv::Vec4d(lens.k1, lens.k2, lens.p1, lens.p2);
    cv::Rodrigues(rot, c.rvec);
    c.tvec = -(rot * eye);
    return c;
}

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
        const fs::path binDir = test::BinFolder();
        program_ = binDir / "zorvanepen-lab";
        ASSERT_TRUE(fs::exists(program_)) << program_;
        // The tool's default lens table; its first entry is the lens the camera has.
        ASSERT_TRUE(ReadLensTable(binDir / kLensTableFileName, table_)) << binDir;
        camera_ = ObliqueCamera(table_.entries[0]);
    }

    // Runs in dir_, so that anything the tool left in its current folder would show.
    RunResult Run(const std::vector<std::string>& args, const std::string& input) const {
        return test::RunProgram(program_, args, {dir_, input});
    }

    // The corner lines, '--' and the camera points of the given plane points.
    std::string Input(const std::vector<cv::Point2f>& corners, const std::vector<cv::Point2f>& screen) const {
        return Input(corners, screen, camera_);
    }
    static std::string Input(const std::vector<cv::Point2f>& corners, const std::vector<cv::Point2f>& plane,
                             const Camera& camera) {
        std::ostringstream in;
        in.precision(9);
        for (const cv::Point2f& p : corners) in << p.x << " " << p.y << "\n";
        in << "--\n";
        if (!plane.empty()) {
            for (const cv::Point2f& p : Project(camera, plane)) in << p.x << " " << p.y << "\n";
        }
        return in.str();
    }

    fs::path program_;
    test::TempFolder scratch_{"zp_lab_align"};
    fs::path dir_ = scratch_.Path();
    LensTable table_;
    Camera camera_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tool's answer, line by line: "key v1 v2" for grade, mean, max, lens, aspect, principal,
// "model posed|plane", "border" and every map line.
struct AlignOutput {
    int grade = -1;
    std::string aspect;  // the aspect line as printed
    std::vector<cv::Point2f> maps;
};

AlignOutput Parse(const std::string& out) {
    AlignOutput o;
    for (const std::string& line : Lines(out)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "grade") {
            in >> o.grade;
        } else if (key == "aspect") {
            o.aspect = line;
        } else if (key == "map") {
            cv::Point2f p;
            in >> p.x >> p.y;
            o.maps.push_back(p);
        }
    }
    return o;
}

float WorstMiss(const std::vector<cv::Point2f>& mapped, const std::vector<cv::Point2f>& truth) {
    float worst = 0.0f;
    for (std::size_t k = 0; k < truth.size() && k < mapped.size(); ++k) {
        worst = std::max(worst, static_cast<float>(cv::norm(mapped[k] - truth[k])));
    }
    return mapped.size() == truth.size() ? worst : 1e9f;
}

// Screen points over the whole 1024 x 768 desktop, corners of the board and beyond it.
const std::vector<cv::Point2f> kScreenPoints{{512, 384}, {30, 40}, {1000, 60}, {60, 740}, {990, 720}, {300, 500}};

std::vector<cv::Point2f> Stretched(std::vector<cv::Point2f> screen, float factor) {
    for (cv::Point2f& p : screen) p.x *= factor;
    return screen;
}

TEST_F(LabAlign, SeenCornersGradeGoodAndMapScreenPointsBack) {
    // Board corners and points beyond the board, out to the screen's edges.
    const std::vector<cv::Point2f> screen{{512, 384}, {30, 40}, {1000, 60}, {60, 740}, {990, 720}, {300, 500}};
    const RunResult r = Run({"align", "--screen", "1024x768"}, Input(Project(camera_, BoardCorners()), screen));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 8 + screen.size()) << r.out;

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
    EXPECT_TRUE(lines[6] == "model posed" || lines[6] == "model plane") << lines[6];
    // Corners without noise: the outer lines held out are still mapped within a pixel.
    std::istringstream border(lines[7]);
    float predicted = -2.0f;
    border >> word >> predicted;
    EXPECT_EQ(word, "border");
    EXPECT_GE(predicted, 0.0f) << lines[7];
    EXPECT_LT(predicted, 1.0f) << lines[7];
    for (std::size_t k = 0; k < screen.size(); ++k) {
        std::istringstream map(lines[8 + k]);
        float x = 0, y = 0;
        map >> word >> x >> y;
        EXPECT_EQ(word, "map");
        EXPECT_NEAR(x, screen[k].x, 2.0f) << k;
        EXPECT_NEAR(y, screen[k].y, 2.0f) << k;
    }
    // Nothing written where it ran.
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A tilted projector: the desktop lands on the wall as a trapezoid 12 % wider at the top (a
// perspective warp of the desktop, cv::getPerspectiveTransform), which the camera watches.
TEST_F(LabAlign, KeystonedPictureIsMappedByThePlaneModel) {
    const cv::Point2f desktop[4] = {{0, 0}, {1024, 0}, {1024, 768}, {0, 768}};
    const cv::Point2f wall[4] = {{-61, -20}, {1085, -20}, {1024, 768}, {0, 768}};
    const cv::Matx33d keystone = cv::getPerspectiveTransform(desktop, wall);
    auto onWall = [&](const std::vector<cv::Point2f>& screen) {
        std::vector<cv::Point2f> out;
        cv::perspectiveTransform(screen, out, keystone);
        return out;
    };
    const Camera camera = ObliqueCamera(table_.entries[0], 1100.0);
    std::ostringstream in;
    in.precision(9);
    for (const cv::Point2f& p : Project(camera, onWall(BoardCorners()))) in << p.x << " " << p.y << "\n";
    in << "--\n";
    for (const cv::Point2f& p : Project(camera, onWall(kScreenPoints))) in << p.x << " " << p.y << "\n";
    const RunResult r = Run({"align", "--screen", "1024x768"}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[6], "model plane") << r.out;
    EXPECT_LT(WorstMiss(Parse(r.out).maps, kScreenPoints), 1.0f) << r.out;
}

TEST_F(LabAlign, ManualNineDotsBuildAModel) {
    const std::vector<cv::Point2f> seen = Project(camera_, BoardCorners());
    std::vector<cv::Point2f> corners(35, cv::Point2f(0, 0));
    for (int k : {0, 3, 6, 14, 17, 20, 28, 31, 34}) corners[static_cast<std::size_t>(k)] = seen[static_cast<std::size_t>(k)];
    const RunResult r = Run({"align", "--screen", "1024x768", "--manual"}, Input(corners, {{512, 384}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("grade 4\n", 0), 0u) << r.out;
}

TEST_F(LabAlign, TooFewCornersIsExitOneWithTheMessageId) {
    std::vector<cv::Point2f> corners = Project(camera_, BoardCorners());
    for (std::size_t k = 16; k < corners.size(); ++k) corners[k] = {0, 0};  // 16 of the 17 needed
    const RunResult r = Run({"align", "--screen", "1024x768"}, Input(corners, {}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("10020"), std::string::npos) << r.err;
}

TEST_F(LabAlign, MalformedInputIsExitTwoNamingTheLine) {
    const std::string good = Input(Project(camera_, BoardCorners()), {{100, 100}});
    std::vector<std::string> lines = Lines(good);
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
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"align"},
             {"align", "--screen"},
             {"align", "--screen", "1024"},
             {"align", "--screen", "0x768"},
             {"align", "--screen", "1024x768", "--aspect", "4:0"},
             {"align", "--screen", "1024x768", "--aspect", "wide"},
             {"align", "--screen", "1024x768", "--bogus"}}) {
        const RunResult r = Run(args, input);
        EXPECT_EQ(r.exitCode, 2) << (args.size() > 2 ? args.back() : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    const RunResult missing = Run({"align", "--screen", "1024x768", "--lens-table", (dir_ / "none.zvd").string()}, input);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.zvd"), std::string::npos);
    const RunResult help = Run({"align", "--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("align --screen WxH"), std::string::npos);
}

// A 1024 x 768 desktop shown on a 16:9 surface: the camera sees every screen x stretched by
// (16 / 9) / (1024 / 768) = 4 / 3. The search finds 16 wide and about 9 high; a given aspect is
// used as it is; with the desktop's own aspect the posed rectangle cannot fit the stretched
// view, and the plane mapping, which holds any aspect, takes over. The search
// runs with the camera's lens alone in the table: the lens is chosen before the aspect is
// searched, at the desktop's own aspect, where a stretched view may favour another lens.
TEST_F(LabAlign, AspectAutoFindsTheStretchAndAGivenAspectIsUsed) {
    const float stretch = 4.0f / 3.0f;
    const Camera wide = ObliqueCamera(table_.entries[0], 1024.0 * stretch);
    const std::string input =
        Input(Project(wide, Stretched(BoardCorners(), stretch)), Stretched(kScreenPoints, stretch), wide);
    const LensRecord& lens = table_.entries[0];
    const fs::path oneLens = dir_ / "one_lens.zvd";
    std::ofstream(oneLens) << "A=" << lens.fx << "\tB=" << lens.fy << "\tC=" << lens.cx << "\tD=" << lens.cy
                           << "\tE=" << lens.k1 << "\tF=" << lens.k2 << "\tG=" << lens.p1 << "\tH=" << lens.p2
                           << "\tI=0\tJ=0\tK=0\tL=0\n";

    struct Case {
        std::vector<std::string> options;
        std::string aspect;  // the printed line, or its start when the search chooses the height
        bool exactAspect;
        std::string model;   // the mapping that must be chosen; empty: either
    };
    const Case cases[] = {
        {{"--aspect", "auto", "--lens-table", oneLens.string()}, "aspect 16.000 ", false, ""},
        {{"--aspect", "16:9"}, "aspect 16.000 9.000", true, ""},
        {{"--aspect", "32:18"}, "aspect 32.000 18.000", true, ""},
        {{}, "aspect 1024.000 768.000", true, "plane"},
        {{"--aspect", "4:3"}, "aspect 4.000 3.000", true, "plane"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"align", "--screen", "1024x768"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string name = c.options.empty() ? "no --aspect" : c.options[1];
        const RunResult r = Run(args, input);
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        const AlignOutput o = Parse(r.out);
        if (c.exactAspect) {
            EXPECT_EQ(o.aspect, c.aspect) << name;
        } else {
            ASSERT_EQ(o.aspect.rfind(c.aspect, 0), 0u) << name << ": " << o.aspect;
            const float height = std::stof(o.aspect.substr(c.aspect.size()));
            EXPECT_NEAR(height, 9.0f, 0.15f) << name;
        }
        ASSERT_EQ(o.maps.size(), kScreenPoints.size()) << name << "\n" << r.out;
        EXPECT_EQ(o.grade, kGradeGood) << name << "\n" << r.out;
        EXPECT_LT(WorstMiss(o.maps, kScreenPoints), 2.0f) << name << "\n" << r.out;
        if (!c.model.empty()) {
            EXPECT_NE(r.out.find("\nmodel " + c.model + "\n"), std::string::npos) << name << "\n" << r.out;
        }
    }
}

// Layout {10, -5, 80, 90, 0} on 1024 x 768, by hand: cells 80 % of 125 = 100 wide and 90 % of
// 105 = 94 high (94.5 truncated); board 800 x 564 centred at (512, 403): left 512 - 400 = 112,
// top 403 - 282 = 121; shifted by 10 % of 1024 = 102 and -5 % of 768 = -38 (-38.4 truncated):
// left 214, top 83. Inner corner (m, n) lies at (214 + 100 m, 83 + 94 n).
TEST_F(LabAlign, LayoutFileMovesTheBoard) {
    std::vector<cv::Point2f> corners;
    for (int n = 1; n <= 5; ++n) {
        for (int m = 1; m <= 7; ++m) corners.emplace_back(static_cast<float>(214 + m * 100), static_cast<float>(83 + n * 94));
    }
    const std::string input = Input(Project(camera_, corners), kScreenPoints);
    // The layout file: five little-endian int32 values, written here byte by byte.
    const fs::path layout = dir_ / "layout.zvd";
    {
        std::ofstream file(layout, std::ios::binary);
        for (int32_t v : {10, -5, 80, 90, 0}) {
            const auto u = static_cast<uint32_t>(v);
            const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                                   static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
            file.write(bytes, 4);
        }
    }
    const RunResult moved = Run({"align", "--screen", "1024x768", "--layout", layout.string()}, input);
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    const AlignOutput o = Parse(moved.out);
    EXPECT_EQ(o.grade, kGradeGood) << moved.out;
    EXPECT_LT(WorstMiss(o.maps, kScreenPoints), 2.0f) << moved.out;

    // The same corners read against the default board land elsewhere.
    const RunResult plain = Run({"align", "--screen", "1024x768"}, input);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_GT(WorstMiss(Parse(plain.out).maps, kScreenPoints), 50.0f) << plain.out;

    // A layout file that is too short or absent is named, and nothing is computed.
    std::ofstream(dir_ / "short.zvd", std::ios::binary) << "1234567";
    for (const char* bad : {"short.zvd", "absent.zvd"}) {
        const RunResult r = Run({"align", "--screen", "1024x768", "--layout", (dir_ / bad).string()}, input);
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace zp
