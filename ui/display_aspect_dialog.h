// Dialog 110, the display aspect: the physical width and height of the display (only their ratio
// matters) or auto-detection by the alignment.
#pragma once

#include <string>
#include <string_view>

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace display_aspect_dialog {
inline constexpr int kAutoDetect = 1401;
inline constexpr int kWidth = 1402;
inline constexpr int kHeight = 1403;
inline constexpr int kEditCharacters = 31;  // what is read of an edit
}  // namespace display_aspect_dialog

// An edit's number as the C runtime reads it: leading white space skipped, the longest decimal
// number that follows (also "1e3", ".5", "inf"), 0 when there is none. A negative, non-finite or
// out-of-range number also gives 0, which means "use the desktop's size": a typing slip must not
// mirror the mapping.
float ParseAspectNumber(std::string_view text);

// The value as the shortest decimal text that reads back as the same float, with a point
// whatever the locale.
std::string FormatAspectNumber(float value);

const DialogTemplate& DisplayAspectDialogTemplate();

class DisplayAspectDialog : public TemplateDialog {
    Q_OBJECT

public:
    DisplayAspectDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;
    void OnClicked(int id) override;

private:
    void EnableEdits();

    DialogContext& context_;
};

// True when the dialog closed with 1: the aspect changed so that alignment data must follow.
bool RunDisplayAspectDialog(QWidget* owner, DialogContext& context);
// The close code itself (1 or 2).
int RunDisplayAspectDialogCode(QWidget* owner, DialogContext& context);

}  // namespace zp
