// zorvanepen-lab corners, run as the user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/vision/board_render.h"
#include "vision/chessboard_finder.h"
#include "vision/frame_record.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

using RunResult = test::ProgramRun;

// Each test finds the built zorvanepen-lab in test::BinFolder() and writes its pictures to its own
// scratch folder, dir_.
class LabCorners : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = test::BinFolder() / "zorvanepen-lab";
        ASSERT_TRUE(fs::exists(program_)) << program_;
    }

    // Runs the program with the given arguments and no standard input, and returns the exit code
    // and both output streams.
    RunResult Run(const std::vector<std::string>& args) const { return test::RunProgram(program_, args); }

    // cv::imwrite picks the format from the file extension. A failed write is only an EXPECT
    // failure, so the path is still returned and the tool then runs against a missing file.
    std::string Write(const std::string& name, const cv::Mat& image) const {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(cv::imwrite(path, image));
        return path;
    }

    fs::path program_;
    test::TempFolder scratch_{"zp_lab"};
    fs::path dir_ = scratch_.Path();
};

// Expects "count N" followed by x y pairs and reads pairs until the stream fails. count is an out
// parameter. Callers check the number of points on their own, because short output would give
// fewer points than count.
std::vector<cv::Point2f> ParseCorners(const std::string& text, int& count) {
    std::istringstream in(text);
    std::string word;
    in >> word >> count;
    EXPECT_EQ(word, "count");
    std::vector<cv::Point2f> points;
    float x = 0, y = 0;
    while (in >> x >> y) {
        points.emplace_back(x, y);
    }
    return points;
}

// The same grey image goes through FindChessboard and then RefineCorners in-process. The tool's
// output must match that result to within 0.0005, which is the rounding error of three decimals.
TEST_F(LabCorners, PrintsTheRefinedCornersOfABoardWithThreeDecimals) {
    test::BoardScene scene;
    scene.rotation = 0.1f;
    scene.blurSigma = 0.7f;
    const test::RenderedBoard board = test::RenderBoard(scene);
    // Saved as a colour picture: the tool turns it to grey.
    cv::Mat colour;
    cv::cvtColor(board.image, colour, cv::COLOR_GRAY2BGR);
    const RunResult r = Run({"corners", Write("board.png", colour), "7", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    int count = 0;
    const std::vector<cv::Point2f> printed = ParseCorners(r.out, count);
    ASSERT_EQ(count, 35);
    ASSERT_EQ(printed.size(), 35u);
    // A '.' after the first line shows that coordinates are printed with a decimal part.
    EXPECT_NE(r.out.find(".", r.out.find('\n')), std::string::npos);

    FrameRecord record;
    record.work = board.image.clone();
    CornerGrid grid;
    FindChessboard(record, 7, 5, grid);
    RefineCorners(record.work, grid);
    for (size_t i = 0; i < printed.size(); ++i) {
        EXPECT_NEAR(printed[i].x, grid.points[i].x, 0.0005) << i;
        EXPECT_NEAR(printed[i].y, grid.points[i].y, 0.0005) << i;
    }
}

// A uniform grey frame has no board. That is a result, "count 0", not an error.
TEST_F(LabCorners, AnImageWithoutBoardIsCountZeroAndSuccess) {
    const RunResult r = Run({"corners", Write("blank.png", cv::Mat(240, 320, CV_8U, cv::Scalar(128))), "7", "5"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "count 0\n");
}

TEST_F(LabCorners, AnUnreadableImageIsOneLineAndExitOne) {
    std::ofstream(dir_ / "not-an-image.png") << "this is text";
    // Three ways to be unreadable: a missing file, text under a .png name, and a directory. Each
    // gives exit 1, nothing on stdout and exactly one stderr line that names the path.
    for (const std::string& path : {(dir_ / "missing.png").string(), (dir_ / "not-an-image.png").string(), dir_.string()}) {
        const RunResult r = Run({"corners", path, "7", "5"});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos);
    }
}

TEST_F(LabCorners, BadUsageIsExitTwo) {
    const std::string image = Write("blank.png", cv::Mat(10, 10, CV_8U, cv::Scalar(0)));
    // Usage errors: missing or extra arguments, a size that is not a number, negative, zero, has a
    // trailing space or overflows, the pair 7 by 6, and an unknown command.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"corners"},
        {"corners", image, "7"},
        {"corners", image, "7", "5", "extra"},
        {"corners", image, "seven", "5"},
        {"corners", image, "7", "-5"},
        {"corners", image, "0", "5"},
        {"corners", image, "7", "6"},
        {"corners", image, "7 ", "5"},
        {"corners", image, "99999999999", "5"},
        {"nosuchcommand"},
    };
    for (const auto& args : cases) {
        const RunResult r = Run(args);
        // The streamed third argument, or "-" when there is none, tells which case failed.
        EXPECT_EQ(r.exitCode, 2) << (args.size() > 2 ? args[2] : std::string("-"));
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(LabCorners, HelpListsTheCommandAndSucceeds) {
    // Help works both at top level and after the command. It goes to stdout with exit 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"corners", "--help"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("corners IMAGE COLUMNS ROWS"), std::string::npos);
    }
}

}  // namespace
}  // namespace zp
