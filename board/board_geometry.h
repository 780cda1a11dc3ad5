// The chessboard's inner-corner grid follows the screen's orientation.
#pragma once

#include <cstdint>

namespace zp {

struct BoardGeometry {
    int32_t boardColumns = 7;
    int32_t boardRows = 5;
    int32_t boardCentreColumn = 3;
    int32_t boardCentreRow = 2;  // -1 when the row count is even
    bool operator==(const BoardGeometry&) const = default;
};

// 5 x 7 on a portrait screen, 7 x 5 on a landscape or square one.
BoardGeometry BoardGeometryForScreen(int screenWidth, int screenHeight);

}  // namespace zp
