// Dialog 104, the common settings: start at log-on, skip the alignment after a good one, and
// minimise into the tray.
#pragma once

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace option_dialog {
inline constexpr int kAutorun = 1013;
inline constexpr int kSkipAlign = 1014;
inline constexpr int kMinimizeToTray = 1015;
}  // namespace option_dialog

const DialogTemplate& OptionDialogTemplate();

class OptionDialog : public TemplateDialog {
    Q_OBJECT

public:
    OptionDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;

private:
    DialogContext& context_;
};

// Runs the dialog modally on `owner`; answers its close code (1 OK, 2 Cancel).
int RunOptionDialog(QWidget* owner, DialogContext& context);

}  // namespace zp
