// Growing a template dialog to fit its texts: the template's geometry is the minimum, and a
// control whose text needs more room grows; what lies to its right or below moves along, a frame
// grows around what it encloses, buttons at the right edge stay there, and the dialog grows to
// hold it all. Relations (beside, below, inside) are read from the template, so the dialog keeps
// its arrangement in every language.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace zp {

struct LayoutBox {
    QRect unitRect;       // the template's rectangle, dialog units
    QRect rect;           // pixels; grown and moved by GrowToFit
    QSize needed;         // what the text needs (0: nothing); the rect never shrinks below its template
    bool frame = false;   // encloses the boxes that lie inside it in the template
    bool button = false;  // a push button: a row of them that ends at the right edge stays there
};

// Grows and moves the boxes; answers the dialog's new client size (never below the template's).
QSize GrowToFit(std::vector<LayoutBox>& boxes, QSize templateUnits, QSize templatePixels);

}  // namespace zp
