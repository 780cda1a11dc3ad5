// Dialog 105, the version box: company, product, version and release date.
#pragma once

#include "ui/dialog_context.h"
#include "ui/dialog_template.h"

namespace zp {

namespace version_dialog {
inline constexpr int kCompany = 1000;
inline constexpr int kProduct = 1001;
inline constexpr int kVersion = 1003;
inline constexpr int kReleaseDate = 1004;
}  // namespace version_dialog

// The fixed version text of this build and its release date.
inline constexpr const char* kVersionText = "ZorvanePen 11.01.02 Standard";
inline constexpr const char* kReleaseDate = "4/24/2011";

const DialogTemplate& VersionDialogTemplate();

class VersionDialog : public TemplateDialog {
    Q_OBJECT

public:
    VersionDialog(DialogContext& context, QWidget* owner);

protected:
    void OnButton(int id) override;
};

void RunVersionDialog(QWidget* owner, DialogContext& context);

}  // namespace zp
