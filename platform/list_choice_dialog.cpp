/*
 * Builds a modal dialog with a wrapped label, the entries in a list with the first one selected,
 * and OK and Cancel, then runs it through ExecOwnedDialog, turning acceptance into the list's
 * current row and anything else into -1. OK and a double click on an entry both accept; empty
 * button texts keep Qt's own labels.
 */
#include "platform/list_choice_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/owned_dialog.h"

namespace zp {

int RunListChoiceDialog(QWidget* parent, const QString& title, const QString& text, const QStringList& entries,
                        const QString& okText, const QString& cancelText) {
    // An empty list gives -1 without showing a dialog.
    if (entries.isEmpty()) return -1;
    auto* owned = new QDialog(parent);
    QDialog& dialog = *owned;
    dialog.setWindowTitle(title);
    dialog.setObjectName(QStringLiteral("listChoiceDialog"));
    // Start-up runs it before the main window shows, so it must not hide behind anything.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The layout, label, list and buttons are children of the dialog, so they go when it goes.
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->addItems(entries);
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    if (!okText.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okText);
    if (!cancelText.isEmpty()) buttons->button(QDialogButtonBox::Cancel)->setText(cancelText);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);

    return ExecOwnedDialog(
        owned, [list](QDialog&, int code) { return code == QDialog::Accepted ? list->currentRow() : -1; }, -1);
}

}  // namespace zp
