/*
 * Writes the JSON ground truth for a scenario. BoardTruth lays the board out at the renderer's
 * desktop size, projects its inner corners through the scenario's camera and lists each corner
 * with its screen point, its camera points and its depth sign. FrameTruthJson writes one frame's
 * time, ambient level and pen.
 */
#include "sim/truth.h"

#include "sim/board_layout.h"

namespace zp::sim {

namespace {

nlohmann::json Pair(double x, double y) { return nlohmann::json::array({x, y}); }

nlohmann::json CameraFields(nlohmann::json& into, cv::Point2d upright, cv::Size frame) {
    into["camera"] = Pair(upright.x, upright.y);
    // Flips the row into bottom-up order and leaves x as it is: with a frame 240 high, upright row
    // 10 becomes 240 - 1 - 10 = 229.
    into["camera_memory"] = Pair(upright.x, frame.height - 1 - upright.y);
    return into;
}

}  // namespace

nlohmann::json BoardTruth(const Scenario& scenario, const SceneRenderer& renderer) {
    DesktopSpec desktop = scenario.desktop;
    // The copied desktop takes the renderer's size so that the layout matches the rendered
    // picture.
    desktop.width = renderer.DesktopSize().width;
    desktop.height = renderer.DesktopSize().height;
    BoardLayout layout = LayoutBoard(desktop);
    CameraGeometry g = MakeGeometry(scenario, renderer.FrameSize(), renderer.DesktopSize());
    std::vector<cv::Point2d> screen = layout.InnerCorners();
    std::vector<cv::Point2d> camera = ProjectScreenPoints(g, screen);
    nlohmann::json board;
    board["columns"] = layout.columns;
    board["rows"] = layout.rows;
    board["cell"] = {layout.cellWidth, layout.cellHeight};
    board["origin"] = {layout.left, layout.top};
    nlohmann::json corners = nlohmann::json::array();
    for (std::size_t i = 0; i < screen.size(); ++i) {
        nlohmann::json c;
        c["index"] = i;
        c["screen"] = Pair(screen[i].x, screen[i].y);
        CameraFields(c, camera[i], renderer.FrameSize());
        // ScreenPointDepth returns -1 when the ray misses the wall, so such a corner is also
        // written as not in front.
        c["in_front"] = ScreenPointDepth(g, screen[i]) > 0.0;
        corners.push_back(c);
    }
    board["corners"] = corners;
    return board;
}

nlohmann::json FrameTruthJson(const FrameTruth& truth, const SceneRenderer& renderer) {
    nlohmann::json f;
    f["time"] = truth.time;
    f["ambient"] = renderer.AmbientAt(truth.time);
    nlohmann::json pen;
    pen["on"] = truth.pen.on;
    pen["screen"] = Pair(truth.pen.position.x, truth.pen.position.y);
    pen["visible"] = truth.penVisible;
    CameraFields(pen, truth.penCamera, renderer.FrameSize());
    f["pen"] = pen;
    return f;
}

}  // namespace zp::sim
