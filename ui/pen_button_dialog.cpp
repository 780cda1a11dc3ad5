/*
 * Dialog 120 edits the pen settings the context points to: a check box and three whole-number
 * edits, which are enabled only while the box is ticked. OK builds a candidate copy from the
 * controls, keeps the old value for any edit that holds no acceptable number, and writes the
 * settings file only when the candidate differs.
 */
#include "ui/pen_button_dialog.h"

#include <QCheckBox>
#include <QLineEdit>

#include "platform/owned_dialog.h"

namespace zp {
namespace {

using namespace pen_button_dialog;

constexpr ControlTemplate kControls[] = {
    {1, ControlKind::DefaultButton, "OK", 110, 95, 50, 14, 9001},
    {2, ControlKind::Button, "Cancel", 164, 95, 50, 14, 9002},
    {1210, ControlKind::GroupBox, "Pen without receiver", 7, 7, 207, 82, 21101},
    {kTipButton, ControlKind::CheckBox, "The pen's light is its button", 14, 19, 190, 10, 21102},
    {1212, ControlKind::StaticText, "Frames to press", 14, 36, 130, 8, 21103},
    {kPressFrames, ControlKind::Edit, "", 150, 34, 50, 14},
    {1214, ControlKind::StaticText, "Frames to release", 14, 53, 130, 8, 21104},
    {kReleaseFrames, ControlKind::Edit, "", 150, 51, 50, 14},
    {1216, ControlKind::StaticText, "Hold for a right click (ms, 0 never)", 14, 70, 134, 8, 21105},
    {kRightClickMs, ControlKind::Edit, "", 150, 68, 50, 14},
};

constexpr DialogTemplate kTemplate{120, "Pen Button", 221, 116, 21100, kControls};

// The edit's whole number when it is one within the range; the old value otherwise.
int32_t ReadWhole(const QLineEdit* edit, int32_t low, int32_t high, int32_t old) {
    bool ok = false;
    // Surrounding spaces are dropped, so " 12 " gives 12; "45" for a range of 1 to 30, "1.5" or an
    // empty edit all keep the old value.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? value : old;
}

}  // namespace

const DialogTemplate& PenButtonDialogTemplate() { return kTemplate; }

PenButtonDialog::PenButtonDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner), context_(context) {
    if (!context_.icon.isNull()) setWindowIcon(context_.icon);
    // RunPenButtonDialog only builds the dialog with a non-null pen, and this dereference relies
    // on that.
    const PenSettings& pen = *context_.pen;
    ControlAs<QCheckBox>(kTipButton)->setChecked(pen.tipButton != 0);
    ControlAs<QLineEdit>(kPressFrames)->setText(QString::number(pen.pressFrames));
    ControlAs<QLineEdit>(kReleaseFrames)->setText(QString::number(pen.releaseFrames));
    ControlAs<QLineEdit>(kRightClickMs)->setText(QString::number(pen.rightClickMs));
    EnableEdits();
}

void PenButtonDialog::EnableEdits() {
    const bool on = ControlAs<QCheckBox>(kTipButton)->isChecked();
    // Edits that are disabled keep their texts and are still read on OK.
    for (int id : {kPressFrames, kReleaseFrames, kRightClickMs}) ControlAs<QLineEdit>(id)->setEnabled(on);
}

void PenButtonDialog::OnClicked(int id) {
    if (id == kTipButton) EnableEdits();
}

void PenButtonDialog::OnButton(int id) {
    if (id != 1) {
        TemplateDialog::OnButton(id);
        return;
    }
    PenSettings& pen = *context_.pen;
    // Starts from the current settings, so only the four fields set below can differ.
    PenSettings chosen = pen;
    chosen.tipButton = ControlAs<QCheckBox>(kTipButton)->isChecked() ? 1 : 0;
    chosen.pressFrames = ReadWhole(ControlAs<QLineEdit>(kPressFrames), 1, 30, pen.pressFrames);
    chosen.releaseFrames = ReadWhole(ControlAs<QLineEdit>(kReleaseFrames), 1, 30, pen.releaseFrames);
    chosen.rightClickMs = ReadWhole(ControlAs<QLineEdit>(kRightClickMs), 0, 10000, pen.rightClickMs);
    // Nothing changed, which includes any entry that fell back to its old value, so the dialog
    // closes with 2 and writes nothing.
    if (chosen == pen) {
        done(2);
        return;
    }
    pen = chosen;
    // A failed write is not reported, like the other settings files; the change holds for now.
    WritePenSettings(context_.penFile, pen);
    done(1);
}

int RunPenButtonDialog(QWidget* owner, DialogContext& context) {
    if (context.pen == nullptr) return 2;
    return ExecOwnedDialog(new PenButtonDialog(context, owner), kDialogCancelled);
}

}  // namespace zp
