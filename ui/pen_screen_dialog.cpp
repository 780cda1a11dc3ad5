/*
 * The pen-screen choice is built from a plain vertical layout rather than a template: a wrapped
 * question label, a list with one row per monitor in the order of the copied list, and OK and
 * Cancel buttons. Because rows and monitors share their order, Chosen maps the current row
 * straight back to a monitor name.
 */
#include "ui/pen_screen_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pen_screen.h"
#include "platform/owned_dialog.h"

namespace zp {

namespace {

QString TextOf(const StringTable& strings, int id) { return QString::fromStdString(strings.Text(id)); }

}  // namespace

PenScreenDialog::PenScreenDialog(const MonitorList& monitors, const std::string& current, const QString& caption,
                                 QWidget* owner, const StringTable& strings)
    : QDialog(owner), monitors_(monitors) {
    setObjectName(QStringLiteral("PenScreenDialog"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(TextOf(strings, pen_screen_dialog::kQuestion), this);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    layout->addWidget(question);
    list_ = new QListWidget(this);
    // Row i describes monitors_[i], and Chosen depends on that order.
    for (const MonitorInfo& monitor : monitors_) {
        list_->addItem(QString::fromStdString(DescribeMonitor(monitor)));
    }
    // When PenScreenIndex finds nothing, no row is preselected.
    if (const std::optional<std::size_t> index = PenScreenIndex(monitors_, current)) {
        list_->setCurrentRow(static_cast<int>(*index));
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Each button keeps Qt's own text when the table has no such string.
    if (strings.Has(pen_screen_dialog::kOk)) buttons->button(QDialogButtonBox::Ok)->setText(TextOf(strings, pen_screen_dialog::kOk));
    if (strings.Has(pen_screen_dialog::kCancel)) {
        buttons->button(QDialogButtonBox::Cancel)->setText(TextOf(strings, pen_screen_dialog::kCancel));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click on a row accepts the dialog just as OK does.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

std::optional<std::string> PenScreenDialog::Chosen() const {
    const int row = list_->currentRow();
    // currentRow is -1 when no row is current, which gives nullopt.
    if (row < 0 || row >= static_cast<int>(monitors_.size())) return std::nullopt;
    return monitors_[static_cast<std::size_t>(row)].name;
}

std::optional<std::string> AskPenScreenWithDialog(const MonitorList& monitors, const std::string& current,
                                                  const QString& caption, QWidget* owner,
                                                  const StringTable& strings) {
    return ExecOwnedDialog(
        new PenScreenDialog(monitors, current, caption, owner, strings),
        [](PenScreenDialog& dialog, int code) -> std::optional<std::string> {
            // Cancel, Escape or closing the window give nullopt even with a row selected.
            if (code != QDialog::Accepted) return std::nullopt;
            return dialog.Chosen();
        },
        std::optional<std::string>{});
}

}  // namespace zp
