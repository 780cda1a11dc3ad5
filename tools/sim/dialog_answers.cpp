/*
 * Answers the program's dialogs from a scenario by watching every Show event in the application. A
 * dialog is recognised by its object name "dialog<id>" from the Kinds table, and its controls by
 * "control<id>". The answer is applied on a zero-delay timer, so it lands inside the dialog's own
 * event loop. CheckDialogAnswers validates a scenario's names and fields against the same table.
 * Answer looks a kind up by a name taken from that table, so the kind it uses is never null.
 */
#include "tools/sim/dialog_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

namespace zp::simtool {
namespace {

struct FieldControl {
    const char* field;
    int control;  // for "level": the control of level 0
};

struct DialogKind {
    const char* name;
    int dialogId;
    std::vector<FieldControl> fields;
};

// Built once, on the first call.
const std::vector<DialogKind>& Kinds() {
    static const std::vector<DialogKind> kinds = {
        {"options", 104, {{"autorun", 1013}, {"skip_align", 1014}, {"minimize_to_tray", 1015}}},
        {"about", 105, {}},
        {"introduction", 106, {{"dont_ask", 1016}}},
        {"display_aspect", 110, {{"auto_detect", 1401}, {"width", 1402}, {"height", 1403}}},
        {"gain_level", 112, {{"level", 1201}, {"dont_ask", 1016}, {"manual", 1221}}},
        {"pen_button", 120,
         {{"tip_button", 1211}, {"press_frames", 1213}, {"release_frames", 1215}, {"right_click_ms", 1217}}},
    };
    return kinds;
}

const DialogKind* KindByName(const std::string& name) {
    for (const DialogKind& kind : Kinds()) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

// Each kind's id is formatted and compared, so id 104 matches an object named "dialog104".
const DialogKind* KindByObjectName(const QString& objectName) {
    for (const DialogKind& kind : Kinds()) {
        if (objectName == QStringLiteral("dialog%1").arg(kind.dialogId)) return &kind;
    }
    return nullptr;
}

template <class Widget>
Widget* ControlOf(QDialog* dialog, int id) {
    return dialog->findChild<Widget*>(QStringLiteral("control%1").arg(id));
}

// Clicks a check box or radio button into the wanted state, so its own handlers run.
void SetChecked(QAbstractButton* button, bool checked) {
    // A button already in the wanted state gets no click, so its handlers do not run; otherwise
    // exactly one click toggles it.
    if (button->isChecked() != checked) button->click();
}

}  // namespace

std::string CheckDialogAnswers(const std::map<std::string, sim::DialogAnswer>& answers) {
    for (const auto& [name, answer] : answers) {
        const DialogKind* kind = KindByName(name);
        if (kind == nullptr) return "dialogs." + name + ": not a dialog of the program";
        for (const auto& [field, value] : answer.fields) {
            bool known = false;
            for (const FieldControl& f : kind->fields) known = known || field == f.field;
            if (!known) return "dialogs." + name + ".fields." + field + ": unknown field";
            // Level must be a whole number from 1 to 3, so 2.5 fails the floor test. Other fields
            // are not range-checked here.
            if (field == "level" && (value < 1 || value > 3 || value != std::floor(value))) {
                return "dialogs." + name + ".fields.level: expected 1, 2 or 3";
            }
        }
        if (answer.button == "open" && name != "introduction") {
            return "dialogs." + name + ".button: only the introduction has an \"open\" button";
        }
    }
    return {};
}

DialogAnswers::DialogAnswers(std::map<std::string, sim::DialogAnswer> answers)
    : answers_(std::move(answers)) {}

DialogAnswers::~DialogAnswers() {
    // The application may already be gone when this object is destroyed.
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

// A filter on the application sees the events of every object, including dialogs created later.
void DialogAnswers::Start() { qApp->installEventFilter(this); }

bool DialogAnswers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            if (const DialogKind* kind = KindByObjectName(dialog->objectName())) {
                // The QPointer becomes null if the dialog is deleted before the timer fires, and
                // the answer is then skipped.
                QPointer<QDialog> guarded(dialog);
                const std::string name = kind->name;
                // Once the dialog runs its own loop, as a user's clicks would come.
                QTimer::singleShot(0, this, [this, guarded, name] {
                    if (guarded) Answer(guarded.data(), name);
                });
            }
        }
    }
    // The event is never consumed, so the dialog still shows normally.
    return QObject::eventFilter(watched, event);
}

void DialogAnswers::Answer(QDialog* dialog, const std::string& name) {
    const DialogKind* kind = KindByName(name);
    const auto found = answers_.find(name);
    // A dialog with no scripted answer is still answered, with a default-constructed DialogAnswer.
    const sim::DialogAnswer answer = found != answers_.end() ? found->second : sim::DialogAnswer{};
    // The name is recorded before any control is set, so a dialog that reports problems still
    // appears in Answered.
    answered_.push_back(name);
    for (const auto& [field, value] : answer.fields) {
        for (const FieldControl& f : kind->fields) {
            if (field != f.field) continue;
            QWidget* control = nullptr;
            if (field == "level") {
                // The control is the level-0 control plus the level; for example, level 2 with
                // base 1201 finds control1203.
                if (auto* radio = ControlOf<QRadioButton>(dialog, f.control + static_cast<int>(value))) {
                    SetChecked(radio, true);
                    control = radio;
                }
            } else if (field == "manual") {
                // A nonzero value picks the control after the base; zero picks the base control
                // itself.
                const int id = value != 0 ? f.control + 1 : f.control;
                if (auto* radio = ControlOf<QRadioButton>(dialog, id)) {
                    radio->setChecked(true);  // hidden: set, not clicked
                    control = radio;
                }
            } else if (auto* check = ControlOf<QCheckBox>(dialog, f.control)) {
                SetChecked(check, value != 0);
                control = check;
            } else if (auto* edit = ControlOf<QLineEdit>(dialog, f.control)) {
                // The 'g' format with 10 significant digits writes 1920 as "1920" and 0.5 as
                // "0.5".
                edit->setText(QString::number(value, 'g', 10));
                control = edit;
            }
            if (control == nullptr) {
                problems_.push_back("dialog " + name + " has no control for " + field);
            }
        }
    }
    // "ok" leaves the introduction without opening its document (its second button).
    int button = answer.button == "cancel" ? 2 : 1;
    // For the introduction the mapping is reversed: "open" presses control1, and anything else
    // presses control2.
    if (name == "introduction") button = answer.button == "open" ? 1 : 2;
    if (auto* push = ControlOf<QAbstractButton>(dialog, button)) {
        push->click();
    } else if (button == 1) {
        dialog->accept();
    } else {
        dialog->reject();
    }
}

}  // namespace zp::simtool
