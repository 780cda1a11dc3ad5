// A modal list to pick one entry from: a text above the entries, OK and Cancel. Used when
// start-up offers the cameras present in place of a missing sensor.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zp {

// The index of the chosen entry, or -1 when the user cancelled or there was nothing to choose.
// The first entry is selected at the start; a double click chooses at once.
int RunListChoiceDialog(QWidget* parent, const QString& title, const QString& text, const QStringList& entries,
                        const QString& okText, const QString& cancelText);

}  // namespace zp
