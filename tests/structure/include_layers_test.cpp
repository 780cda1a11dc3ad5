// The layer order of the whole tree (the root CMakeLists.txt's ZP_LAYERS) holds: no file includes
// a folder above its own.
#include "tests/structure/include_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace zp::test {
namespace {

std::vector<std::string> Layers() {
    std::vector<std::string> layers;
    std::istringstream words(ZP_LAYER_ORDER);
    for (std::string word; words >> word;) layers.push_back(word);
    return layers;
}

std::filesystem::path SourceRoot() {
    if (const char* dir = std::getenv("ZP_SOURCE_DIR"); dir && *dir) return dir;
    return ZP_TEST_SOURCE_DIR;
}

std::string Report(const std::vector<UpwardInclude>& found) {
    std::string text;
    for (const auto& hit : found) text += hit.Describe() + "\n";
    return text;
}

TEST(LayerOrder, NoFileOfTheTreeIncludesALayerAboveItsOwn) {
    const auto found = FindUpwardIncludesInTree(Layers(), SourceRoot());
    EXPECT_TRUE(found.empty()) << Report(found);
}

TEST(LayerOrder, EveryFolderWithCodeIsALayerOrAboveThemAll) {
    EXPECT_EQ(FoldersOutsideTheLayers(Layers(), SourceRoot()), std::vector<std::string>{});
}

// The README and docs/architecture.md name the order the build keeps.
TEST(LayerOrder, TheDocumentsNameTheOrderTheBuildKeeps) {
    std::string order;
    for (const std::string& layer : Layers()) order += (order.empty() ? "" : " < ") + layer;
    for (const char* document : {"README.md", "docs/architecture.md"}) {
        std::ifstream in(SourceRoot() / document);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(order), std::string::npos) << document << " does not name the order " << order;
    }
}

// Arrows as they ran before the layers were put in order, and their mirror images: each one
// must be caught. Those that point down must pass.
struct IncludeCase {
    const char* file;
    const char* include;
    bool upward;
};

class IncludeDirection : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeDirection, IsJudgedByTheLayerOrder) {
    const IncludeCase c = GetParam();
    const std::string text = std::string("#pragma once\n#include <vector>\n#include \"") + c.include + "\"\n";
    const auto found = FindUpwardIncludes(Layers(), c.file, text);
    if (c.upward) {
        ASSERT_EQ(found.size(), 1u) << c.file << " -> " << c.include;
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_EQ(found[0].line, 3);
        EXPECT_EQ(found[0].include, c.include);
        EXPECT_NE(found[0].Describe().find(c.include), std::string::npos);
    } else {
        EXPECT_TRUE(found.empty()) << Report(found);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, IncludeDirection,
    ::testing::Values(
        // The workflows reached up into the application and the ui's board geometry.
        IncludeCase{"workflows/workflow_host.h", "app/frame_gates.h", true},
        IncludeCase{"workflows/workflow_host.h", "app/mode_state.h", true},
        IncludeCase{"workflows/workflow_host.h", "app/shared_int.h", true},
        IncludeCase{"workflows/pen_workflows.h", "app/workflow_port.h", true},
        IncludeCase{"workflows/workflow_context.h", "ui/layout/alignment_pattern.h", true},
        // The message box and the application reached up into ui/ for the texts.
        IncludeCase{"platform/qt_desktop.cpp", "ui/text/message_request.h", true},
        IncludeCase{"richtext/message_box.cpp", "ui/text/message_request.h", true},
        IncludeCase{"app/app_runtime.h", "ui/text/messages.h", true},
        // The application included the desktop interface from the layer that implements it.
        IncludeCase{"app/application.h", "platform/desktop.h", true},
        // Lower layers never see the ones above, nor the tests.
        IncludeCase{"vision/blob.h", "settings/records.h", true},
        IncludeCase{"text/messages.h", "board/alignment_pattern.h", true},
        IncludeCase{"board/corner_panel.h", "workflows/mode_state.h", true},
        IncludeCase{"capture/v4l2/v4l2_backend.cpp", "workflows/pointer_output.h", true},
        IncludeCase{"sim/sim_backend.h", "tools/program/program.h", true},
        IncludeCase{"ui/screens/auto_screen.cpp", "sim/scenario.h", true},
        IncludeCase{"workflows/tracking.cpp", "tests/workflows/pen_fixture.h", true},
        // Downward: the platform implements the application's interfaces, ui shows the
        // application's state, the workflows lay out the board.
        IncludeCase{"platform/qt_desktop.cpp", "app/window_messages.h", false},
        IncludeCase{"platform/qt_desktop.cpp", "text/message_request.h", false},
        IncludeCase{"ui/desktop_integration.cpp", "app/app_runtime.h", false},
        IncludeCase{"ui/screens/status_line.cpp", "workflows/mode_state.h", false},
        IncludeCase{"workflows/workflow_context.h", "board/alignment_pattern.h", false},
        IncludeCase{"tools/sim/run_command.cpp", "sim/scenario.h", false},
        // Within one layer, subfolders included.
        IncludeCase{"ui/screens/workflow_screens.h", "ui/alignment_painter.h", false},
        IncludeCase{"capture/v4l2/v4l2_backend.h", "capture/device_backend.h", false},
        // Not a folder of the tree: a header beside the file, a generated one, a library's.
        IncludeCase{"workflows/tracking.cpp", "tracking.h", false},
        IncludeCase{"ui/tray_icon.cpp", "moc_tray_icon.cpp", false},
        IncludeCase{"vision/blob.h", "opencv2/core.hpp", false}));

TEST(IncludeLines, OnlyRealIncludeDirectivesCount) {
    const std::vector<std::string> layers = Layers();
    const std::string text =
        "// #include \"app/desktop.h\"\n"           // a comment
        "  #  include   \"app/desktop.h\"\n"         // spaced out: an include all the same
        "#include <app/desktop.h>\n"                 // angle brackets: not ours
        "const char* s = \"#include \\\"app/x.h\\\"\";\n";
    const auto found = FindUpwardIncludes(layers, "workflows/x.cpp", text);
    ASSERT_EQ(found.size(), 1u) << Report(found);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].fileLayer, "workflows");
    EXPECT_EQ(found[0].includedLayer, "app");
}

TEST(IncludeLines, AFileOutsideTheLayersIsNotJudged) {
    EXPECT_TRUE(FindUpwardIncludes(Layers(), "tests/app/app_harness.h", "#include \"tools/program/program.h\"\n").empty());
    EXPECT_TRUE(FindUpwardIncludes(Layers(), "main.cpp", "#include \"app/desktop.h\"\n").empty());
}

// The tree walk on a small tree of its own: it names the file and the line, looks into
// subfolders, and finds a folder with code that is in no layer.
TEST(TreeWalk, ReportsEveryUpwardIncludeWithItsFileAndLine) {
    TempFolder tree;
    const auto write = [&](const std::string& path, const std::string& text) {
        std::filesystem::create_directories((tree.Path() / path).parent_path());
        std::ofstream(tree.Path() / path) << text;
    };
    write("vision/ok.h", "#pragma once\n");
    write("workflows/host.h", "#pragma once\n#include \"vision/ok.h\"\n#include \"app/mode_state.h\"\n");
    write("ui/screens/deep.cpp", "#include \"sim/scenario.h\"\n");
    write("app/notes.txt", "#include \"ui/x.h\"\n");  // not a C++ file
    write("extras/loose.cpp", "int x;\n");

    const auto found = FindUpwardIncludesInTree(Layers(), tree.Path());
    ASSERT_EQ(found.size(), 2u) << Report(found);
    EXPECT_EQ(found[0].file, "workflows/host.h");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].file, "ui/screens/deep.cpp");
    EXPECT_EQ(found[1].include, "sim/scenario.h");

    EXPECT_EQ(FoldersOutsideTheLayers(Layers(), tree.Path()), std::vector<std::string>{"extras"});
}

}  // namespace
}  // namespace zp::test
