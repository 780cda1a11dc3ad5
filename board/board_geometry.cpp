/*
 * Chooses the corner grid and its centre node from the screen's orientation.
 */
#include "board/board_geometry.h"

namespace zp {

BoardGeometry BoardGeometryForScreen(int screenWidth, int screenHeight) {
    BoardGeometry g;
    const bool portrait = screenWidth < screenHeight;
    g.boardColumns = portrait ? 5 : 7;
    g.boardRows = portrait ? 7 : 5;
    g.boardCentreColumn = portrait ? 2 : 3;
    // Both row counts are odd, so this always gives 3 or 2 and never -1.
    g.boardCentreRow = (g.boardRows % 2 != 0) ? g.boardRows / 2 : -1;
    return g;
}

}  // namespace zp
