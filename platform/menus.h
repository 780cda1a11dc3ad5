// Menus 101 (main window) and 102 (notification-area icon) as data. An item's text carries its
// mnemonic ("&") and, after a tab, the key that does the same thing. The keys are labels only:
// the window procedure reads the keys itself, so a menu must never take them over.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zp::resources {

struct MenuItem {
    std::uint32_t command;  // 0: separator
    std::string_view text;
    bool isDefault = false;  // drawn bold; what a double click on the tray icon does
};

struct Submenu {
    std::string_view title;
    std::span<const MenuItem> items;
    int titleId;  // the title's string id; a language without it keeps the title above
};

inline constexpr MenuItem kFileItems[] = {
    {40001, "E&xit\tCtrl+Alt+X"},
};
inline constexpr MenuItem kAlignItems[] = {
    {40003, "&Auto Alignment\tCtrl+A"},
    {40004, "&Manual Alignment\tCtrl+M"},
    {0, ""},
    {40005, "&Find Threshold\tCtrl+G"},
    {40006, "&Track Spot\tCtrl+T"},
};
inline constexpr MenuItem kSettingItems[] = {
    {40007, "&Common Setting..."},
    {40008, "Gain &Level Setting..."},
    {40010, "Display Aspect..."},
    {40020, "&Pen Button..."},
    {40021, "Pen &Screen..."},
    {0, ""},
    {40011, "Test &Button\tF2"},
    {0, ""},
    {40012, "Show &System Aspect"},
    {40013, "Show &Accuracy"},
};
inline constexpr MenuItem kHelpItems[] = {
    {40014, "&Help...\tF1"},
    {40015, "Introduction..."},
    {0, ""},
    {40016, "&Version.."},
};

// Menu 101: the main window's menu bar.
inline constexpr Submenu kMainMenu[] = {
    {"&File", kFileItems, 21300},
    {"&Alignment", kAlignItems, 21301},
    {"&Setting", kSettingItems, 21302},
    {"&Help", kHelpItems, 21303},
};

// Menu 102: one popup; 40002 (restore) is its default item.
inline constexpr MenuItem kTrayItems[] = {
    {40002, "&Restore", true},
    {0, ""},
    {40003, "&Auto Alignment"},
    {40004, "&Manual Alignment"},
    {40005, "&Find Threshold"},
    {40006, "&Track Spot"},
    {0, ""},
    {40007, "&Common Setting..."},
    {40008, "Gain &Level Setting..."},
    {40021, "Pen &Screen..."},
    {40014, "&Help..."},
    {0, ""},
    {40001, "E&xit"},
};

inline constexpr int kMainMenuId = 101;
inline constexpr int kTrayMenuId = 102;
inline constexpr int kAppIconId = 103;

// The label after the tab ("Ctrl+A"), empty when an item has none.
constexpr std::string_view AcceleratorLabel(std::string_view text) {
    const auto tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
}

}  // namespace zp::resources
