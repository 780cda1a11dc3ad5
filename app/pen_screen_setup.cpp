// The pen screen's choice and the warning when no output can move the pointer.
#include "app/application.h"
#include "app/pen_screen.h"

namespace zp {

void Application::ChoosePenScreenAtStart() {
    std::optional<std::string> kept = ReadMonitorFile(kMonitorFileName);
    if (!kept) {
        const MonitorList monitors = desktop_.Monitors();
        const std::string primary = PrimaryMonitorName(monitors);
        if (monitors.size() > 1) {
            // Asked once: the answer, or the primary after a cancel, is kept from now on.
            kept = desktop_.AskPenScreen(monitors, primary).value_or(primary);
            if (!kept->empty()) WriteMonitorFile(kMonitorFileName, *kept);
        }
    }
    const DesktopSize before = desktop_.Metrics().screen;
    desktop_.UsePenScreen(kept.value_or(std::string()));
    // The workflows took the desktop's size when they were made: they learn the pen screen's.
    const DesktopSize now = desktop_.Metrics().screen;
    if (now != before) workflows_.OnScreenResized(now.width, now.height);
}

void Application::RunPenScreenDialog() {
    const MonitorList monitors = desktop_.Monitors();
    const std::string current = ReadMonitorFile(kMonitorFileName).value_or(std::string());
    const std::optional<std::size_t> shown = PenScreenIndex(monitors, current);
    const std::optional<std::string> chosen =
        desktop_.AskPenScreen(monitors, shown ? monitors[*shown].name : std::string());
    if (!chosen) return;
    if (!WriteMonitorFile(kMonitorFileName, *chosen)) messages_.ShowFileError(kMonitorFileName);
    desktop_.UsePenScreen(*chosen);
}

void Application::WarnNoPointerOutput() {
    MessageBoxRequest box;
    box.caption = ProductName();
    box.text = kNoPointerMessage;
    box.style = box::kWarning;
    desktop_.ShowMessageBox(box);
}

}  // namespace zp
