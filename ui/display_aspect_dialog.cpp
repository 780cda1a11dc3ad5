/*
 * Dialog 110 shows the context's display-aspect record, lets the user change it, and on OK writes
 * it back to its file only when a value differs. Numbers go out through FormatAspectNumber and
 * ToUserDecimal and come back through FromUserDecimal and ParseAspectNumber. EnableEdits keeps the
 * edits disabled while auto-detect is ticked.
 */
#include "ui/display_aspect_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/owned_dialog.h"
#include "ui/decimal_text.h"

namespace zp {
namespace {

constexpr ControlTemplate kControls[] = {
    {1, ControlKind::DefaultButton, "OK", 71, 57, 50, 14, 9001},
    {2, ControlKind::Button, "Cancel", 124, 57, 50, 14, 9002},
    {1404, ControlKind::StaticText, "Display Aspect", 7, 12, 78, 8, 20902},
    {display_aspect_dialog::kAutoDetect, ControlKind::CheckBox, "Auto detect", 7, 32, 167, 10, 20903},
    {display_aspect_dialog::kWidth, ControlKind::Edit, "", 92, 10, 40, 14},
    {display_aspect_dialog::kHeight, ControlKind::Edit, "", 134, 10, 40, 14},
};

constexpr DialogTemplate kTemplate{110, "Display Aspect", 181, 78, 20901, kControls};

// The same characters as C isspace in the default locale: space, tab, newline, vertical tab, form
// feed and carriage return.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Compares the stored bits rather than using ==, so 0.0 and -0.0 count as different and a NaN
// equals itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

float ReadEdit(const QLineEdit* edit) {
    // Only the first kEditCharacters (31) characters count; the rest of a longer text is ignored.
    const QString text = edit->text().left(display_aspect_dialog::kEditCharacters);
    return ParseAspectNumber(FromUserDecimal(text));
}

QString ShowNumber(float value) { return ToUserDecimal(FormatAspectNumber(value)); }

}  // namespace

float ParseAspectNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    // from_chars reads a leading '-' but not a '+'; the runtime takes either, once.
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-') ++i;
    // Read straight into a float, so the shortest text of a float reads back as that float.
    float value = 0.0F;
    // For example, "  +1.5e2px" skips the spaces and the plus and reads 150, leaving "px" unread;
    // "+-3" keeps its plus, which from_chars rejects, so it gives 0.
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    // No number at the start, or one too large for a float, gives 0.
    if (error != std::errc()) return 0.0F;
    // Infinity and NaN, which from_chars reads, and any negative value, -0.0 included, become
    // +0.0.
    if (!std::isfinite(value) || std::signbit(value)) return 0.0F;
    return value;
}

std::string FormatAspectNumber(float value) {
    // The shortest text that reads back as the same float, always with a point; for the usual
    // sizes (up to six digits) it is what "%g" writes.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return "0";
    // For example, 0.1F gives "0.1" and 16.0F gives "16".
    return std::string(buffer.data(), end);
}

const DialogTemplate& DisplayAspectDialogTemplate() { return kTemplate; }

DisplayAspectDialog::DisplayAspectDialog(DialogContext& context, QWidget* owner)
    : TemplateDialog(kTemplate, context.strings, owner), context_(context) {
    if (!context_.icon.isNull()) setWindowIcon(context_.icon);
    ControlAs<QLineEdit>(display_aspect_dialog::kWidth)
        ->setText(ShowNumber(context_.displayAspect.width));
    ControlAs<QLineEdit>(display_aspect_dialog::kHeight)
        ->setText(ShowNumber(context_.displayAspect.height));
    ControlAs<QCheckBox>(display_aspect_dialog::kAutoDetect)
        ->setChecked(context_.displayAspect.autoDetect != 0);
    // Runs after setChecked so the edits start in the state the record's auto-detect flag asks
    // for.
    EnableEdits();
}

void DisplayAspectDialog::EnableEdits() {
    // A ticked auto-detect disables both edits; their texts stay and are still read on OK.
    const bool automatic = ControlAs<QCheckBox>(display_aspect_dialog::kAutoDetect)->isChecked();
    ControlAs<QLineEdit>(display_aspect_dialog::kWidth)->setEnabled(!automatic);
    ControlAs<QLineEdit>(display_aspect_dialog::kHeight)->setEnabled(!automatic);
}

void DisplayAspectDialog::OnClicked(int id) {
    if (id == display_aspect_dialog::kAutoDetect) EnableEdits();
}

void DisplayAspectDialog::OnButton(int id) {
    if (id != 1) {
        TemplateDialog::OnButton(id);
        return;
    }
    // The edits are read even while disabled.
    const float width = ReadEdit(ControlAs<QLineEdit>(display_aspect_dialog::kWidth));
    const float height = ReadEdit(ControlAs<QLineEdit>(display_aspect_dialog::kHeight));
    const int32_t autoDetect =
        ControlAs<QCheckBox>(display_aspect_dialog::kAutoDetect)->isChecked() ? 1 : 0;

    DisplayAspectRecord& record = context_.displayAspect;
    const bool widthChanged = !SameBits(width, record.width);
    const bool heightChanged = !SameBits(height, record.height);
    // Nothing differs, so the dialog closes with 2 and leaves the file untouched.
    if (!widthChanged && !heightChanged && autoDetect == record.autoDetect) {
        done(2);
        return;
    }
    record.width = width;
    record.height = height;
    record.autoDetect = autoDetect;
    WriteDisplayAspectRecord(context_.displayAspectFile, record);
    // Unticking auto-detect alone writes the record yet closes with 2: with width 4, height 3 and
    // auto-detect 1 stored, unticking and pressing OK gives 2.
    done(autoDetect != 0 || widthChanged || heightChanged ? 1 : 2);
}

int RunDisplayAspectDialogCode(QWidget* owner, DialogContext& context) {
    return ExecOwnedDialog(new DisplayAspectDialog(context, owner), kDialogCancelled);
}

bool RunDisplayAspectDialog(QWidget* owner, DialogContext& context) {
    // Only 1 counts; Cancel, Escape and an OK that changed nothing all give false.
    return RunDisplayAspectDialogCode(owner, context) == 1;
}

}  // namespace zp
