// The pen-screen choice: the desktop's monitors by name, size and position (the primary one
// marked), the present choice selected. The user picks the monitor the projector shows.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "app/desktop.h"
#include "text/string_table.h"

class QListWidget;

namespace zp {

namespace pen_screen_dialog {
inline constexpr int kQuestion = 21310;  // string ids of the texts
inline constexpr int kOk = 9001;
inline constexpr int kCancel = 9002;
}  // namespace pen_screen_dialog

class PenScreenDialog : public QDialog {
    Q_OBJECT

public:
    // The question and the buttons read in the language of `strings`.
    PenScreenDialog(const MonitorList& monitors, const std::string& current, const QString& caption,
                    QWidget* owner, const StringTable& strings);
    // The selected monitor's name; nullopt when none is selected.
    std::optional<std::string> Chosen() const;
    QListWidget* List() const { return list_; }

private:
    MonitorList monitors_;
    QListWidget* list_ = nullptr;
};

// Runs the dialog modally: the chosen monitor's name, or nullopt when cancelled.
std::optional<std::string> AskPenScreenWithDialog(const MonitorList& monitors, const std::string& current,
                                                  const QString& caption, QWidget* owner,
                                                  const StringTable& strings);

}  // namespace zp
