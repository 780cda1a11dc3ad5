// zorvanepen-lab corners IMAGE COLUMNS ROWS: the chessboard corners the alignment would find in
// an image, refined as the alignment refines them, in camera pixels.
#include <iomanip>
#include <ostream>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "lab_command.h"
#include "vision/chessboard_finder.h"
#include "vision/frame_record.h"
#include "vision/geometry_types.h"

namespace {

using namespace zp::lab;

constexpr const char* kUsage = "corners IMAGE COLUMNS ROWS";

int RunCorners(const LabArguments& args, std::ostream& out, std::ostream& err) {
    // Only the form IMAGE COLUMNS ROWS is accepted; any other argument count is a usage error with
    // exit code 2.
    if (args.size() != 3) {
        err << "zorvanepen-lab: usage: zorvanepen-lab " << kUsage << "\n";
        return kExitUsage;
    }
    int columns = 0;
    int rows = 0;
    // ParseLabInt already rejects signs, so this check only adds the lower bound of 1. The product
    // is taken in long long, so 100000 x 100000 is compared as 10^10 against kMaxBoardPoints
    // instead of overflowing int first.
    if (!ParseLabInt(args[1], columns) || !ParseLabInt(args[2], rows) || columns < 1 || rows < 1 ||
        columns * static_cast<long long>(rows) > zp::kMaxBoardPoints) {
        err << "zorvanepen-lab: COLUMNS and ROWS must be whole numbers of at least 1 with at most "
            << zp::kMaxBoardPoints << " corners in all (got '" << args[1] << "' and '" << args[2] << "')\n";
        return kExitUsage;
    }
    // The library's own warning about an unreadable file would make a second error line.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::Mat grey;
    // imread returns an empty Mat for most unreadable files, but it can also throw. Clearing the
    // Mat in the handler lets the single empty() check below report both cases the same way.
    try {
        grey = cv::imread(args[0], cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        grey.release();
    }
    if (grey.empty()) {
        err << "zorvanepen-lab: cannot read image '" << args[0] << "'\n";
        return kExitFailed;
    }
    // The record treats the whole picture as its one region. The work image gets the picture's
    // size before copyTo fills it.
    zp::FrameRecord record;
    record.width = grey.cols;
    record.height = grey.rows;
    record.fullRect = cv::Rect(0, 0, grey.cols, grey.rows);
    record.work = zp::CreateGreyImage(grey.cols, grey.rows);
    grey.copyTo(record.work);

    zp::CornerGrid grid;
    zp::FindChessboard(record, columns, rows, grid);
    zp::RefineCorners(record.work, grid);
    // "count" is printed even when it is 0, and is then followed by exactly that many lines with
    // three decimals each.
    out << "count " << grid.count << "\n" << std::fixed << std::setprecision(3);
    for (int i = 0; i < grid.count; ++i) {
        const cv::Point2f& p = grid.points[static_cast<size_t>(i)];
        out << p.x << " " << p.y << "\n";
    }
    return kExitOk;
}

// This object is built during static initialisation, which puts the command into the table before
// main runs.
const LabCommandRegistrar registrar{
    {"corners", kUsage,
     "finds the inner corners of a chessboard of COLUMNS x ROWS corners in IMAGE (colour is turned to "
     "grey) and prints 'count N' and N lines 'x y' in camera pixels",
     RunCorners}};

}  // namespace
