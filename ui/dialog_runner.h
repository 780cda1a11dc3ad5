// One entry for the desktop layer: run a dialog by its resource id.
#pragma once

#include <QWidget>

#include "app/desktop.h"
#include "ui/dialog_context.h"

namespace zp {

// Runs the dialog modally on `owner` and answers its close code: 1 or 2 for the settings,
// introduction and display-aspect dialogs (1 for the display aspect means "alignment data must
// follow"), 1 for the version box, 2 for an unknown id.
int RunDialogById(DialogId dialog, QWidget* owner, DialogContext& context);

}  // namespace zp
