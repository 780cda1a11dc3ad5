// While tracking, the desktop's double-click and drag settings are widened so that a pen's
// shaky taps still count as double-clicks and clicks; every other mode restores the user's own.
#pragma once

#include <optional>

#include "app/desktop.h"

namespace zp {

class MouseSettingsGuard {
public:
    // The settings used while tracking.
    static constexpr MouseSettings kTracking{900, 40, 40, 20, 20};

    // Remembers the desktop's settings (once, when the workflows start).
    void Save(Desktop& desktop);
    // Sets the tracking settings unless already applied.
    void Apply(Desktop& desktop);
    // Puts the remembered settings back if the tracking ones are applied.
    void Restore(Desktop& desktop);

    bool Applied() const { return applied_; }
    const std::optional<MouseSettings>& Saved() const { return saved_; }

private:
    std::optional<MouseSettings> saved_;
    bool applied_ = false;
};

}  // namespace zp
