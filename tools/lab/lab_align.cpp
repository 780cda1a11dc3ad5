// zorvanepen-lab align: the alignment computation on a corner grid read from standard input,
// and the screen positions the resulting camera model gives to further camera points.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "board/alignment_pattern.h"
#include "lab_command.h"
#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/records.h"
#include "vision/camera_model.h"
#include "vision/dot_grid.h"
#include "vision/geometry_types.h"
#include "workflows/accuracy.h"
#include "workflows/alignment_computation.h"
#include "workflows/alignment_files.h"
#include "workflows/alignment_state.h"
#include "workflows/desktop_metrics.h"
#include "workflows/display_aspect.h"

namespace {

namespace fs = std::filesystem;
using namespace zp::lab;

// Printed after each option complaint and handed to the registrar as the command's usage line.
constexpr const char* kUsage = "align --screen WxH [--lens-table FILE] [--layout FILE] [--aspect auto|W:H] [--manual]";
constexpr const char* kSeparator = "--";
constexpr int kLargestScreenSide = 65535;

// The window metrics of a plain desktop theme; the alignment window's board is laid out with them.
constexpr int32_t kMenuHeight = 19;
// These metrics follow the desktop rectangle in the Layout call, in this order.
constexpr int32_t kCaptionHeight = 19;
constexpr int32_t kBorderWidth = 1;
constexpr int32_t kLineHeight = 16;

// Filled by ParseOptions; autoAspect and aspect exclude each other, and the last --aspect given
// wins.
struct AlignOptions {
    int width = 0;
    int height = 0;
    fs::path lensTable;
    std::optional<fs::path> layout;
    bool autoAspect = false;
    std::optional<cv::Point2f> aspect;  // W:H given on the command line
    bool manual = false;
};

struct AlignInput {
    // The corners in grid order; count tallies the valid ones.
    zp::CornerGrid grid{};
    std::vector<cv::Point2f> cameraPoints;
};

// A whole finite decimal number; nothing else on either side.
bool ParseNumber(std::string_view text, float& value) {
    double d = 0.0;
    // from_chars takes no leading blanks or "+", and end must reach the text's end, so "12.5x"
    // fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
    // Infinities, NaN and magnitudes above 1e30 are refused so the float conversion stays finite;
    // "1e40" fails.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(d) ||
        std::fabs(d) > 1.0e30) {
        return false;
    }
    value = static_cast<float>(d);
    return true;
}

// "x y": two numbers split by blanks, with a carriage return at the end tolerated.
bool ParsePointLine(std::string line, cv::Point2f& point) {
    // Trailing blanks are allowed, a third number is not: "  3.5\t-2 " passes, "1 2 3" and "1"
    // fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const auto gap = line.find_first_of(" \t", first);
    if (gap == std::string::npos) return false;
    const auto second = line.find_first_not_of(" \t", gap);
    if (second == std::string::npos) return false;
    auto end = line.find_first_of(" \t", second);
    if (end != std::string::npos && line.find_first_not_of(" \t", end) != std::string::npos) return false;
    if (end == std::string::npos) end = line.size();
    return ParseNumber(std::string_view(line).substr(first, gap - first), point.x) &&
           ParseNumber(std::string_view(line).substr(second, end - second), point.y);
}

// "1920x1080" passes; each side must be 1 to 65535.
bool ParseScreen(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseLabInt(text.substr(0, x), width) && ParseLabInt(text.substr(x + 1), height) && width > 0 &&
           height > 0 && width <= kLargestScreenSide && height <= kLargestScreenSide;
}

// "16:9" gives (16, 9); zero or negative sides fail.
bool ParseAspect(const std::string& text, cv::Point2f& aspect) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    return ParseNumber(std::string_view(text).substr(0, colon), aspect.x) &&
           ParseNumber(std::string_view(text).substr(colon + 1), aspect.y) && aspect.x > 0.0f && aspect.y > 0.0f;
}

fs::path DefaultLensTable() {
    std::error_code ec;
    // On Linux, /proc/self/exe links to the running program, so the table is looked for beside it;
    // if the link cannot be read, the current directory is used.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path(".") : exe.parent_path()) / zp::kLensTableFileName;
}

// Fills options; an empty answer when they are good, else the complaint.
std::string ParseOptions(const LabArguments& args, AlignOptions& options) {
    // Set before the loop so that --lens-table can override it.
    options.lensTable = DefaultLensTable();
    bool haveScreen = false;
    // Options come in any order; a repeated option keeps its last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--manual") {
            options.manual = true;
        } else if (a == "--screen" || a == "--lens-table" || a == "--layout" || a == "--aspect") {
            // A value option in the last position has nothing to take.
            if (!hasValue) return a + " needs a value";
            const std::string& v = args[++i];
            if (a == "--screen") {
                if (!ParseScreen(v, options.width, options.height)) {
                    return "--screen wants WxH with whole numbers 1 ... " + std::to_string(kLargestScreenSide) +
                           " (got '" + v + "')";
                }
                haveScreen = true;
            } else if (a == "--lens-table") {
                options.lensTable = v;
            } else if (a == "--layout") {
                options.layout = fs::path(v);
            } else if (v == "auto") {
                options.autoAspect = true;
                options.aspect.reset();
            } else {
                cv::Point2f aspect;
                if (!ParseAspect(v, aspect)) return "--aspect wants 'auto' or W:H with positive numbers (got '" + v + "')";
                options.aspect = aspect;
                options.autoAspect = false;
            }
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    // There is no default screen size.
    if (!haveScreen) return "--screen WxH is required";
    return {};
}

// Reads the grid, the separator and the camera points; an empty answer when the input is good.
std::string ReadInput(std::istream& in, bool manual, AlignInput& input) {
    std::string line;
    int lineNumber = 0;
    // Exactly kMaxBoardPoints corner lines are read, one per grid position.
    for (int k = 0; k < zp::kMaxBoardPoints; ++k) {
        if (!std::getline(in, line)) {
            // The error names the line that is missing, and k tells how many were read.
            return "line " + std::to_string(lineNumber + 1) + ": the input ends after " + std::to_string(k) +
                   " of " + std::to_string(zp::kMaxBoardPoints) + " corner lines";
        }
        ++lineNumber;
        cv::Point2f p;
        if (!ParsePointLine(line, p)) {
            return "line " + std::to_string(lineNumber) + ": expected a corner 'x y', got '" + line + "'";
        }
        // In manual alignment only the positions listed in kDotOrder are asked for; every other
        // line must be the empty point.
        const bool asked = std::find(zp::kDotOrder.begin(), zp::kDotOrder.end(), k) != zp::kDotOrder.end();
        if (manual && !asked && !zp::IsEmptyPoint(p)) {
            return "line " + std::to_string(lineNumber) + ": manual alignment asks for no corner " +
                   std::to_string(k) + "; give '0 0'";
        }
        // Empty points are stored too, so each index keeps its grid position.
        input.grid.points[static_cast<std::size_t>(k)] = p;
        // The alignment counts the corners it found, in the grid's order.
        if (zp::IsValidPoint(p)) ++input.grid.count;
    }
    // The separator is required even when no camera points follow.
    if (!std::getline(in, line)) {
        return "line " + std::to_string(lineNumber + 1) + ": expected '" + kSeparator + "' after the corners";
    }
    ++lineNumber;
    // A carriage return is dropped so CRLF input still matches "--".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kSeparator) {
        return "line " + std::to_string(lineNumber) + ": expected '" + kSeparator + "', got '" + line + "'";
    }
    // Camera points run to the end of input, and there may be none; a blank line among them fails
    // ParsePointLine.
    while (std::getline(in, line)) {
        ++lineNumber;
        cv::Point2f p;
        if (!ParsePointLine(line, p)) {
            return "line " + std::to_string(lineNumber) + ": expected a camera point 'u v', got '" + line + "'";
        }
        input.cameraPoints.push_back(p);
    }
    return {};
}

// A private folder for whatever the alignment writes; removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in the buffer and creates the folder; on any failure
    // path_ stays empty, which RunAlign checks.
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "zorvanepen-lab-XXXXXX").string();
        if (ec) return;
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            // The error_code form keeps the destructor from throwing.
            fs::remove_all(path_, ec);
        }
    }
    // Copies are deleted so that only one object removes the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Runs in a fixed order: options, lens table, layout, standard input, scratch folder, the
// preparation, the computation, then the printout. Bad options or input exit with kExitUsage, and
// unreadable files or a failed build with kExitFailed.
int RunAlign(const LabArguments& args, std::ostream& out, std::ostream& err) {
    AlignOptions options;
    if (const std::string problem = ParseOptions(args, options); !problem.empty()) {
        err << "zorvanepen-lab: " << problem << "\nusage: zorvanepen-lab " << kUsage << "\n";
        return kExitUsage;
    }

    zp::LensTable lenses;
    if (!zp::ReadLensTable(options.lensTable, lenses)) {
        err << "zorvanepen-lab: cannot read the lens table '" << options.lensTable.string() << "'\n";
        return kExitFailed;
    }
    // Without --layout the record keeps its default values.
    zp::BoardLayoutRecord layout;
    if (options.layout) {
        const zp::FileResult result = zp::ReadBoardLayoutRecord(*options.layout, layout);
        if (result != zp::FileResult::Ok) {
            err << "zorvanepen-lab: cannot read the layout '" << options.layout->string()
                << "': " << zp::FileResultMeaning(result) << "\n";
            return kExitFailed;
        }
    }

    AlignInput input;
    if (const std::string problem = ReadInput(std::cin, options.manual, input); !problem.empty()) {
        err << "zorvanepen-lab: " << problem << "\n";
        return kExitUsage;
    }

    // Made only after the input has been read, so early exits leave no folder behind.
    const ScratchFolder scratch;
    if (scratch.Path().empty()) {
        err << "zorvanepen-lab: cannot create a temporary folder\n";
        return kExitFailed;
    }

    const zp::FixedDesktopMetrics desktop({options.width, options.height});
    zp::DisplayAspectState aspect(desktop);
    zp::AlignmentPattern pattern;
    // A square screen counts as landscape; in portrait the two board dimensions are swapped.
    const bool portrait = options.width < options.height;
    pattern.SetBoardSize(portrait ? 5 : 7, portrait ? 7 : 5);
    pattern.Layout({layout.xOffset, layout.yOffset, layout.cellWidth, layout.cellHeight, layout.extra},
                   {0, 0, options.width, options.height, kMenuHeight, kCaptionHeight, kBorderWidth, kLineHeight});

    zp::DisplayAspectRecord aspectRecord;
    // Without --aspect the pixel size itself is the W:H, so 1920x1080 gives 1920:1080.
    aspectRecord.width = options.aspect ? options.aspect->x : static_cast<float>(options.width);
    aspectRecord.height = options.aspect ? options.aspect->y : static_cast<float>(options.height);
    aspectRecord.autoDetect = options.autoAspect ? 1 : 0;

    zp::CameraModel model;
    zp::AlignmentRecord record;
    zp::AlignmentState state;
    zp::FolderAlignmentFiles files(scratch.Path());
    zp::AlignmentContext ctx{model, pattern, aspect, aspectRecord, record, lenses, state, files, 0};

    // The preparation the two alignments make before their corners come in. The display aspect
    // record is applied first, as the program applies the stored one at start-up: the lens
    // choice then already sees a given W:H.
    zp::ApplyDisplayAspect(ctx, aspectRecord.width, aspectRecord.height);
    // The corner minimum and the manual flag are set before the lens choice and the computation
    // read the state.
    state.minCorners = options.manual ? zp::kManualMinCorners : zp::kAutoMinCorners;
    state.manualAlignment = options.manual ? 1 : 0;
    if (options.manual) {
        zp::UseReducedLens(ctx);
    } else {
        zp::UseFullLens(ctx);
    }
    // The parsed grid is copied in as the work grid the computation reads.
    state.workGrid = input.grid;

    const int32_t result = zp::ComputeAlignment(ctx);
    // A Bad grade still leaves a model built from the corners; only a failed build has none.
    if (result == zp::kStepFailed && record.grade < zp::kGradeBad) {
        err << "zorvanepen-lab: no camera model could be built: message " << state.lastMessageId << "\n";
        out << "message " << state.lastMessageId << "\n";
        return kExitFailed;
    }

    const cv::Point2f principal = model.PrincipalPoint();
    // Every figure is printed with three fixed decimals.
    out << std::fixed << std::setprecision(3) << "grade " << record.grade << "\n"
        << "mean " << record.averageError.x << " " << record.averageError.y << "\n"
        << "max " << record.maxError.x << " " << record.maxError.y << "\n"
        << "lens " << lenses.selected << "\n"
        << "aspect " << aspect.displayWidth << " " << aspect.displayHeight << "\n"
        << "principal " << principal.x << " " << principal.y << "\n"
        << "model " << (model.PlaneMapping() ? "plane" : "posed") << "\n"
        << "border " << state.predictedBorderError << "\n";
    if (state.refinedLens != 0) {
        const zp::LensModel& lens = model.Lens();
        // The refined lens is printed with six decimals, and the precision is set back to three
        // for the map lines.
        out << std::setprecision(6) << "lens refined " << lens.fx << " " << lens.fy << " " << lens.cx << " "
            << lens.cy << " " << lens.k1 << " " << lens.k2 << "\n"
            << std::setprecision(3);
    }
    // One factor serves all points; map lines follow the input order of the camera points.
    const float factor = aspect.EffectiveFactor();
    for (const cv::Point2f& camera : input.cameraPoints) {
        const cv::Point2f screen = zp::CameraToScreen(model, factor, camera);
        out << "map " << screen.x << " " << screen.y << "\n";
    }
    return kExitOk;
}

// Built before main; it hands the command name, the usage line, the help text and RunAlign to
// LabCommandRegistrar.
const LabCommandRegistrar registrar{
    {"align", kUsage,
     "reads 35 corner lines 'x y' (grid order, '0 0' for a missing corner), a line '--' and camera points "
     "'u v' from standard input, runs the alignment for a WxH desktop and prints 'grade', 'mean', 'max', "
     "'lens', 'aspect', 'principal', 'model' (posed or plane), 'border' (the mean screen error predicted at "
     "the screen's border, beyond the corners; -1 when it cannot be told), 'lens refined fx fy cx cy k1 k2' when the alignment refined the lens, and one 'map X Y' in screen pixels per camera point; exit 1 with the "
     "message id when no model can be built, 2 on malformed input",
     RunAlign}};

}  // namespace
