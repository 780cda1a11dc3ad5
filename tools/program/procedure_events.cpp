/*
 * Hands the main window's events and paints to a WindowProcedure; Handle passes back only the
 * result's defaultProcessing flag.
 */
#include "tools/program/procedure_events.h"

namespace zp {

bool ProcedureEvents::Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return procedure_.Handle(message, wParam, lParam).defaultProcessing;
}

void ProcedureEvents::Paint(Canvas& canvas) { procedure_.Paint(canvas); }

void ProcedureEvents::PaintOverlay(Canvas& canvas) { procedure_.PaintOverlay(canvas); }

}  // namespace zp
