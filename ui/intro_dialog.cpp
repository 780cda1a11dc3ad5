/*
 * Dialog 106 shows the introduction text and a do-not-ask box filled from the option record. Every
 * way out goes through OnButton, which writes the record only when the box changed and closes with
 * 1 for Next and 2 otherwise.
 */
#include "ui/intro_dialog.h"

#include <QCheckBox>

#include "platform/owned_dialog.h"

namespace zp {
namespace {

constexpr ControlTemplate kControls[] = {
    {1, ControlKind::DefaultButton, "Next", 86, 64, 50, 14, 20410},
    {2, ControlKind::Button, "Close", 140, 64, 50, 14, 20010},
    {0, ControlKind::GroupBox, "", 7, 7, 183, 51},
    {intro_dialog::kDontAsk, ControlKind::CheckBox, "Do not ask me", 7, 63, 63, 10, 20501},
    {intro_dialog::kText, ControlKind::StaticText,
     "The next is an introduction about use guide.\n\nBefore use our production,please do RF pairing.",
     12, 17, 178, 31, 20409},
};

constexpr DialogTemplate kTemplate{106, "", 197, 85, 20408, kControls};

}  // namespace

const DialogTemplate& IntroDialogTemplate() { return kTemplate; }

IntroDialog::IntroDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner), context_(context) {
    if (!context_.icon.isNull()) setWindowIcon(context_.icon);
    ControlAs<QCheckBox>(intro_dialog::kDontAsk)->setChecked(context_.options.introDontAsk != 0);
}

void IntroDialog::OnButton(int id) {
    // Either button and the close request end the dialog; the box is kept in every case.
    const int32_t dontAsk = ControlAs<QCheckBox>(intro_dialog::kDontAsk)->isChecked() ? 1 : 0;
    // Compared first, so leaving the box as it was never rewrites the option file.
    if (dontAsk != context_.options.introDontAsk) {
        context_.options.introDontAsk = dontAsk;
        WriteOptionRecord(context_.optionFile, context_.options);
    }
    // Any id but 1, Close (2) included, ends with 2.
    done(id == 1 ? 1 : 2);
}

int RunIntroDialogCode(QWidget* owner, DialogContext& context) {
    return ExecOwnedDialog(new IntroDialog(context, owner), kDialogCancelled);
}

bool RunIntroDialog(QWidget* owner, DialogContext& context) {
    return RunIntroDialogCode(owner, context) == 1;
}

}  // namespace zp
