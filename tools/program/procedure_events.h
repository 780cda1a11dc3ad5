// The main window's events handed to the application's window procedure.
#pragma once

#include "app/window_procedure.h"
#include "platform/window_events.h"

namespace zp {

class ProcedureEvents final : public WindowEvents {
public:
    explicit ProcedureEvents(WindowProcedure& procedure) : procedure_(procedure) {}

    bool Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Paint(Canvas& canvas) override;
    void PaintOverlay(Canvas& canvas) override;

private:
    WindowProcedure& procedure_;
};

}  // namespace zp
