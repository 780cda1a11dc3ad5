/*
 * Maps each dialog id to its runner and passes the runner's close code on unchanged.
 */
#include "ui/dialog_runner.h"

#include "ui/display_aspect_dialog.h"
#include "ui/gain_dialog.h"
#include "ui/intro_dialog.h"
#include "ui/option_dialog.h"
#include "ui/pen_button_dialog.h"
#include "ui/version_dialog.h"

namespace zp {

int RunDialogById(DialogId dialog, QWidget* owner, DialogContext& context) {
    switch (dialog) {
        case DialogId::Option: return RunOptionDialog(owner, context);
        case DialogId::GainLevel: return RunGainDialog(owner, context);
        case DialogId::DisplayAspect: return RunDisplayAspectDialogCode(owner, context);
        case DialogId::Introduction: return RunIntroDialogCode(owner, context);
        // The version box gives no code of its own, so 1 is answered for it.
        case DialogId::Version: RunVersionDialog(owner, context); return 1;
        case DialogId::PenButton: return RunPenButtonDialog(owner, context);
    }
    // Reached only for a value that matches none of the cases above.
    return 2;
}

}  // namespace zp
