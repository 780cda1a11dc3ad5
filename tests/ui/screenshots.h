// Screenshots of what the tests drive, for a person to look at: build/tests/screenshots/.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <filesystem>

namespace zp::test {

inline bool SaveScreenshot(const QImage& image, const QString& name) {
    std::error_code ignored;
    std::filesystem::create_directories("screenshots", ignored);
    return image.save(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

inline bool SaveScreenshot(QWidget& widget, const QString& name) {
    return SaveScreenshot(widget.grab().toImage(), name);
}

}  // namespace zp::test
