/*
 * Shows the version box. The dialog is built from a fixed template of four labels, four read-only
 * edit fields, a separator and one OK button. The constructor fills the fields from the context's
 * company and product names and from the build's version and release-date constants. Any button
 * closes the dialog with result 1.
 */
#include "ui/version_dialog.h"

#include <QLineEdit>

#include "platform/owned_dialog.h"

namespace zp {
namespace {

// The four edit rows take their ids from version_dialog, the same ids the constructor looks up
// with ControlAs, so the two must change together.
constexpr ControlTemplate kControls[] = {
    {1, ControlKind::DefaultButton, "OK", 193, 7, 50, 14, 9001},
    {1005, ControlKind::StaticTextRight, "Company Name", 7, 43, 70, 8, 20403},
    {1006, ControlKind::StaticTextRight, "Product Name", 7, 57, 70, 8, 20404},
    {1008, ControlKind::StaticTextRight, "Version Number", 7, 72, 70, 8, 20406},
    {1009, ControlKind::StaticTextRight, "Release Date", 7, 88, 70, 8, 20407},
    {version_dialog::kCompany, ControlKind::ReadOnlyEdit, "", 83, 41, 158, 14},
    {version_dialog::kProduct, ControlKind::ReadOnlyEdit, "", 83, 56, 158, 14},
    {version_dialog::kVersion, ControlKind::ReadOnlyEdit, "", 83, 71, 158, 14},
    {version_dialog::kReleaseDate, ControlKind::ReadOnlyEdit, "", 83, 86, 158, 14},
    {0, ControlKind::EtchedLine, "", 7, 31, 236, 1},
};

constexpr DialogTemplate kTemplate{105, "About us", 250, 109, 20402, kControls, false};

}  // namespace

const DialogTemplate& VersionDialogTemplate() { return kTemplate; }

VersionDialog::VersionDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner) {
    // A null icon in the context leaves the window icon as it is.
    if (!context.icon.isNull()) setWindowIcon(context.icon);
    ControlAs<QLineEdit>(version_dialog::kCompany)->setText(QString::fromStdString(context.companyName));
    ControlAs<QLineEdit>(version_dialog::kProduct)->setText(QString::fromStdString(context.productName));
    ControlAs<QLineEdit>(version_dialog::kVersion)->setText(QString::fromUtf8(kVersionText));
    ControlAs<QLineEdit>(version_dialog::kReleaseDate)->setText(QString::fromUtf8(kReleaseDate));
}

void VersionDialog::OnButton(int /*id*/) { done(1); }

void RunVersionDialog(QWidget* owner, DialogContext& context) {
    ExecOwnedDialog(new VersionDialog(context, owner), 1);
}

}  // namespace zp
