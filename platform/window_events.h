// Where the Qt layer delivers what happens to the program's windows: the classic message
// values of app/window_messages.h, and the paints. Main thread only.
#pragma once

#include <cstdint>

namespace zp {

class Canvas;

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // Answers true when the platform should do its default with the event (for a title-bar
    // minimise: let it happen).
    virtual bool Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void Paint(Canvas& canvas) = 0;
    virtual void PaintOverlay(Canvas& canvas) = 0;
};

}  // namespace zp
