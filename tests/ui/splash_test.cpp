/*
 * Checks how Splash loads and paints its picture. A JPEG that loads is painted at its own size in
 * the middle of the client rectangle. A file that is missing, empty or unreadable makes Create
 * fail, but it still leaves a drawn text panel that Paint centres the same way. Colours are
 * compared with a tolerance only where JPEG compression can shift them; the untouched white ground
 * is compared exactly.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "screenshots.h"
#include "tests/support/temp_folder.h"
#include "ui/splash.h"

namespace zp {
namespace {

// Compares channel by channel and ignores alpha. Twenty-four levels per channel allow for the
// colour shift that JPEG encoding at quality 95 adds to the flat red.
bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(SplashTest, PictureIsDrawnAtItsSizeInTheMiddle) {
    test::TempFolder folder;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QString path = QString::fromStdString((folder / "splash.jpg").string());
    // The picture goes through a real JPEG file so that Create decodes it the way it decodes any
    // splash file.
    ASSERT_TRUE(picture.save(path, "JPG", 95));

    Splash splash;
    EXPECT_TRUE(splash.Create("ZorvanePen", path));
    EXPECT_TRUE(splash.IsPicture());
    EXPECT_EQ(splash.Image().size(), QSize(40, 30));

    QImage client(200, 100, QImage::Format_RGB32);
    client.fill(Qt::white);
    QPainter painter(&client);
    // Paint centres the picture: the 200 x 100 client leaves a 160 x 70 gap, which gives the
    // top-left corner at (80, 35).
    splash.Paint(painter, client.rect());
    painter.end();
    // (200 - 40) / 2 = 80, (100 - 30) / 2 = 35.
    EXPECT_TRUE(Near(client.pixelColor(80 + 2, 35 + 2), QColor(200, 30, 30)));
    // Three pixels inside the far corner (117, 62). The picture ends at x 120 and y 65.
    EXPECT_TRUE(Near(client.pixelColor(80 + 37, 35 + 27), QColor(200, 30, 30)));
    // Two pixels past each edge (x 78 and 122, y 33 and 67) must still be the exact white fill, so
    // nothing is drawn beyond 40 x 30.
    EXPECT_EQ(client.pixelColor(80 - 2, 35 + 10), QColor(Qt::white));
    EXPECT_EQ(client.pixelColor(80 + 42, 35 + 10), QColor(Qt::white));
    EXPECT_EQ(client.pixelColor(100, 35 - 2), QColor(Qt::white));
    EXPECT_EQ(client.pixelColor(100, 35 + 32), QColor(Qt::white));
    EXPECT_TRUE(test::SaveScreenshot(client, QStringLiteral("splash_picture")));
}

TEST(SplashTest, MissingEmptyOrCorruptPictureGivesTheTextSplash) {
    test::TempFolder folder;
    folder.Write("empty.jpg", "");
    // Twenty-two is the four escaped bytes plus the eighteen plain characters. The file holds
    // exactly that text and is not a decodable image.
    folder.Write("corrupt.jpg", std::string("\xFF\xD8\xFF\xE0 not really a jpeg", 22));
    for (const char* name : {"missing.jpg", "empty.jpg", "corrupt.jpg"}) {
        Splash splash;
        // Create reports failure for each of the three files, yet the checks that follow expect a
        // usable text splash in its place.
        EXPECT_FALSE(splash.Create("ZorvanePen", QString::fromStdString((folder / name).string()))) << name;
        EXPECT_TRUE(splash.Exists()) << name;
        EXPECT_FALSE(splash.IsPicture()) << name;
        const QImage& panel = splash.Image();
        // (w + 2h) x 2h: wider than tall, and wider than twice the height's half.
        EXPECT_GT(panel.width(), panel.height()) << name;
        // The panel is 2h tall, so its height is always even.
        EXPECT_EQ(panel.height() % 2, 0) << name;
        // The ground colour near the lower left corner (inside the etched edge).
        EXPECT_EQ(panel.pixelColor(8, panel.height() - 8), QColor(64, 128, 128)) << name;
    }
}

TEST(SplashTest, TextSplashCarriesTheNameAndTheNote) {
    const QImage shortName = RenderProductSplash(QStringLiteral("Z"));
    const QImage longName = RenderProductSplash(QStringLiteral("ZorvanePen Professional"));
    // The panel height does not depend on the name, and a longer name only widens it.
    EXPECT_EQ(shortName.height(), longName.height());
    EXPECT_GT(longName.width(), shortName.width());
    // Somewhere the bright face of the name and the pale note colour are drawn.
    int nameFace = 0;
    int note = 0;
    for (int y = 0; y < longName.height(); ++y) {
        for (int x = 0; x < longName.width(); ++x) {
            const QColor c = longName.pixelColor(x, y);
            if (c == QColor(255, 255, 221)) ++nameFace;
            if (c == QColor(255, 255, 208)) ++note;
        }
    }
    // Counts exact pixel colours over the whole panel. The thresholds only show that each colour
    // is drawn somewhere, not where it is drawn.
    EXPECT_GT(nameFace, 100);
    EXPECT_GT(note, 20);

    Splash splash;
    splash.Create("ZorvanePen", QStringLiteral("/nonexistent/splash.jpg"));
    // A client 100 wider and 60 taller than the panel puts the centred panel at offset (50, 30).
    QImage client(splash.Image().width() + 100, splash.Image().height() + 60, QImage::Format_RGB32);
    client.fill(Qt::white);
    QPainter painter(&client);
    splash.Paint(painter, client.rect());
    painter.end();
    // (49, 29) lies one pixel above and left of the panel, so it stays white.
    EXPECT_EQ(client.pixelColor(49, 29), QColor(Qt::white));
    // Eight pixels in from the panel's lower-left corner, shifted by the (50, 30) offset, shows
    // the ground colour.
    EXPECT_EQ(client.pixelColor(50 + 8, 30 + splash.Image().height() - 8), QColor(64, 128, 128));
    EXPECT_TRUE(test::SaveScreenshot(client, QStringLiteral("splash_text")));

    // After Destroy, Exists turns false.
    splash.Destroy();
    EXPECT_FALSE(splash.Exists());
}

}  // namespace
}  // namespace zp
