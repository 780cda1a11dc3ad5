// Dialog 120, the pen's button: whether the pen's light is its button (a pen without an RF
// receiver) and how many frames press and release it, and how long a still hold waits for a
// right click.
#pragma once

#include <string_view>

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace pen_button_dialog {
inline constexpr int kTipButton = 1211;
inline constexpr int kPressFrames = 1213;
inline constexpr int kReleaseFrames = 1215;
inline constexpr int kRightClickMs = 1217;
}  // namespace pen_button_dialog

const DialogTemplate& PenButtonDialogTemplate();

class PenButtonDialog : public TemplateDialog {
    Q_OBJECT

public:
    PenButtonDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;
    void OnClicked(int id) override;

private:
    void EnableEdits();
    DialogContext& context_;
};

// Runs the dialog modally on `owner`. 1 when OK changed the settings (they are then written to
// the pen settings file), 2 otherwise. Without settings in the context it answers 2 at once.
int RunPenButtonDialog(QWidget* owner, DialogContext& context);

}  // namespace zp
