/*
 * Dialog 104 shows three settings: the autorun box reflects whether an autorun entry exists now,
 * and the other two come from the option record. OK applies the autorun choice to the entry and
 * writes the two flags into the option record; Cancel leaves both untouched.
 */
#include "ui/option_dialog.h"

#include <QCheckBox>

#include "platform/owned_dialog.h"

namespace zp {
namespace {

constexpr ControlTemplate kControls[] = {
    {1, ControlKind::DefaultButton, "OK", 122, 71, 50, 14, 9001},
    {2, ControlKind::Button, "Cancel", 174, 71, 50, 14, 9002},
    {1011, ControlKind::GroupBox, "Option", 7, 7, 217, 57, 20502},
    {option_dialog::kAutorun, ControlKind::CheckBox, "Autorun when startup.", 14, 17, 89, 10, 20503},
    {option_dialog::kSkipAlign, ControlKind::CheckBox, "Skip align if last alignment is successful.",
     14, 32, 145, 10, 20505},
    {option_dialog::kMinimizeToTray, ControlKind::CheckBox, "Minimize to system tray.", 14, 47, 93, 10,
     20504},
};

constexpr DialogTemplate kTemplate{104, "Option setting", 231, 93, 20500, kControls};

}  // namespace

const DialogTemplate& OptionDialogTemplate() { return kTemplate; }

OptionDialog::OptionDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner), context_(context) {
    // Read from the entry itself rather than from the record, so an entry added or removed
    // elsewhere shows as it is.
    ControlAs<QCheckBox>(option_dialog::kAutorun)
        ->setChecked(AutorunExists(false, context_.autorunFolders));
    ControlAs<QCheckBox>(option_dialog::kSkipAlign)->setChecked(context_.options.skipAlignIfGood != 0);
    ControlAs<QCheckBox>(option_dialog::kMinimizeToTray)
        ->setChecked(context_.options.minimizeToTray != 0);
}

void OptionDialog::OnButton(int id) {
    if (id == 1) {
        // Written on every OK with the box ticked, so a moved program is found again. Failures
        // of the entry or of the file are not reported.
        if (ControlAs<QCheckBox>(option_dialog::kAutorun)->isChecked()) {
            SetAutorun(false, context_.autorunFolders);
        } else {
            RemoveAutorun(false, context_.autorunFolders);
        }
        context_.options.minimizeToTray =
            ControlAs<QCheckBox>(option_dialog::kMinimizeToTray)->isChecked() ? 1 : 0;
        context_.options.skipAlignIfGood =
            ControlAs<QCheckBox>(option_dialog::kSkipAlign)->isChecked() ? 1 : 0;
        // Written on every OK, even when neither flag changed.
        WriteOptionRecord(context_.optionFile, context_.options);
    }
    // Closes with 1 for OK and 2 for Cancel.
    TemplateDialog::OnButton(id);
}

int RunOptionDialog(QWidget* owner, DialogContext& context) {
    // The close code itself is returned; OK gives 1 whether or not anything changed.
    return ExecOwnedDialog(new OptionDialog(context, owner), kDialogCancelled);
}

}  // namespace zp
