// The double-click and drag settings where the desktops keep them: KDE's kdeglobals (edited
// line by line, nothing else touched) and GNOME's GSettings (on the in-memory backend here).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

#include "platform/desktop_mouse_settings.h"
#include "platform/gnome_mouse_settings.h"
#include "platform/kde_mouse_settings.h"
#include "settings/atomic_file.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

// Every field differs from the defaults. A KDE write keeps only the double-click time (900) and
// the drag distance (20); the two middle fields read back as 0.
constexpr MouseSettings kWide{900, 40, 40, 20, 20};

// Each case traces the reader. Empty text gives 400 ms and a distance of 10. Keys outside [KDE]
// are ignored (General's 999). Spaces around '=' and a trailing CR are accepted. A non-number, or
// a localised key such as [de], falls back to the default.
TEST(KdeMouseSettings, ReadsTheKdeGroupWithKdesDefaults) {
    struct Case {
        const char* text;
        MouseSettings expected;
    };
    const Case cases[] = {
        {"", {400, 0, 0, 10, 10}},
        {"[KDE]\nDoubleClickInterval=250\nStartDragDist=6\n", {250, 0, 0, 6, 6}},
        {"[General]\nDoubleClickInterval=999\n[KDE]\nStartDragDist = 3\r\n", {400, 0, 0, 3, 3}},
        {"[KDE]\nDoubleClickInterval=abc\n", {400, 0, 0, 10, 10}},
        {"[KDE]\nDoubleClickInterval[de]=700\n", {400, 0, 0, 10, 10}},
    };
    // The one drag distance fills both of the last two fields.
    for (const Case& c : cases) EXPECT_EQ(ReadKdeMouseSettings(c.text), c.expected) << c.text;
}

TEST(KdeMouseSettings, WritesOnlyItsTwoKeys) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Cases in order: a new [KDE] group in an empty file; a group appended after a blank line; a
    // missing key added at the end of the group, before [WM], with the other keys kept; and both
    // keys replaced in place.
    const Case cases[] = {
        {"", "[KDE]\nDoubleClickInterval=900\nStartDragDist=20\n"},
        {"[General]\nfont=Noto\n",
         "[General]\nfont=Noto\n\n[KDE]\nDoubleClickInterval=900\nStartDragDist=20\n"},
        {"[KDE]\nSingleClick=false\nStartDragDist=4\n[WM]\nx=1\n",
         "[KDE]\nSingleClick=false\nStartDragDist=20\nDoubleClickInterval=900\n[WM]\nx=1\n"},
        {"[KDE]\nDoubleClickInterval=400\nStartDragDist=10\n",
         "[KDE]\nDoubleClickInterval=900\nStartDragDist=20\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithKdeMouseSettings(c.before, kWide), c.after) << c.before;
        // Whatever the middle fields hold, reading the written text back gives 0 for them.
        EXPECT_EQ(ReadKdeMouseSettings(WithKdeMouseSettings(c.before, kWide)), (MouseSettings{900, 0, 0, 20, 20}));
    }
}

TEST(KdeMouseSettings, RoundTripsThroughTheUsersKdeglobals) {
    // The temporary folder stands in for the user's config home, so only its kdeglobals is read
    // and written.
    test::TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    std::ofstream(config / "kdeglobals") << "[General]\nColorScheme=Breeze\n[KDE]\nDoubleClickInterval=300\n";
    const MouseSettingsHome home = MouseSettingsHomeFor("KDE");
    ASSERT_EQ(home, MouseSettingsHome::Kde);
    const std::optional<MouseSettings> users = ReadDesktopMouseSettings(home);
    ASSERT_EQ(users, (MouseSettings{300, 0, 0, 10, 10}));
    ASSERT_TRUE(WriteDesktopMouseSettings(home, kWide));
    EXPECT_EQ(ReadDesktopMouseSettings(home), (MouseSettings{900, 0, 0, 20, 20}));
    ASSERT_TRUE(WriteDesktopMouseSettings(home, *users));
    // The restore writes both keys. StartDragDist=10 appears because the read filled in the
    // default that the file lacked, and [General] is kept untouched.
    EXPECT_EQ(ReadTextFile(config / "kdeglobals"), "[General]\nColorScheme=Breeze\n[KDE]\nDoubleClickInterval=300\nStartDragDist=10\n");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(DesktopMouseSettings, OtherDesktopsAreLeftAlone) {
    // Only named desktops map to a home. GNOMEISH shows that a name must match whole, not as a
    // prefix.
    for (const char* desktop : {"", "XFCE", "LXQt", "GNOMEISH", "X-Cinnamon"}) {
        EXPECT_EQ(MouseSettingsHomeFor(desktop), MouseSettingsHome::None) << desktop;
    }
    // With no home, reading gives nothing and writing fails.
    EXPECT_EQ(ReadDesktopMouseSettings(MouseSettingsHome::None), std::nullopt);
    EXPECT_FALSE(WriteDesktopMouseSettings(MouseSettingsHome::None, kWide));
}

// GNOME's own schema (package gsettings-desktop-schemas) on GSettings' in-memory backend.
TEST(GnomeMouseSettings, WritesAndReadsBackTheSessionsKeys) {
    if (!GnomeMouseSettingsAvailable()) GTEST_SKIP() << "GNOME's mouse schema is not installed";
    // A colon-separated list that contains GNOME selects it.
    ASSERT_EQ(MouseSettingsHomeFor("ubuntu:GNOME"), MouseSettingsHome::Gnome);
    const std::optional<MouseSettings> users = ReadDesktopMouseSettings(MouseSettingsHome::Gnome);
    ASSERT_TRUE(users.has_value());
    ASSERT_TRUE(WriteDesktopMouseSettings(MouseSettingsHome::Gnome, kWide));
    // This separate GSettings object checks the keys apart from the code under test.
    GSettings* mouse = g_settings_new("org.gnome.desktop.peripherals.mouse");
    EXPECT_EQ(g_settings_get_int(mouse, "double-click"), 900);
    EXPECT_EQ(g_settings_get_int(mouse, "drag-threshold"), 20);
    ASSERT_TRUE(WriteDesktopMouseSettings(MouseSettingsHome::Gnome, *users));
    EXPECT_EQ(g_settings_get_int(mouse, "double-click"), users->doubleClickTime);
    EXPECT_EQ(g_settings_get_int(mouse, "drag-threshold"), users->dragWidth);
    g_object_unref(mouse);
}

}  // namespace
}  // namespace zp

int main(int argc, char** argv) {
    // Never the user's real settings: GSettings keeps everything in memory in this process.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
