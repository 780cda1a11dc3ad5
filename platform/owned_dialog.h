// Running a modal dialog that its owner may take down while it is open: a lost camera or an exit
// from the tray can end the program from inside the dialog's own event loop. The dialog lives on
// the heap so that the owner's destruction deletes it exactly once; a dialog gone that way counts
// as cancelled.
#pragma once

#include <QDialog>
#include <QPointer>
#include <utility>

namespace zp {

// Runs `dialog` (created with `new`, parented to its owner) to its end. `read` is called with the
// dialog after a normal end, before it is deleted, and its result returned; a dialog deleted while
// it ran gives `whenGone`.
template <class Dialog, class Read, class Result>
Result ExecOwnedDialog(Dialog* dialog, Read&& read, Result whenGone) {
    QPointer<Dialog> guard = dialog;
    const int code = dialog->exec();
    if (guard.isNull()) return whenGone;
    Result result = std::forward<Read>(read)(*dialog, code);
    delete guard.data();
    return result;
}

// The dialog's own close code; `whenGone` (its cancel code) when it was deleted while it ran.
template <class Dialog>
int ExecOwnedDialog(Dialog* dialog, int whenGone) {
    return ExecOwnedDialog(dialog, [](Dialog&, int code) { return code; }, whenGone);
}

}  // namespace zp
