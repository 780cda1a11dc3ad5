// The desktop services at the edge of the system: help documents handed to the desktop,
// absolute moves through uinput, and the termination signal handler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/qt_desktop.h"
#include "platform/termination_signals.h"
#include "platform/uinput_pointer_output.h"

namespace zp {
namespace test {

// Takes the files the desktop would be asked to open.
class OpenedFiles : public QObject {
    Q_OBJECT

public:
    std::vector<QString> files;

public slots:
    void Open(const QUrl& url) { files.push_back(url.toLocalFile()); }
};

}  // namespace test

namespace {

struct DocumentCase {
    const char* file;
    bool folder;  // a folder of that name instead of a file
    int result;   // 0: handed to the desktop; 31: no application opens it
};

class HelpDocumentTypes : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(HelpDocumentTypes, OnlyDocumentsAreOpened) {
    const DocumentCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QString::fromLatin1(c.file));
    if (c.folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    test::OpenedFiles opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    QtDesktop desktop;
    const int result = desktop.OpenDocument(path.toStdString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(result, c.result) << c.file;
    EXPECT_EQ(opened.files.size(), c.result == 0 ? 1u : 0u) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpDocumentTypes,
                         ::testing::Values(DocumentCase{"readme_eng.txt", false, 0}, DocumentCase{"readme_eng.HTML", false, 0},
                                           DocumentCase{"readme_eng.pdf", false, 0}, DocumentCase{"readme_eng.rtf", false, 0},
                                           DocumentCase{"readme_eng.odt", false, 0}, DocumentCase{"readme_eng.md", false, 0},
                                           DocumentCase{"readme_eng.sh", false, 31}, DocumentCase{"readme_eng.desktop", false, 31},
                                           DocumentCase{"readme_eng.exe", false, 31}, DocumentCase{"readme_eng", false, 31},
                                           DocumentCase{"readme_eng.pdf.sh", false, 31}, DocumentCase{"intro_eng.pdf", true, 31}),
                         [](const ::testing::TestParamInfo<DocumentCase>& p) {
                             std::string name = std::string(p.param.file) + (p.param.folder ? "_folder" : "");
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

// The input core passes an absolute value only when it differs from the one it holds. Played
// here over the events the output writes, each report must move the pointer to the target.
TEST(UinputPointerOutput, EveryMoveReachesTheDesktop) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    auto output = UinputPointerOutput::OverCreatedDevice(ends[1]);
    struct Move {
        int32_t x, y;      // asked for
        int32_t heldX, heldY;  // where the input core must be afterwards
    };
    const Move moves[] = {{0, 0, 0, 0},           {100, 200, 100, 200},     {100, 200, 100, 200},
                          {100, 300, 100, 300},   {70000, 300, 65535, 300}, {65535, 300, 65535, 300},
                          {-5, 65535, 0, 65535},  {0, 65535, 0, 65535}};
    int32_t held[2] = {0, 0};  // a new device starts at 0
    for (const Move& move : moves) {
        ASSERT_TRUE(output->MoveAbsolute(move.x, move.y));
        int passed = 0;
        for (;;) {
            input_event event{};
            ASSERT_EQ(::read(ends[0], &event, sizeof event), static_cast<ssize_t>(sizeof event));
            if (event.type == EV_SYN && event.code == SYN_REPORT) break;
            ASSERT_EQ(event.type, EV_ABS);
            ASSERT_TRUE(event.code == ABS_X || event.code == ABS_Y);
            ASSERT_GE(event.value, 0);
            ASSERT_LE(event.value, 65535);
            int32_t& axis = held[event.code == ABS_X ? 0 : 1];
            if (event.value != axis) {
                axis = event.value;
                ++passed;
            }
        }
        EXPECT_GT(passed, 0) << "move to " << move.x << "," << move.y << " dropped";
        EXPECT_EQ(held[0], move.heldX);
        EXPECT_EQ(held[1], move.heldY);
    }
    output.reset();
    ::close(ends[0]);
}

// With a monitor layout set, the device's values span the layout's bounding box: the pen
// screen (a projector at a negative offset, left of and above the panel) takes its part of it.
TEST(UinputPointerOutput, PenScreenMapsIntoTheWholeLayout) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    auto output = UinputPointerOutput::OverCreatedDevice(ends[1]);
    // Panel 0,0 1920 x 1080; projector -1024,-200 1024 x 768: the box is -1024,-200 2944 x 1280.
    output->SetPenArea({{-1024, -200, 1024, 768}, {-1024, -200, 2944, 1280}});
    struct Move {
        int32_t ax, ay;
        double pixelX, pixelY;  // the desktop pixel, by hand
    };
    const Move moves[] = {{0, 0, -1024, -200}, {65535, 65535, 0, 568}, {32768, 32768, -512, 184}};
    int32_t held[2] = {0, 0};
    for (const Move& move : moves) {
        ASSERT_TRUE(output->MoveAbsolute(move.ax, move.ay));
        for (;;) {
            input_event event{};
            ASSERT_EQ(::read(ends[0], &event, sizeof event), static_cast<ssize_t>(sizeof event));
            if (event.type == EV_SYN) break;
            held[event.code == ABS_X ? 0 : 1] = event.value;
        }
        // The desktop's own mapping of an absolute device over the layout.
        EXPECT_NEAR(held[0] * 2944.0 / 65535.0 - 1024.0, move.pixelX, 0.05) << move.ax;
        EXPECT_NEAR(held[1] * 1280.0 / 65535.0 - 200.0, move.pixelY, 0.05) << move.ay;
    }
    output.reset();
    ::close(ends[0]);
}

// The handler writes into a pipe; once the pipe is full that write fails. The interrupted code
// must find errno as it left it.
TEST(TerminationSignals, HandlerKeepsErrno) {
    TerminationSignals handlers;
    int changed = 0;
    for (int i = 0; i < (1 << 17) && changed == 0; ++i) {
        errno = EDOM;
        ::raise(SIGTERM);
        if (errno != EDOM) ++changed;
    }
    EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace zp

#include "desktop_edge_test.moc"
