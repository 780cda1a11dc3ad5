/*
 * Builds fixed-size dialogs from templates laid out in dialog units. DialogUnitsFor derives the
 * unit sizes from the dialog font, and Build creates one widget per control at its converted
 * rectangle. FitToTexts then measures each visible control's text and lets GrowToFit enlarge
 * rectangles and the dialog where the text needs more room. Controls with a non-zero id are kept
 * by id for Control, PressButton and the click handlers.
 */
#include "ui/dialog_template.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <cmath>

#include "ui/template_layout.h"

namespace zp {
namespace {

// Rounded a * b / c, as the classic dialog-unit conversion does.
int MulDivRounded(int a, int b, int c) {
    // lround rounds halves away from zero, e.g. 5 * 7 / 4 = 8.75 gives 9 and 2 * 6 / 4 = 3.0 stays
    // 3.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The width of a caption as shown: the mnemonic's '&' takes no room.
int TextAdvance(const QWidget& widget, const QString& text) {
    return widget.fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

QString CaptionOf(const ControlTemplate& control, const StringTable& strings) {
    // A caption id with no entry in the table falls back to the template's own text.
    if (control.captionId != 0 && strings.Has(control.captionId)) {
        return Utf8(strings.Text(control.captionId));
    }
    return QString::fromUtf8(control.text);
}

}  // namespace

// Horizontal units are quarters of baseX and vertical ones eighths of baseY: with baseX 7, 50
// units are 87.5, rounded to 88 pixels.
int DialogUnits::ToPixelsX(int units) const { return MulDivRounded(units, baseX, 4); }
int DialogUnits::ToPixelsY(int units) const { return MulDivRounded(units, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // Both edges are converted, so neighbouring controls meet exactly as in the template.
    return {left, top, ToPixelsX(x + width) - left, ToPixelsY(y + height) - top};
}

DialogUnits DialogUnitsFor(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded: the classic "base unit".
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // (letters / 26 + 1) / 2 is letters / 52 rounded to nearest: 364 pixels give 14, then 15 / 2 =
    // 7, and 350 give 13, then 7 as well. The floor of 1 keeps conversions from collapsing to
    // zero.
    units.baseX = std::max(1, (letters / 26 + 1) / 2);
    units.baseY = std::max(1, metrics.height());
    return units;
}

QFont DialogFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    return font;
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, const StringTable& strings,
                               QWidget* owner)
    : QDialog(owner) {
    // Caption, no system menu, always on top of the other windows.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowStaysOnTopHint;
    // Templates without a modal frame also ask for a fixed-size frame; the dialog is fixed-size
    // either way through setFixedSize.
    if (!dialogTemplate.modalFrame) flags |= Qt::MSWindowsFixedSizeDialogHint;
    setWindowFlags(flags);
    setWindowModality(Qt::ApplicationModal);
    setFont(DialogFont());
    // Units are measured after the dialog font is set and before Build, which converts every
    // rectangle with them.
    units_ = DialogUnitsFor(font());
    Build(dialogTemplate, strings);
}

namespace {

// What a control's text needs: a width for one-line controls, a height for wrapping text.
QSize NeededSize(ControlKind kind, const QWidget& widget) {
    const QStyle* style = widget.style();
    switch (kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button: {
            const auto& button = static_cast<const QPushButton&>(widget);
            // The text, the button's margins and frame, and the ring of a default button.
            const int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
                               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget) +
                               2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, &widget);
            return {TextAdvance(widget, button.text()) + chrome, 0};
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return {widget.sizeHint().width(), 0};
        case ControlKind::GroupBox:
            return {widget.minimumSizeHint().width(), 0};
        case ControlKind::StaticTextRight:
            return {widget.sizeHint().width(), 0};
        case ControlKind::StaticText:
            // A one-line label grows across; a text of several lines wraps in its width and
            // grows down.
            if (widget.height() < 2 * widget.fontMetrics().lineSpacing()) {
                const auto& label = static_cast<const QLabel&>(widget);
                return {widget.fontMetrics().horizontalAdvance(label.text()), 0};
            }
            return {0, widget.heightForWidth(widget.width())};
        case ControlKind::Edit:
        case ControlKind::ReadOnlyEdit:
        case ControlKind::EtchedLine:
            break;
    }
    // Edits and etched lines report no need, so FitToTexts does not grow them for text.
    return {};
}

}  // namespace

void TemplateDialog::Build(const DialogTemplate& dialogTemplate, const StringTable& strings) {
    setObjectName(QStringLiteral("dialog%1").arg(dialogTemplate.id));
    setWindowTitle(dialogTemplate.titleId != 0 && strings.Has(dialogTemplate.titleId)
                       ? Utf8(strings.Text(dialogTemplate.titleId))
                       : QString::fromUtf8(dialogTemplate.caption));
    // This first size is the template size; FitToTexts may replace it once the texts are measured.
    setFixedSize(units_.ToPixelsX(dialogTemplate.width), units_.ToPixelsY(dialogTemplate.height));

    // Radio buttons share the current group until a control starts a new one, so each run of radio
    // buttons is exclusive on its own.
    QButtonGroup* radioGroup = nullptr;
    std::vector<QWidget*> groupBoxes;
    std::vector<Placed> placed;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QString caption = CaptionOf(control, strings);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::DefaultButton:
            case ControlKind::Button: {
                auto* button = new QPushButton(caption, this);
                // Enter presses the focused button; elsewhere in the dialog, the default one.
                button->setAutoDefault(true);
                // Only DefaultButton controls become the default button; every button is
                // auto-default, so focus decides which one Enter presses.
                button->setDefault(control.kind == ControlKind::DefaultButton);
                const int id = control.id;
                connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
                widget = button;
                break;
            }
            case ControlKind::GroupBox: {
                auto* box = new QGroupBox(caption, this);
                groupBoxes.push_back(box);
                widget = box;
                break;
            }
            case ControlKind::CheckBox:
            case ControlKind::RadioButton: {
                QAbstractButton* button = nullptr;
                if (control.kind == ControlKind::CheckBox) {
                    button = new QCheckBox(caption, this);
                } else {
                    button = new QRadioButton(caption, this);
                    // The first radio button always opens a group even without startsGroup, so the
                    // group is never null when a button is added.
                    if (control.startsGroup || radioGroup == nullptr) {
                        radioGroup = new QButtonGroup(this);
                        radioGroup->setExclusive(true);
                    }
                    // The control id becomes the button's id within the group.
                    radioGroup->addButton(button, control.id);
                }
                const int id = control.id;
                connect(button, &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
                widget = button;
                break;
            }
            case ControlKind::StaticText:
            case ControlKind::StaticTextRight: {
                auto* label = new QLabel(caption, this);
                label->setTextFormat(Qt::PlainText);
                if (control.kind == ControlKind::StaticText) {
                    label->setWordWrap(true);
                    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                } else {
                    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
                }
                widget = label;
                break;
            }
            case ControlKind::Edit:
            case ControlKind::ReadOnlyEdit: {
                auto* edit = new QLineEdit(caption, this);
                edit->setReadOnly(control.kind == ControlKind::ReadOnlyEdit);
                widget = edit;
                break;
            }
            case ControlKind::EtchedLine: {
                auto* line = new QFrame(this);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                widget = line;
                break;
            }
        }
        QRect rect = units_.ToPixels(control.x, control.y, control.width, control.height);
        // Etched lines keep at least two pixels of height so the sunken line stays visible even
        // when the template height converts to less.
        if (control.kind == ControlKind::EtchedLine) rect.setHeight(std::max(rect.height(), 2));
        widget->setGeometry(rect);
        widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        if (control.hidden) widget->hide();
        // Controls with id 0 are not recorded, so Control(0) and PressButton(0) find nothing.
        if (control.id != 0) controls_[control.id] = widget;
        placed.push_back({&control, widget});
    }
    // Frames sit behind the controls they enclose.
    for (QWidget* box : groupBoxes) box->lower();
    FitToTexts(dialogTemplate, placed);
}

void TemplateDialog::FitToTexts(const DialogTemplate& dialogTemplate, const std::vector<Placed>& placed) {
    std::vector<LayoutBox> boxes;
    boxes.reserve(placed.size());
    for (const Placed& p : placed) {
        const ControlTemplate& c = *p.control;
        LayoutBox box;
        box.unitRect = QRect(c.x, c.y, c.width, c.height);
        box.rect = p.widget->geometry();
        // Hidden controls keep a default empty need, so they never make the dialog grow.
        if (!c.hidden) box.needed = NeededSize(c.kind, *p.widget);
        box.frame = c.kind == ControlKind::GroupBox;
        box.button = c.kind == ControlKind::Button || c.kind == ControlKind::DefaultButton;
        boxes.push_back(box);
    }
    const QSize templatePixels(units_.ToPixelsX(dialogTemplate.width), units_.ToPixelsY(dialogTemplate.height));
    // The template size in units and in pixels goes with the boxes; afterwards each box's rect is
    // read back as that control's final geometry.
    const QSize size = GrowToFit(boxes, QSize(dialogTemplate.width, dialogTemplate.height), templatePixels);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        QRect rect = boxes[i].rect;
        const ControlTemplate& c = *placed[i].control;
        // A separator that runs to the right edge keeps running to it.
        if (c.kind == ControlKind::EtchedLine && c.x + c.width >= dialogTemplate.width - 10) {
            rect.setRight(rect.right() + size.width() - templatePixels.width());
        }
        placed[i].widget->setGeometry(rect);
    }
    // The final, grown size replaces the template size set in Build.
    setFixedSize(size);
}

QWidget* TemplateDialog::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void TemplateDialog::PressButton(int id) {
    // A click emits clicked, so the same OnClicked or OnButton handler runs as for a user click;
    // unknown ids do nothing.
    if (auto* button = ControlAs<QAbstractButton>(id)) button->click();
}

// Escape and the close box end up here and act as button 2.
void TemplateDialog::reject() { OnButton(2); }

void TemplateDialog::OnButton(int id) {
    // Here only ids 1 and 2 end the dialog, each becoming the result code; other button ids leave
    // it open.
    if (id == 1 || id == 2) done(id);
}

}  // namespace zp
