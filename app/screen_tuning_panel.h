// The on-screen editor of the screen correction: ten lines, one coefficient each, changed with
// the arrow keys while tracking.
#pragma once

#include <string>

#include "app/desktop.h"
#include "settings/screen_correction.h"

namespace zp {

class ScreenTuningPanel {
public:
    static constexpr int kLines = 10;
    static constexpr int kWidth = 130;
    static constexpr int kHeight = 200;

    // Closed, line 0, clean, the panel centred in the client area.
    void Reset(DesktopSize clientSize);
    // Centred in the client area as it is now; selection and dirty state stay.
    void CentreIn(DesktopSize clientSize);

    bool IsOpen() const { return open_; }
    void SetOpen(bool open) { open_ = open; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    int Selected() const { return selected_; }
    const DesktopRect& Rect() const { return rect_; }

    // Up and Down move the selection, wrapping between the first and the last line.
    void SelectPrevious();
    void SelectNext();
    // Left (-1) or Right (+1): the selected coefficient changes by direction x its step x
    // factor (10 with Ctrl, else 100 with Shift, else 1). Marks the panel dirty.
    void Change(ScreenCorrection& correction, int direction, int factor);

    void Draw(Canvas& canvas, const ScreenCorrection& correction, int lineHeight) const;

    static float& Coefficient(ScreenCorrection& correction, int line);
    static float Coefficient(const ScreenCorrection& correction, int line);
    static float Step(int line);
    // "%02d= %8.4f" of one line.
    static std::string LineText(int line, float value);

private:
    bool open_ = false;
    bool dirty_ = false;
    int selected_ = 0;
    DesktopRect rect_{};
};

}  // namespace zp
