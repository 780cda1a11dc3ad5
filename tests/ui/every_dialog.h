// Every template dialog of the program, made over records and files in a temporary folder, so a
// test can drive each one the same way.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "settings/data_files.h"
#include "settings/pen_settings.h"
#include "tests/support/temp_folder.h"
#include "ui/dialog_context.h"
#include "ui/display_aspect_dialog.h"
#include "ui/gain_dialog.h"
#include "ui/intro_dialog.h"
#include "ui/option_dialog.h"
#include "ui/pen_button_dialog.h"
#include "ui/version_dialog.h"

namespace zp::test {

// One entry per dialog: name labels a failing case, dialogTemplate is the template the dialog is
// built from, and make builds the dialog over a bench's context with no parent. dialogTemplate is
// a reference, so the template that each template function returns must outlive the entry that
// holds it.
struct DialogMaker {
    const char* name;
    const DialogTemplate& dialogTemplate;
    std::function<std::unique_ptr<TemplateDialog>(DialogContext&)> make;
};

// Six entries, each building its dialog with a null parent, so a test can loop over the list and
// drive every dialog through make in the same way.
inline std::vector<DialogMaker> EveryDialog() {
    return {
        {"option", OptionDialogTemplate(),
         [](DialogContext& c) { return std::make_unique<OptionDialog>(c, nullptr); }},
        {"gain", GainDialogTemplate(), [](DialogContext& c) { return std::make_unique<GainDialog>(c, nullptr); }},
        {"display_aspect", DisplayAspectDialogTemplate(),
         [](DialogContext& c) { return std::make_unique<DisplayAspectDialog>(c, nullptr); }},
        {"intro", IntroDialogTemplate(), [](DialogContext& c) { return std::make_unique<IntroDialog>(c, nullptr); }},
        {"version", VersionDialogTemplate(),
         [](DialogContext& c) { return std::make_unique<VersionDialog>(c, nullptr); }},
        {"pen_button", PenButtonDialogTemplate(),
         [](DialogContext& c) { return std::make_unique<PenButtonDialog>(c, nullptr); }},
    };
}

// Records and files of one test, all under a temporary folder.
struct DialogBench {
    // Each file path points into the temporary folder, so anything a dialog writes stays inside
    // the test. context.pen points at this bench's own pen member, so a copy of the bench would
    // still point at the original's pen.
    explicit DialogBench(const StringTable& table) : strings(table) {
        context.optionFile = folder / "zorvane_option.zvd";
        context.displayAspectFile = folder / "zorvane_disasp.zvd";
        context.penFile = folder / "zorvane_pen.txt";
        context.pen = &pen;
        context.autorunFolders.user = folder / "config";
        context.autorunFolders.machine = folder / "etc";
        context.companyName = "Zorvane Ltd.";
        context.productName = "ZorvanePen";
    }

    // Members are initialised in declaration order. That means folder exists before the
    // constructor body builds paths from it, and strings, options and aspect exist before context
    // binds to them on its own line.
    TempFolder folder;
    StringTable strings;
    OptionRecord options;
    // A 16 by 9 record whose third field is 0.
    DisplayAspectRecord aspect{16.0F, 9.0F, 0};
    PenSettings pen;
    DialogContext context{strings, options, aspect};
};

}  // namespace zp::test
