// The start-up splash: the picture "splash.jpg" of the data folder when it loads, otherwise a
// panel with the product name and "Initialize...".
#pragma once

#include <QImage>
#include <QString>

namespace zp {

QImage LoadSplashPicture(const QString& path);  // null when missing or unreadable
QImage RenderTextSplash(const QString& name);

}  // namespace zp
