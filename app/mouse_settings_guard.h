// While tracking, the desktop's double-click and drag settings are widened so that a pen's
// shaky taps still count as double-clicks and clicks; every other mode restores the user's own.
// The user's own values are kept in a file while the wide ones are in force, so that the next
// start puts them back when the program did not end normally.
#pragma once

#include <filesystem>
#include <optional>

#include "app/desktop.h"
#include "app/mouse_settings_file.h"

namespace zp {

class MouseSettingsGuard {
public:
    // The settings used while tracking.
    static constexpr MouseSettings kTracking{900, 40, 40, 20, 20};

    explicit MouseSettingsGuard(std::filesystem::path keptFile = kMouseSettingsFileName)
        : keptFile_(std::move(keptFile)) {}

    // Puts back settings a previous run left widened, then remembers the desktop's settings
    // (once, when the workflows start).
    void Save(Desktop& desktop);
    // Sets the tracking settings unless already applied.
    void Apply(Desktop& desktop);
    // Puts the remembered settings back if the tracking ones are applied.
    void Restore(Desktop& desktop);

    bool Applied() const { return applied_; }
    const std::optional<MouseSettings>& Saved() const { return saved_; }

private:
    std::filesystem::path keptFile_;
    std::optional<MouseSettings> saved_;
    bool applied_ = false;
};

}  // namespace zp
