// Absolute pointer moves on an X11 desktop through the XTest extension.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "workflows/pointer_output.h"

namespace zp {

class XTestPointerOutput final : public PointerOutput {
public:
    // Opens its own connection to the display named by DISPLAY. Use Available() to learn
    // whether the server and its XTest extension were found.
    XTestPointerOutput();
    ~XTestPointerOutput() override;
    XTestPointerOutput(const XTestPointerOutput&) = delete;
    XTestPointerOutput& operator=(const XTestPointerOutput&) = delete;

    bool Available() const;
    // 0 ... 65535 on each axis spans the pen screen (the whole default screen until a pen area
    // is set), rounded to the nearest pixel.
    bool MoveAbsolute(int32_t ax, int32_t ay) override;
    // A motion to the point, then button 1 (left) or 3 (right) pressed or released there.
    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override;
    // The pen screen's offset and size in the X screen; an empty one means the whole screen.
    void SetPenArea(const PenArea& area) override;

private:
    struct Connection;
    mutable std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace zp
