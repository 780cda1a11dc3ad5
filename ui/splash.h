// The start-up splash: "splash.jpg" of the data folder, drawn at its own size in the middle of
// the main window, or, when that picture is missing or unreadable, a generated panel with the
// product name and "Initialize...".
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <string>

class QPainter;

namespace zp {

inline constexpr const char* kSplashPictureFile = "splash.jpg";

// The generated panel: the name in a large italic face over a teal ground with an etched edge.
QImage RenderProductSplash(const QString& productName);

class Splash {
public:
    // Destroys an existing splash first. `picturePath`: the picture to try (default
    // "splash.jpg" in the current directory). Answers true when the picture was used.
    bool Create(const std::string& productName, const QString& picturePath = QString::fromUtf8(kSplashPictureFile));
    // Draws the splash centred in `client`; nothing when none exists.
    void Paint(QPainter& painter, const QRect& client) const;
    void Destroy();

    bool Exists() const { return !image_.isNull(); }
    bool IsPicture() const { return picture_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    bool picture_ = false;
};

}  // namespace zp
