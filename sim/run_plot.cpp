/*
 * Renders a run as a BGR image: the desktop border, the pen's lit path in green, and every
 * recorded pointer position as a dot, red when the pen was lit and grey when not, above a one-line
 * legend. WriteRunPlot draws the image and saves it, turning an OpenCV exception from the encoder
 * into false.
 */
#include "sim/run_plot.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace zp::sim {
namespace {

constexpr int kMargin = 40;
constexpr int kLargestSide = 1400;

}  // namespace

cv::Mat DrawRunPlot(cv::Size desktop, const PenPath& path, double endSeconds,
                    const std::vector<PointerMove>& moves) {
    // Shrinks only, never enlarges. A 3840 x 2160 desktop gets scale 1400 / 3840 ≈ 0.365 and a
    // 1480 x 891 plot (margins plus 24 rows for the legend), while 1280 x 720 stays at 1:1.
    const double scale =
        std::min(1.0, static_cast<double>(kLargestSide) / std::max(desktop.width, desktop.height));
    auto toPlot = [&](cv::Point2d p) {
        return cv::Point(static_cast<int>(kMargin + p.x * scale + 0.5),
                         static_cast<int>(kMargin + p.y * scale + 0.5));
    };
    const cv::Size size(static_cast<int>(desktop.width * scale) + 2 * kMargin,
                        static_cast<int>(desktop.height * scale) + 2 * kMargin + 24);
    cv::Mat plot(size, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::rectangle(plot, toPlot({0, 0}), toPlot({double(desktop.width), double(desktop.height)}),
                  cv::Scalar(0, 0, 0), 2);

    // The pen's true path, lit parts only, sampled finely enough for the circles.
    const double end = std::max(endSeconds, path.End());
    constexpr double kStep = 1.0 / 120.0;
    PenState last = path.At(0.0);
    // Sampled at 120 Hz up to whichever ends later, the run or the path. A segment joins two lit
    // samples, and a lone dot marks a sample lit right after an unlit one.
    for (double t = kStep; t <= end; t += kStep) {
        const PenState now = path.At(t);
        if (now.on && last.on) {
            cv::line(plot, toPlot(last.position), toPlot(now.position), cv::Scalar(0, 160, 0), 2,
                     cv::LINE_AA);
        } else if (now.on) {
            cv::circle(plot, toPlot(now.position), 2, cv::Scalar(0, 160, 0), cv::FILLED, cv::LINE_AA);
        }
        last = now;
    }
    // Pointer positions: red while the pen was lit, grey otherwise.
    for (const PointerMove& move : moves) {
        const cv::Scalar colour = move.pen.on ? cv::Scalar(0, 0, 220) : cv::Scalar(150, 150, 150);
        cv::circle(plot, toPlot(move.pointer), 2, colour, cv::FILLED, cv::LINE_AA);
    }
    // The legend's baseline sits inside the extra 24 rows below the bottom margin.
    const int baseline = size.height - 12;
    cv::putText(plot, "screen", {kMargin, baseline}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(0, 0, 0), 1,
                cv::LINE_AA);
    cv::putText(plot, "pen path", {kMargin + 90, baseline}, cv::FONT_HERSHEY_SIMPLEX, 0.5,
                cv::Scalar(0, 160, 0), 1, cv::LINE_AA);
    cv::putText(plot, "pointer (pen lit / unlit)", {kMargin + 200, baseline}, cv::FONT_HERSHEY_SIMPLEX,
                0.5, cv::Scalar(0, 0, 220), 1, cv::LINE_AA);
    return plot;
}

bool WriteRunPlot(const std::string& file, cv::Size desktop, const PenPath& path, double endSeconds,
                  const std::vector<PointerMove>& moves) {
    const cv::Mat plot = DrawRunPlot(desktop, path, endSeconds, moves);
    try {
        return cv::imwrite(file, plot);
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace zp::sim
