// Dialogs built from templates: each control has a rectangle in dialog units (a quarter of the
// dialog font's average character width across, an eighth of its height down), so a dialog keeps
// its proportions with any font. The template's geometry is the minimum: a control whose text
// needs more room grows, and the controls beside and below it, and the dialog, make room. Captions come from the string table by id at run time; a
// caption whose string is missing keeps the template's text.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <map>
#include <span>
#include <vector>

#include "text/string_table.h"

class QButtonGroup;

namespace zp {

// The close code of Cancel, of Escape and of a dialog whose owner went away while it was open.
inline constexpr int kDialogCancelled = 2;

enum class ControlKind {
    DefaultButton,
    Button,
    GroupBox,
    CheckBox,
    RadioButton,
    StaticText,       // left-aligned, wraps
    StaticTextRight,  // right-aligned, one line
    Edit,
    ReadOnlyEdit,
    EtchedLine,       // a horizontal etched line
};

struct ControlTemplate {
    int id;  // 0 for a control nobody addresses
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    int captionId = 0;        // string id of the caption; 0 for none
    bool hidden = false;
    bool startsGroup = false;  // a radio button that starts a new exclusive group
};

struct DialogTemplate {
    int id;
    const char* caption;  // "" for none
    int width, height;    // client size, dialog units
    int titleId;          // string id of the window title
    std::span<const ControlTemplate> controls;
    bool modalFrame = true;
};

// Pixels per dialog unit, from a font's metrics.
struct DialogUnits {
    int baseX = 8;   // average character width
    int baseY = 16;  // character height

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;
};

DialogUnits DialogUnitsFor(const QFont& font);

// Arial 10 pt (or the desktop's substitute for it).
QFont DialogFont();

// A modal, topmost dialog laid out from a template. Buttons 1 and 2 close it with their id
// unless a subclass handles them; Escape and the close request close it with 2.
class TemplateDialog : public QDialog {
    Q_OBJECT

public:
    TemplateDialog(const DialogTemplate& dialogTemplate, const StringTable& strings, QWidget* owner);

    // The control with that id (nullptr when the template has none).
    QWidget* Control(int id) const;
    template <class Widget>
    Widget* ControlAs(int id) const {
        return qobject_cast<Widget*>(Control(id));
    }
    const DialogUnits& Units() const { return units_; }

    // Presses a button as the user would (for a button id of the template).
    void PressButton(int id);

    void reject() override;

protected:
    // A push button was pressed; the default closes with ids 1 and 2.
    virtual void OnButton(int id);
    // A check box or radio button was clicked.
    virtual void OnClicked(int /*id*/) {}

private:
    struct Placed {
        const ControlTemplate* control;
        QWidget* widget;
    };
    void Build(const DialogTemplate& dialogTemplate, const StringTable& strings);
    // The template's geometry is the minimum: controls grow to fit their texts.
    void FitToTexts(const DialogTemplate& dialogTemplate, const std::vector<Placed>& placed);

    DialogUnits units_;
    std::map<int, QWidget*> controls_;
};

}  // namespace zp
