// The application icon (resource 103), drawn in code so it scales to every size asked for.
#pragma once

#include <QIcon>
#include <QImage>

namespace zp {

QImage DrawAppIcon(int size);
QIcon AppIcon();

}  // namespace zp
