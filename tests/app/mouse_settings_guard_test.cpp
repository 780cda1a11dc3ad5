// The widened double-click and drag settings of tracking: the user's own values come back on
// every way out, and at the next start when the program died while tracking.
#include <gtest/gtest.h>

#include <fstream>

#include "app/mouse_settings_file.h"
#include "app/mouse_settings_guard.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

constexpr MouseSettings kUsers{400, 4, 4, 8, 8};

TEST(MouseSettingsFile, ReadsWhatItWritesAndRefusesDamage) {
    EXPECT_EQ(ParseMouseSettings(FormatMouseSettings(kUsers)), kUsers);
    EXPECT_EQ(ParseMouseSettings("# kept\ndragHeight=8\ndragWidth=8\r\ndoubleClickTime = 400\n"
                                 "doubleClickWidth=4\ndoubleClickHeight=4"),
              kUsers);
    const char* damaged[] = {
        "",
        "doubleClickTime=400\n",                                                    // fields missing
        "doubleClickTime=400\ndoubleClickTime=400\ndoubleClickWidth=4\ndragWidth=8\ndragHeight=8\n",
        "doubleClickTime=4x0\ndoubleClickWidth=4\ndoubleClickHeight=4\ndragWidth=8\ndragHeight=8\n",
        "doubleClickTime=-1\ndoubleClickWidth=4\ndoubleClickHeight=4\ndragWidth=8\ndragHeight=8\n",
        "doubleClickTime=99999999999\ndoubleClickWidth=4\ndoubleClickHeight=4\ndragWidth=8\ndragHeight=8\n",
        "doubleClickTime\ndoubleClickWidth=4\ndoubleClickHeight=4\ndragWidth=8\ndragHeight=8\n",
        "speed=3\ndoubleClickTime=400\ndoubleClickWidth=4\ndoubleClickHeight=4\ndragWidth=8\ndragHeight=8\n",
    };
    for (const char* text : damaged) EXPECT_EQ(ParseMouseSettings(text), std::nullopt) << text;
}

class MouseGuard : public ::testing::Test {
protected:
    std::filesystem::path Kept() const { return folder_ / kMouseSettingsFileName; }

    test::TempFolder folder_;
    FakeDesktop desktop_;
};

TEST_F(MouseGuard, KeepsTheUsersValuesOnDiskOnlyWhileTrackingHasWidenedThem) {
    desktop_.mouseSettings = kUsers;
    MouseSettingsGuard guard(Kept());
    guard.Save(desktop_);
    EXPECT_FALSE(std::filesystem::exists(Kept()));

    guard.Apply(desktop_);
    EXPECT_EQ(desktop_.mouseSettings, MouseSettingsGuard::kTracking);
    EXPECT_EQ(ReadMouseSettingsFile(Kept()), kUsers);

    guard.Restore(desktop_);
    EXPECT_EQ(desktop_.mouseSettings, kUsers);
    EXPECT_FALSE(std::filesystem::exists(Kept()));
}

// A run that died while tracking left the file: the next start puts the values back before it
// reads what it will restore.
TEST_F(MouseGuard, TheNextStartRepairsWhatADeadRunLeftWidened) {
    desktop_.mouseSettings = kUsers;
    {
        MouseSettingsGuard dying(Kept());
        dying.Save(desktop_);
        dying.Apply(desktop_);
    }  // killed: no Restore
    ASSERT_EQ(desktop_.mouseSettings, MouseSettingsGuard::kTracking);

    MouseSettingsGuard next(Kept());
    next.Save(desktop_);
    EXPECT_EQ(desktop_.mouseSettings, kUsers);
    EXPECT_EQ(next.Saved(), kUsers);
    EXPECT_FALSE(std::filesystem::exists(Kept()));
}

TEST_F(MouseGuard, ADamagedFileIsDroppedWithoutTouchingTheDesktop) {
    desktop_.mouseSettings = kUsers;
    std::ofstream(Kept()) << "doubleClickTime=9";
    MouseSettingsGuard guard(Kept());
    guard.Save(desktop_);
    EXPECT_TRUE(desktop_.mouseWrites.empty());
    EXPECT_EQ(guard.Saved(), kUsers);
    EXPECT_FALSE(std::filesystem::exists(Kept()));
}

// Where the values cannot be kept on disk, or not read at all, the desktop is left alone.
TEST_F(MouseGuard, NothingIsWidenedThatCouldNotBeRestored) {
    struct Case {
        const char* what;
        bool readable;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"unreadable desktop", false, Kept()},
        {"unwritable file", true, folder_.Path() / "missing" / kMouseSettingsFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDesktop desktop;
        desktop.mouseSettings = c.readable ? std::optional<MouseSettings>(kUsers) : std::nullopt;
        MouseSettingsGuard guard(c.file);
        guard.Save(desktop);
        guard.Apply(desktop);
        EXPECT_FALSE(guard.Applied());
        EXPECT_TRUE(desktop.mouseWrites.empty());
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
}

}  // namespace
}  // namespace zp
