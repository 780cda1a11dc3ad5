// Writes the shipped chessboard layout and lens table into a folder (the build's bin/).
#include <cstdio>
#include <filesystem>

#include "settings/data_files.h"
#include "settings/lens_table.h"

namespace {

// Lenses the default sensor comes with, for its 320 x 240 picture (principal point at the
// picture centre). The alignment tries every entry and keeps the one that fits best.
zp::LensTable DefaultLensTable() {
    zp::LensTable table;
    // Standard lens, about 56 degrees across: mild barrel distortion.
    table.entries[0] = {300.0f, 300.0f, 160.0f, 120.0f, -0.12f, 0.02f, 0.0f, 0.0f, {}, {}, {}};
    // Wide lens, about 88 degrees across: stronger barrel distortion.
    table.entries[1] = {165.0f, 165.0f, 160.0f, 120.0f, -0.30f, 0.08f, 0.0f, 0.0f, {}, {}, {}};
    // Narrow lens, about 40 degrees across: nearly free of distortion.
    table.entries[2] = {440.0f, 440.0f, 160.0f, 120.0f, -0.04f, 0.0f, 0.0f, 0.0f, {}, {}, {}};
    table.count = 3;
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zp-make-default-data FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const zp::FileResult board = zp::WriteBoardLayoutRecord(folder / zp::kBoardLayoutFileName,
                                                            zp::BoardLayoutRecord{0, 0, 100, 100, 0});
    if (board != zp::FileResult::Ok) {
        std::fprintf(stderr, "zp-make-default-data: %s: %s\n", zp::kBoardLayoutFileName,
                     zp::FileResultMeaning(board));
        return 1;
    }
    if (!zp::WriteLensTable(folder / zp::kLensTableFileName, DefaultLensTable())) {
        std::fprintf(stderr, "zp-make-default-data: %s: cannot be written\n", zp::kLensTableFileName);
        return 1;
    }
    return 0;
}
