// The screen tuning panel: opening, keys, writing and drawing.
#include <gtest/gtest.h>

#include "settings/data_files.h"
#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

class Panel : public AppHarness {
protected:
    // The ASSERT inside this void helper only returns from the helper, so a test that calls it
    // carries on after a failed open unless the failure is checked again.
    void OpenInTracking() {
        workflows_.hotSpotsEmpty = false;
        StartRunning();
        ForceMode(ModeTrack);
        KeyDown(VK_E, {VK_CONTROL});
        ASSERT_TRUE(app_->Panel().IsOpen());
    }
    // Reads the coefficient from the application's records, not from the panel's drawing, so the
    // tests see the value that would be written to disk.
    float Line(int line) {
        return ScreenTuningPanel::Coefficient(app_->Records().screenCorrection, line);
    }
};

// Ctrl+E is ignored until the mode is tracking. The expected rect is 130 x 200 and centred: (447 +
// 577) / 2 = 512 and (250 + 450) / 2 = 350, which are half of 1024 and 700.
TEST_F(Panel, OpensOnlyWhileTrackingCentredInTheClientArea) {
    StartRunning();
    KeyDown(VK_E, {VK_CONTROL});
    EXPECT_FALSE(app_->Panel().IsOpen());
    ForceMode(ModeTrack);
    KeyDown(VK_E, {VK_CONTROL});
    EXPECT_TRUE(app_->Panel().IsOpen());
    // Client 1024 x 700 (work area 738 less menu and caption).
    EXPECT_EQ(app_->Panel().Rect(), (DesktopRect{447, 250, 577, 450}));
    // Opening must repaint the panel, so the last invalidated area is the panel's own rect.
    ASSERT_FALSE(desktop_.invalidatedRects.empty());
    EXPECT_EQ(desktop_.invalidatedRects.back(), app_->Panel().Rect());
}

TEST_F(Panel, UpAndDownWrapAroundTheTenLines) {
    OpenInTracking();
    KeyDown(VK_UP);
    EXPECT_EQ(app_->Panel().Selected(), 9);
    KeyDown(VK_DOWN);
    EXPECT_EQ(app_->Panel().Selected(), 0);
    for (int i = 0; i < 9; ++i) KeyDown(VK_DOWN);
    EXPECT_EQ(app_->Panel().Selected(), 9);
    KeyDown(VK_DOWN);
    EXPECT_EQ(app_->Panel().Selected(), 0);
}

// The line to select, the arrow key, the modifiers held with it, and the expected change in that
// line's coefficient.
struct ChangeCase {
    int line;
    uint32_t key;
    std::initializer_list<uint32_t> held;
    float change;
};

TEST_F(Panel, ArrowsChangeTheSelectedCoefficientByItsStep) {
    OpenInTracking();
    const ChangeCase cases[] = {
        {0, VK_RIGHT, {}, 0.1f},              {1, VK_LEFT, {}, -0.1f},
        {4, VK_LEFT, {VK_SHIFT}, -0.1f},      {4, VK_RIGHT, {VK_CONTROL}, 0.01f},
        {5, VK_RIGHT, {VK_CONTROL, VK_SHIFT}, 0.01f},  // Ctrl wins over Shift
        {7, VK_LEFT, {}, -0.001f},            {8, VK_RIGHT, {VK_SHIFT}, 10.0f},
        {9, VK_LEFT, {VK_CONTROL}, -1.0f},
    };
    // Each change is measured against the value just before the key, so earlier cases do not
    // disturb later ones. Down wraps, so the loop reaches any line whatever the order of the
    // cases.
    for (const ChangeCase& c : cases) {
        while (app_->Panel().Selected() != c.line) KeyDown(VK_DOWN);
        const float before = Line(c.line);
        KeyDown(c.key, c.held);
        EXPECT_NEAR(Line(c.line) - before, c.change, 1e-4) << "line " << c.line;
    }
    // After the edits the panel is marked dirty, and the frame-suspension counter is back at zero.
    EXPECT_TRUE(app_->Panel().IsDirty());
    EXPECT_EQ(app_->Gates().framesSuspended.Load(), 0);
}

TEST_F(Panel, EscInTrackingClosesAndWritesTheCorrection) {
    OpenInTracking();
    KeyDown(VK_RIGHT);
    const float fx = Line(0);
    KeyDown(VK_ESCAPE);
    EXPECT_FALSE(app_->Panel().IsOpen());
    EXPECT_FALSE(app_->Panel().IsDirty());
    ScreenCorrection stored;
    ASSERT_TRUE(ReadScreenCorrection(kScreenCorrectionFileName, stored));
    EXPECT_NEAR(stored.fx, fx, 1e-3);
}

TEST_F(Panel, EscOutsideTrackingLeavesThePanelOpenAndArrowsStillChange) {
    OpenInTracking();
    ForceMode(ModeIdle);
    KeyDown(VK_ESCAPE);
    EXPECT_TRUE(app_->Panel().IsOpen());
    const float before = Line(0);
    KeyDown(VK_RIGHT);
    EXPECT_NEAR(Line(0) - before, 0.1f, 1e-4);
}

// The correction is only written by Shutdown here, since the panel stays open and dirty until
// then.
TEST_F(Panel, ADirtyCorrectionIsWrittenAtShutdown) {
    OpenInTracking();
    KeyDown(VK_LEFT, {VK_SHIFT});
    const float fx = Line(0);
    app_->Shutdown();
    ScreenCorrection stored;
    ASSERT_TRUE(ReadScreenCorrection(kScreenCorrectionFileName, stored));
    EXPECT_NEAR(stored.fx, fx, 1e-3);
}

// Keeps every draw call in order, per kind, so the test can check counts, rects, texts and
// colours. Its fixed client size matches the 1024 x 700 client used elsewhere.
class RecordingCanvas final : public Canvas {
public:
    struct Text {
        int x, y;
        std::string text;
        PaintColour colour;
    };
    DesktopSize ClientSize() const override { return {1024, 700}; }
    void FillRect(const DesktopRect& rect, PaintColour colour) override { fills.push_back({rect, colour}); }
    void DrawBumpEdge(const DesktopRect& rect) override { edges.push_back(rect); }
    void DrawText(int x, int y, const std::string& text, PaintColour colour) override {
        texts.push_back({x, y, text, colour});
    }
    void DrawScreen(ScreenKind screen, PaintColour background) override {
        screens.push_back({screen, background});
    }
    std::vector<std::pair<DesktopRect, PaintColour>> fills;
    std::vector<DesktopRect> edges;
    std::vector<Text> texts;
    std::vector<std::pair<ScreenKind, PaintColour>> screens;
};

TEST_F(Panel, DrawsTenLinesOverTheTrackingScreen) {
    OpenInTracking();
    KeyDown(VK_DOWN);
    KeyDown(VK_DOWN);
    app_->Records().screenCorrection.cx = 512.0f;
    RecordingCanvas canvas;
    app_->Gates().painting = 1;
    app_->Procedure().Paint(canvas);
    EXPECT_EQ(app_->Gates().painting.Load(), 0);

    ASSERT_EQ(canvas.screens.size(), 1u);
    EXPECT_EQ(canvas.screens[0].first, ScreenKind::Tracking);
    const DesktopRect rect = app_->Panel().Rect();
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].first, rect);
    EXPECT_EQ(canvas.fills[0].second, (PaintColour{192, 192, 192}));
    EXPECT_EQ(canvas.edges, std::vector<DesktopRect>{rect});
    ASSERT_EQ(canvas.texts.size(), 10u);
    EXPECT_EQ(canvas.texts[2].text, "03= 512.0000");
    EXPECT_EQ(canvas.texts[2].x, rect.left + 10);
    EXPECT_EQ(canvas.texts[2].y, rect.top + 10 + 2 * 16);
    EXPECT_EQ(canvas.texts[2].colour, (PaintColour{0, 0, 255}));
    EXPECT_EQ(canvas.texts[3].colour, (PaintColour{128, 128, 128}));
}

// The label is the line index plus one in two digits. The value follows in a field nine characters
// wide with four decimals, so -0.00126 rounds to -0.0013.
TEST(PanelText, LineFormat) {
    EXPECT_EQ(ScreenTuningPanel::LineText(0, 1.5f), "01=   1.5000");
    EXPECT_EQ(ScreenTuningPanel::LineText(9, -0.00126f), "10=  -0.0013");
}

}  // namespace
}  // namespace zp::testing
