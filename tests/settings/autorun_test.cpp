// The log-on autostart entry, in temporary configuration folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "settings/autorun.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

// How a desktop environment reads an Exec key holding one quoted argument: string escapes
// first, then the argument quoting, then the field codes.
std::optional<std::string> ReadQuotedExec(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped.push_back(value[i]);
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case 's': unescaped.push_back(' '); break;
            case 'n': unescaped.push_back('\n'); break;
            case 't': unescaped.push_back('\t'); break;
            case 'r': unescaped.push_back('\r'); break;
            case '\\': unescaped.push_back('\\'); break;
            default: return std::nullopt;
        }
    }
    // Second pass: the value must be one double-quoted argument; for example, "/x/say \\"hi\\"/p"
    // becomes "/x/say \"hi\"/p" after the first pass and /x/say "hi"/p here.
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') return std::nullopt;
    std::string argument;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '"' || c == '`' || c == '$') return std::nullopt;  // must have been escaped
        if (c == '\\') {
            c = unescaped[++i];
            if (c != '"' && c != '`' && c != '$' && c != '\\') return std::nullopt;
        } else if (c == '%') {
            // A percent must be doubled to stand for itself, so "100%%u" reads as 100%u while a
            // lone %u is refused.
            if (unescaped[++i] != '%') return std::nullopt;  // a field code, not a literal
        }
        argument.push_back(c);
    }
    return argument;
}

// The Exec value without the option every entry passes after the program (checked here).
std::string ExecLine(const std::string& entry) {
    // The 6 is the length of "\nExec="; if no newline follows, end is npos and substr takes the
    // rest of the text.
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) return {};
    const auto end = entry.find('\n', start + 1);
    const std::string value = entry.substr(start + 6, end - start - 6);
    const std::string option = " --autostart";
    // The option must end the value with something before it; otherwise the whole value is
    // returned so the caller's comparison still shows what was written.
    const bool withOption = value.size() > option.size() && value.compare(value.size() - option.size(), option.size(), option) == 0;
    EXPECT_TRUE(withOption) << "the entry tells the program it starts with the session: " << value;
    return withOption ? value.substr(0, value.size() - option.size()) : value;
}

// Fresh user and machine folders per test; folders_ is declared after them so both paths exist
// when it is built, and each entry lands in autostart/ZorvanePen.desktop beneath its folder.
class Autorun : public testing::Test {
protected:
    test::TempFolder user_;
    test::TempFolder machine_;
    AutorunFolders folders_{user_.Path() / "config", machine_.Path() / "xdg"};
};

TEST_F(Autorun, SetExistsRemoveInTheUserFolder) {
    EXPECT_FALSE(AutorunExists(false, folders_));
    EXPECT_FALSE(RemoveAutorun(false, folders_)) << "removing a missing entry answers false";
    ASSERT_TRUE(SetAutorun(false, folders_, "/opt/zorvane pen/bin/zorvanepen"));
    const auto entry = user_.Path() / "config" / "autostart" / "ZorvanePen.desktop";
    EXPECT_TRUE(std::filesystem::is_regular_file(entry));
    EXPECT_TRUE(AutorunExists(false, folders_));
    EXPECT_FALSE(AutorunExists(true, folders_)) << "the machine-wide entry is separate";
    const std::string text = test::ReadText(entry);
    // rfind from position 0 checks that the text starts with the group header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The path containing a space is stored inside quotes, with only the option after it.
    EXPECT_EQ(ExecLine(text), "\"/opt/zorvane pen/bin/zorvanepen\"");
    EXPECT_TRUE(RemoveAutorun(false, folders_));
    EXPECT_FALSE(AutorunExists(false, folders_));
    EXPECT_FALSE(RemoveAutorun(false, folders_));
}

TEST_F(Autorun, MachineWideUsesItsOwnFolder) {
    ASSERT_TRUE(SetAutorun(true, folders_, "/usr/bin/zorvanepen"));
    EXPECT_TRUE(std::filesystem::exists(machine_.Path() / "xdg" / "autostart" / "ZorvanePen.desktop"));
    EXPECT_TRUE(AutorunExists(true, folders_));
    EXPECT_FALSE(AutorunExists(false, folders_));
    EXPECT_TRUE(RemoveAutorun(true, folders_));
}

TEST_F(Autorun, SettingAgainRewritesThePath) {
    ASSERT_TRUE(SetAutorun(false, folders_, "/old/zorvanepen"));
    ASSERT_TRUE(SetAutorun(false, folders_, "/new/zorvanepen"));
    // Setting twice replaces the Exec value of the one entry.
    EXPECT_EQ(ExecLine(test::ReadText(AutorunEntryPath(false, folders_))), "\"/new/zorvanepen\"");
}

TEST_F(Autorun, DefaultProgramIsTheRunningOne) {
    ASSERT_TRUE(SetAutorun(false, folders_));
    const auto exec = ReadQuotedExec(ExecLine(test::ReadText(AutorunEntryPath(false, folders_))));
    ASSERT_TRUE(exec);
    // Without a path argument the entry names the running executable, compared after resolving the
    // Linux /proc/self/exe link.
    EXPECT_EQ(std::filesystem::path(*exec), std::filesystem::canonical("/proc/self/exe"));
}

TEST_F(Autorun, FailuresAnswerFalse) {
    // The configuration folder is a file: the autostart folder cannot be made.
    test::WriteText(user_.Path() / "config", "not a folder");
    EXPECT_FALSE(SetAutorun(false, folders_, "/usr/bin/zorvanepen"));
    EXPECT_FALSE(AutorunExists(false, folders_));
    // Empty folders, a relative program path and a byte that cannot occur in UTF-8 each make
    // SetAutorun answer false.
    EXPECT_FALSE(SetAutorun(false, AutorunFolders{}, "/usr/bin/zorvanepen"));
    EXPECT_FALSE(SetAutorun(true, folders_, "relative/zorvanepen"));
    EXPECT_FALSE(SetAutorun(true, folders_, "/bad/\xFF/zorvanepen"));
    EXPECT_FALSE(AutorunExists(true, folders_));
}

struct QuoteCase {
    const char* name;
    std::string path;
    std::string stored;  // the Exec value as written, worked out by hand
};

class ExecQuoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, StoresThePathSoItStartsUnchanged) {
    // Each row is quoted, compared with the hand-worked value, then read back with ReadQuotedExec,
    // which must yield the original path.
    const auto stored = QuoteExecPath(GetParam().path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, GetParam().stored);
    EXPECT_EQ(ReadQuotedExec(*stored), GetParam().path);
}

// Quote, dollar, backtick and backslash get a backslash that is escaped again for the string
// layer, so it appears doubled; percent is doubled, a newline becomes \n, and other paths,
// including non-ASCII UTF-8, are only wrapped in quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecQuoting,
    testing::Values(QuoteCase{"Plain", "/usr/bin/zorvanepen", R"("/usr/bin/zorvanepen")"},
                    QuoteCase{"Spaces", "/home/a b/Zorvane Pen/zorvanepen", R"("/home/a b/Zorvane Pen/zorvanepen")"},
                    QuoteCase{"Quote", "/x/say \"hi\"/p", R"("/x/say \\"hi\\"/p")"},
                    QuoteCase{"Dollar", "/x/$HOME/p", R"("/x/\\$HOME/p")"},
                    QuoteCase{"Backtick", "/x/`id`/p", R"("/x/\\`id\\`/p")"},
                    QuoteCase{"Backslash", "/x/a\\b/p", R"("/x/a\\\\b/p")"},
                    QuoteCase{"Percent", "/x/100%u/p", R"("/x/100%%u/p")"},
                    QuoteCase{"Newline", "/x/a\nb/p", R"("/x/a\nb/p")"},
                    QuoteCase{"Unicode", "/home/zoë/ペン/zorvanepen", "\"/home/zoë/ペン/zorvanepen\""}),
    [](const testing::TestParamInfo<QuoteCase>& param) { return std::string(param.param.name); });

TEST(ExecQuotingLimits, RefusesWhatAnEntryCannotHold) {
    // An empty path, a control character and an incomplete UTF-8 sequence cannot be stored, so no
    // value comes back.
    EXPECT_FALSE(QuoteExecPath(""));
    EXPECT_FALSE(QuoteExecPath("/x/\x01/p"));
    EXPECT_FALSE(QuoteExecPath("/x/\xC3/p"));
}

TEST(AutorunFoldersFromEnvironment, HonoursXdgConfigHome) {
    // Both variables are saved here and restored at the end so later tests see the environment
    // unchanged.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig ? savedConfig : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";

    setenv("XDG_CONFIG_HOME", "/tmp/zp-config", 1);
    EXPECT_EQ(DefaultAutorunFolders().user, "/tmp/zp-config");
    EXPECT_EQ(AutorunEntryPath(false, DefaultAutorunFolders()), "/tmp/zp-config/autostart/ZorvanePen.desktop");
    // The machine entry stays under /etc/xdg even with XDG_CONFIG_HOME set.
    EXPECT_EQ(AutorunEntryPath(true, DefaultAutorunFolders()), "/etc/xdg/autostart/ZorvanePen.desktop");

    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    setenv("HOME", "/home/someone", 1);
    // A relative or unset XDG_CONFIG_HOME falls back to HOME/.config.
    EXPECT_EQ(DefaultAutorunFolders().user, "/home/someone/.config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultAutorunFolders().user, "/home/someone/.config");

    if (savedConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace zp
