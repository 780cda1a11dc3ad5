/*
 * Dialog 112 shows the context's gain level as one of three radio buttons and the do-not-ask flag
 * as a check box. OK copies the ticked level into both the find and align levels, stores the flag
 * and writes the option record, while Cancel changes nothing. Closing is left to
 * TemplateDialog::OnButton.
 */
#include "ui/gain_dialog.h"

#include <QCheckBox>
#include <QRadioButton>

#include "platform/owned_dialog.h"

namespace zp {
namespace {

// The low button and the Auto button each start a group, so ticking in the hidden Auto/Manual pair
// never unticks a level button.
constexpr ControlTemplate kControls[] = {
    {1200, ControlKind::GroupBox, "Threshold Level", 8, 7, 177, 49, 20700},
    {1202, ControlKind::RadioButton, "Gain Low", 14, 19, 132, 10, 20702, false, true},
    {1203, ControlKind::RadioButton, "Gain Medium", 14, 30, 132, 10, 20703},
    {1204, ControlKind::RadioButton, "Gain High", 14, 41, 132, 10, 20704},
    {gain_dialog::kDontAsk, ControlKind::CheckBox, "Do not ask me", 8, 59, 65, 10, 20501},
    {1, ControlKind::DefaultButton, "OK", 80, 79, 50, 14, 9001},
    {2, ControlKind::Button, "Cancel", 134, 79, 50, 14, 9002},
    {1220, ControlKind::GroupBox, "Default", 11, 73, 66, 20, 0, true},
    {gain_dialog::kAlignAuto, ControlKind::RadioButton, "Auto", 15, 81, 36, 10, 0, true, true},
    {gain_dialog::kAlignManual, ControlKind::RadioButton, "Manual", 31, 83, 38, 10, 0, true},
};

constexpr DialogTemplate kTemplate{112, "Select Gain", 191, 100, 20600, kControls};

}  // namespace

const DialogTemplate& GainDialogTemplate() { return kTemplate; }

GainDialog::GainDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner), context_(context) {
    // Level 4 (and anything out of range) has no button: none is ticked.
    const int level = context_.options.findGainLevel;
    // Level 1 ticks 1202 (low), 2 ticks 1203 and 3 ticks 1204; 4 and 5 pass this test but have no
    // such control, so ControlAs answers nullptr.
    if (level >= 1 && level <= gain_dialog::kLastLevelButton - gain_dialog::kLevelButtonBase) {
        if (auto* button = ControlAs<QRadioButton>(gain_dialog::kLevelButtonBase + level)) {
            button->setChecked(true);
        }
    }
    // Shown nowhere and never read back; kept in step with the record all the same.
    const int alignButton = context_.options.defaultAlignManual == 0 ? gain_dialog::kAlignAuto
                                                                     : gain_dialog::kAlignManual;
    ControlAs<QRadioButton>(alignButton)->setChecked(true);
    ControlAs<QCheckBox>(gain_dialog::kDontAsk)->setChecked(context_.options.gainDontAsk != 0);
}

void GainDialog::OnButton(int id) {
    if (id == 1) {
        // The first ticked button wins; with none ticked, both levels keep their old values.
        for (int button = gain_dialog::kLevelButtonBase + 1; button <= gain_dialog::kLastLevelButton;
             ++button) {
            auto* radio = ControlAs<QRadioButton>(button);
            if (radio != nullptr && radio->isChecked()) {
                const int level = button - gain_dialog::kLevelButtonBase;
                context_.options.alignGainLevel = level;
                context_.options.findGainLevel = level;
                break;
            }
        }
        context_.options.gainDontAsk = ControlAs<QCheckBox>(gain_dialog::kDontAsk)->isChecked() ? 1 : 0;
        // Written on every OK, whether or not anything changed.
        WriteOptionRecord(context_.optionFile, context_.options);
    }
    // Closes with 1 for OK and 2 for Cancel.
    TemplateDialog::OnButton(id);
}

int RunGainDialog(QWidget* owner, DialogContext& context) {
    return ExecOwnedDialog(new GainDialog(context, owner), kDialogCancelled);
}

}  // namespace zp
