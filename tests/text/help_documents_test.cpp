/*
 * Tests how FindHelpDocument picks a help file by language and how Messages opens readme and intro
 * documents or reports failure. Each test works in a fresh temporary folder, records the boxes
 * through RecordingPresenter, and opens documents through an opener that records the paths and
 * returns a result the test sets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/text/recording_presenter.h"
#include "text/help_documents.h"
#include "text/messages.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// Records each path and returns result; the default 42 shows no box, as
// MissingLanguageOpensTheDefDocument checks.
class RecordingOpener : public DocumentOpener {
public:
    int Open(const std::string& path) override {
        opened.push_back(path);
        return result;
    }
    std::vector<std::string> opened;
    int result = 42;
};

class HelpDocumentsTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { std::ofstream(folder / name) << "x"; }

    test::TempFolder scratch{"zp_help"};
    // Initialised from scratch, which is declared before it, so the folder already exists.
    fs::path folder = scratch.Path();
    test::RecordingPresenter presenter;
    RecordingOpener opener;
    // Declared after presenter and opener, so both exist when messages is built with them.
    Messages messages{BuiltinStringTable(), presenter, &opener};
};

// The language's own file wins; "chs" has none, so it falls back to def and, once def is removed,
// to eng. A base name with no file at all gives nullopt.
TEST_F(HelpDocumentsTest, LanguageFileFirstThenDefThenEng) {
    Touch("readme_eng.pdf");
    Touch("readme_def.html");
    Touch("readme_jpn.txt");
    EXPECT_EQ(FindHelpDocument(folder, "readme", "jpn"), fs::path("readme_jpn.txt"));
    EXPECT_EQ(FindHelpDocument(folder, "readme", "chs"), fs::path("readme_def.html"));
    fs::remove(folder / "readme_def.html");
    EXPECT_EQ(FindHelpDocument(folder, "readme", "chs"), fs::path("readme_eng.pdf"));
    EXPECT_EQ(FindHelpDocument(folder, "intro", "eng"), std::nullopt);
}

TEST_F(HelpDocumentsTest, CodeMatchesWithoutCaseAndDirectoriesAreSkipped) {
    fs::create_directories(folder / "intro_jpn.d");
    Touch("Intro_JPN.rtf");
    EXPECT_EQ(FindHelpDocument(folder, "intro", "jpn"), fs::path("Intro_JPN.rtf"));
    // A name must carry the dot: "readme_english.pdf" is not the "eng" document.
    Touch("readme_english.pdf");
    EXPECT_EQ(FindHelpDocument(folder, "readme", "eng"), std::nullopt);
}

TEST_F(HelpDocumentsTest, MissingLanguageOpensTheDefDocument) {
    Touch("readme_def.any");
    // The upper-case code finds no file and falls back to def; the opener receives the absolute
    // path.
    messages.OpenReadme("CHS", folder);
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_EQ(fs::path(opener.opened[0]), fs::absolute(folder / "readme_def.any"));
    EXPECT_TRUE(presenter.requests.empty());
}

TEST_F(HelpDocumentsTest, NothingFoundNamesTheFirstPattern) {
    // With no readme at all, the box names readme_eng, shows as a topmost warning and counts down
    // from 7.
    messages.OpenReadme("eng", folder);
    EXPECT_TRUE(opener.opened.empty());
    ASSERT_EQ(presenter.requests.size(), 1U);
    const std::string& text = presenter.requests[0].text;
    EXPECT_EQ(text, "#10003\n[ readme_eng]\n\nFile access error.\nPlease copy source file and try "
                    "again.\n\nThe specified file was not found.");
    EXPECT_EQ(presenter.requests[0].style, box_style::kWarning | box_style::kTopmost);
    EXPECT_EQ(presenter.requests[0].countdownSeconds, 7);
}

TEST_F(HelpDocumentsTest, OpenFailureShowsTheLaunchErrorOfItsCode) {
    Touch("intro_eng.pdf");
    opener.result = 31;
    messages.OpenIntro("eng", folder);
    ASSERT_EQ(presenter.requests.size(), 1U);
    // The box names the document's absolute path without its extension.
    const std::string expectedName = fs::absolute(folder / "intro_eng").string();
    EXPECT_EQ(presenter.requests[0].text,
              "#10003\n[ " + expectedName +
                  "]\n\nFile access error.\nPlease copy source file and try again.\n\n"
                  "There is no application associated with the given file name extension.");
}

TEST_F(HelpDocumentsTest, NoOpenerCountsAsNoApplication) {
    Touch("intro_eng.pdf");
    // Built without an opener, so the open fails as if no application handled the file.
    Messages withoutOpener(BuiltinStringTable(), presenter);
    withoutOpener.OpenIntro("eng", folder);
    ASSERT_EQ(presenter.requests.size(), 1U);
    EXPECT_NE(presenter.requests[0].text.find("There is no application associated"), std::string::npos);
}

}  // namespace
}  // namespace zp
