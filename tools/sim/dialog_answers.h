// Scripted answers to the program's dialogs: when a dialog opens, its controls are set as the
// scenario says and its button is pressed, through the real widgets, as a user would.
//
// Fields by dialog (numbers, or true/false for check boxes):
//   options         autorun, skip_align, minimize_to_tray
//   gain_level      level (1 low, 2 medium, 3 high), dont_ask, manual (the alignment chosen)
//   display_aspect  auto_detect, width, height
//   introduction    dont_ask                 (button "open" opens the introduction document)
//   about           (none)
#pragma once

#include <QObject>
#include <map>
#include <string>
#include <vector>

#include "sim/scenario.h"

class QDialog;

namespace zp::simtool {

// Empty when every dialog answer names fields its dialog has, else one line naming the first
// that it does not.
std::string CheckDialogAnswers(const std::map<std::string, sim::DialogAnswer>& answers);

class DialogAnswers final : public QObject {
    Q_OBJECT

public:
    explicit DialogAnswers(std::map<std::string, sim::DialogAnswer> answers);
    ~DialogAnswers() override;

    void Start();  // main thread
    // Dialogs answered, by name, in order; and problems met (a control the dialog lacks).
    const std::vector<std::string>& Answered() const { return answered_; }
    const std::vector<std::string>& Problems() const { return problems_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(QDialog* dialog, const std::string& name);

    std::map<std::string, sim::DialogAnswer> answers_;
    std::vector<std::string> answered_;
    std::vector<std::string> problems_;
};

}  // namespace zp::simtool
