/*
 * Checks that VirtualKeyOf turns Qt key codes into the program's virtual-key numbers: Return and
 * keypad Enter both give VK_RETURN, and Alt gives VK_MENU. Key_0 and F24 are checked against raw
 * numbers, and keys with no mapping, such as Key_unknown or Ä, give 0.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "app/window_messages.h"
#include "platform/key_codes.h"

namespace zp {
namespace {

TEST(VirtualKeyOf, KeysTheProgramReads) {
    const std::pair<int, std::uint32_t> cases[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},        {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},     {Qt::Key_A, VK_A},          {Qt::Key_E, VK_E},
        {Qt::Key_G, VK_G},           {Qt::Key_M, VK_M},          {Qt::Key_T, VK_T},
        {Qt::Key_X, VK_X},           {Qt::Key_Z, VK_Z},          {Qt::Key_F1, VK_F1},
        {Qt::Key_F2, VK_F2},         {Qt::Key_F5, VK_F5},        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},   {Qt::Key_0, 0x30U},
        {Qt::Key_F24, 0x87U},        {Qt::Key_unknown, 0U},      {Qt::Key_Adiaeresis, 0U},
    };
    for (const auto& [qt, vk] : cases) {
        EXPECT_EQ(VirtualKeyOf(qt), vk) << qt;
    }
}

}  // namespace
}  // namespace zp
