/*
 * Checks that a portrait screen gets a 5 x 7 board and that a landscape or square screen gets a 7
 * x 5 board.
 */
#include <gtest/gtest.h>

#include "board/board_geometry.h"

namespace zp {
namespace {

TEST(BoardGeometry, FollowsTheScreensOrientation) {
    EXPECT_EQ(BoardGeometryForScreen(768, 1024), (BoardGeometry{5, 7, 2, 3}));
    EXPECT_EQ(BoardGeometryForScreen(1024, 768), (BoardGeometry{7, 5, 3, 2}));
    EXPECT_EQ(BoardGeometryForScreen(1000, 1000), (BoardGeometry{7, 5, 3, 2}));
}

}  // namespace
}  // namespace zp
