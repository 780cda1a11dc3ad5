// Dialog 112, the gain level: one of three levels for both the alignment and the threshold
// finding, and whether to ask at start-up.
#pragma once

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace gain_dialog {
inline constexpr int kLevelButtonBase = 1201;  // + level: 1202 low, 1203 medium, 1204 high
inline constexpr int kLastLevelButton = 1206;
inline constexpr int kDontAsk = 1016;
inline constexpr int kAlignAuto = 1221;
inline constexpr int kAlignManual = 1222;
}  // namespace gain_dialog

const DialogTemplate& GainDialogTemplate();

class GainDialog : public TemplateDialog {
    Q_OBJECT

public:
    GainDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;

private:
    DialogContext& context_;
};

// Answers the close code (1 OK, 2 Cancel). The caller copies the levels into the application.
int RunGainDialog(QWidget* owner, DialogContext& context);

}  // namespace zp
