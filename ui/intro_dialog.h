// Dialog 106, the introduction: offers the introduction document and can be switched off.
#pragma once

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace intro_dialog {
inline constexpr int kDontAsk = 1016;
inline constexpr int kText = 1400;
}  // namespace intro_dialog

const DialogTemplate& IntroDialogTemplate();

class IntroDialog : public TemplateDialog {
    Q_OBJECT

public:
    IntroDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;

private:
    DialogContext& context_;
};

// True when the dialog ended with its first button ("Next"): the caller opens the document.
bool RunIntroDialog(QWidget* owner, DialogContext& context);
int RunIntroDialogCode(QWidget* owner, DialogContext& context);

}  // namespace zp
