// A desktop, a board laid out on it and a camera that sees it, all made with OpenCV from a
// known pose and lens; the alignment objects are wired to them as the application wires them.
#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "board/alignment_pattern.h"
#include "settings/lens_table.h"
#include "settings/records.h"
#include "tests/vision/camera_scene.h"
#include "vision/camera_model.h"
#include "workflows/alignment_computation.h"
#include "workflows/alignment_files.h"
#include "workflows/alignment_state.h"
#include "workflows/display_aspect.h"

namespace zp::test {

class RecordingFiles final : public AlignmentFiles {
public:
    bool WriteAlignment(const AlignmentRecord& record) override {
        ++alignmentWrites;
        lastAlignment = record;
        return true;
    }
    bool WriteDisplayAspect(const DisplayAspectRecord& record) override {
        ++aspectWrites;
        lastAspect = record;
        return true;
    }
    bool WriteLensTable(const LensTable& table) override {
        ++lensTableWrites;
        lastLensTable = table;
        return true;
    }
    int alignmentWrites = 0;
    int lensTableWrites = 0;
    LensTable lastLensTable{};
    int aspectWrites = 0;
    AlignmentRecord lastAlignment{};
    DisplayAspectRecord lastAspect{};
};

inline LensRecord ToRecord(const LensModel& lens) {
    LensRecord r;
    r.fx = lens.fx;
    r.fy = lens.fy;
    r.cx = lens.cx;
    r.cy = lens.cy;
    r.k1 = lens.k1;
    r.k2 = lens.k2;
    r.p1 = lens.p1;
    r.p2 = lens.p2;
    return r;
}

// The lens of a 320 x 240 sensor with visible barrel distortion.
inline LensModel SensorLens() { return MakeLens(265.0f, 266.0f, 163.0f, 117.0f, -0.32f, 0.11f, 0.0012f, -0.0009f); }

// A camera below and left of the screen's centre, tilted up and across; sized to the desktop
// so that the whole screen fills most of the frame. `physicalAspect` is how much wider the
// shown picture is than the pixel grid (plane x = screen x times it).
inline Scene ObliqueCamera(const LensModel& lens, cv::Size desktop, double physicalAspect = 1.0) {
    const double w = desktop.width * physicalAspect;
    const double h = desktop.height;
    const double s = w / 1024.0;
    return LookAt(lens, cv::Vec3d(w * 0.38, h * 0.78, -930.0 * s), cv::Vec3d(w * 0.5, h * 0.5, 0.0));
}

struct AlignmentWorld {
    AlignmentWorld(cv::Size desktopSize, std::vector<LensModel> table)
        : desktop(desktopSize), aspect(desktop) {
        pattern.SetBoardSize(desktopSize.width < desktopSize.height ? 5 : 7,
                             desktopSize.width < desktopSize.height ? 7 : 5);
        pattern.Layout({0, 0, 100, 100, 0}, {0, 0, desktopSize.width, desktopSize.height, 19, 19, 1, 16});
        aspectRecord.width = static_cast<float>(desktopSize.width);
        aspectRecord.height = static_cast<float>(desktopSize.height);
        aspectRecord.autoDetect = 1;
        for (const LensModel& lens : table) {
            lenses.entries[static_cast<std::size_t>(lenses.count++)] = ToRecord(lens);
        }
    }

    AlignmentContext Context() {
        return AlignmentContext{model, pattern, aspect, aspectRecord, record, lenses, state, files, reserve3};
    }

    // Screen points of the 35 inner corners in grid order.
    std::vector<cv::Point2f> CornerScreenPoints() const {
        std::vector<cv::Point2f> pts;
        for (int n = 0; n < pattern.Rows(); ++n) {
            for (int m = 0; m < pattern.Columns(); ++m) {
                const cv::Point node = pattern.NodePosition(m + 1, n + 1);
                pts.emplace_back(static_cast<float>(node.x), static_cast<float>(node.y));
            }
        }
        return pts;
    }

    // Fills workGrid with the camera's view of the corners, with Gaussian noise.
    void SeeCorners(const Scene& scene, double physicalAspect, double noiseSigma, uint64_t seed = 7) {
        std::vector<cv::Point2f> plane = CornerScreenPoints();
        for (cv::Point2f& p : plane) {
            p.x = static_cast<float>(p.x * physicalAspect);
        }
        std::vector<cv::Point2f> camera = Project(scene, plane);
        cv::RNG rng(seed);
        state.workGrid = CornerGrid{};
        for (std::size_t k = 0; k < camera.size(); ++k) {
            camera[k].x += static_cast<float>(rng.gaussian(noiseSigma));
            camera[k].y += static_cast<float>(rng.gaussian(noiseSigma));
            state.workGrid.points[k] = camera[k];
        }
        state.workGrid.count = static_cast<int32_t>(camera.size());
    }

    FixedDesktopMetrics desktop;
    AlignmentPattern pattern;
    CameraModel model;
    DisplayAspectState aspect;
    DisplayAspectRecord aspectRecord;
    AlignmentRecord record;
    LensTable lenses;
    AlignmentState state;
    RecordingFiles files;
    int32_t reserve3 = 0;
};

}  // namespace zp::test
