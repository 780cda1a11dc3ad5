/*
 * Runs commands as child processes with a time limit and captured output, and checks a program
 * tree installed under a prefix. RunCommand forks, sends the child's standard output and error
 * into one temporary file, applies the environment changes in the child only, and execs; the
 * parent polls until exit or deadline, then reads the file back and deletes it. InstalledCopy
 * builds every path from prefix_, and both StartProgram and Param go through RunCommand with the
 * environment from UserEnvironment. The Expect methods report through gtest assertions.
 */
#include "tests/packaging/installed_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zp::test {

namespace fs = std::filesystem;

CommandRun RunCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                      int seconds) {
    // exitCode stays -1 when mkstemp or fork fails, on a timeout, or when the child dies from a
    // signal.
    CommandRun run;
    // mkstemp writes the generated name back into pattern, so the same array later names the file
    // to read and unlink.
    char pattern[] = "/tmp/zp_command_XXXXXX";
    const int outputFd = ::mkstemp(pattern);
    if (outputFd < 0) return run;
    const pid_t child = ::fork();
    // Both descriptors share one open file and offset, so output and error interleave in the order
    // they were written.
    if (child == 0) {
        ::dup2(outputFd, 1);
        ::dup2(outputFd, 2);
        // Standard input comes from /dev/null, so a program that reads input gets end of file
        // instead of waiting.
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        // Changes made after fork touch only the child, so the test process keeps its own
        // environment.
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> args;
        // execvp takes non-const char pointers, so the strings are copied into writable buffers
        // and the list ends with nullptr.
        std::vector<std::string> copies = argv;
        for (std::string& a : copies) args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // _exit skips the atexit handlers and stdio buffers copied from the parent; 127 shows up
        // as the exit code when exec fails.
        _exit(127);
    }
    // A failed fork returns -1 and skips the wait.
    if (child > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        pid_t done = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs; at the default 120 seconds
        // and 20 ms per poll this loop runs at most about 6000 times.
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The timed-out child is killed and then reaped, so no zombie remains.
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        } else if (done == child && WIFEXITED(status)) {
            // Only a normal exit sets the code; a signal death or a waitpid error leaves -1.
            run.exitCode = WEXITSTATUS(status);
        }
    }
    ::close(outputFd);
    // The file is read only after the child has ended, so every byte it wrote is present.
    std::ifstream in(pattern, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    run.output = text.str();
    ::unlink(pattern);
    return run;
}

std::map<std::string, std::string> InstalledCopy::UserEnvironment(const fs::path& home) const {
    // The runtime folder is made on each call; owner_all with replace leaves mode 0700.
    const fs::path runtime = home / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // Empty values remove those variables in the child, so the test's own XDG and locale settings
    // never reach the program; offscreen lets Qt start without a display.
    return {{"HOME", home.string()},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"XDG_DATA_HOME", ""},
            {"XDG_CONFIG_HOME", ""},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

CommandRun InstalledCopy::StartProgram(const fs::path& home) const {
    return RunCommand({(prefix_ / "bin/zorvanepen").string()}, UserEnvironment(home));
}

CommandRun InstalledCopy::Param(const fs::path& home, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {(prefix_ / "bin/zorvanepen-param").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, UserEnvironment(home));
}

void InstalledCopy::ExpectDesktopFiles() const {
    for (const char* file :
         {"bin/zorvanepen", "bin/zorvanepen-param", "bin/zorvanepen-sim", "bin/zorvanepen-lab",
          "share/zorvanepen/zorvane_param.zvd", "share/zorvanepen/zorvane_chbrd.zvd",
          "share/zorvanepen/zorvane_detector.zvd", "share/zorvanepen/QVR-DEU.lang", "share/zorvanepen/readme_eng.html",
          "share/zorvanepen/intro_eng.html", "share/zorvanepen/splash.jpg", "share/zorvanepen/scenarios/default.json",
          "share/applications/invalid.zorvanepen.ZorvanePen.desktop",
          "share/metainfo/invalid.zorvanepen.ZorvanePen.metainfo.xml",
          "share/icons/hicolor/scalable/apps/zorvanepen.svg", "share/icons/hicolor/16x16/apps/zorvanepen.png",
          "share/icons/hicolor/48x48/apps/zorvanepen.png", "share/icons/hicolor/256x256/apps/zorvanepen.png",
          "lib/udev/rules.d/70-zorvanepen-uinput.rules", "share/man/man1/zorvanepen.1.gz",
          "share/man/man1/zorvanepen-param.1.gz", "share/man/man1/zorvanepen-sim.1.gz",
          "share/man/man1/zorvanepen-lab.1.gz", "share/doc/zorvanepen/copyright"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    }
    std::ifstream rule(prefix_ / "lib/udev/rules.d/70-zorvanepen-uinput.rules");
    std::ostringstream contents;
    contents << rule.rdbuf();
    const std::string text = contents.str();
    EXPECT_NE(text.find("KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", OPTIONS+=\"static_node=uinput\""),
              std::string::npos)
        << text;
}

void InstalledCopy::ExpectValidEntries() const {
    for (const char* tool : {"desktop-file-validate", "appstreamcli"}) {
        // ASSERT returns only from this helper, so the calling test goes on to its later checks.
        ASSERT_TRUE(OnPath(tool)) << tool << " is missing: ./run installs it";
    }
    const CommandRun entry =
        RunCommand({"desktop-file-validate", (prefix_ / "share/applications/invalid.zorvanepen.ZorvanePen.desktop").string()});
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    // Any output at all, hints included, fails this check, not only a nonzero exit.
    EXPECT_EQ(entry.output, "");  // not even a hint
    const CommandRun metainfo = RunCommand(
        {"appstreamcli", "validate", "--no-net", (prefix_ / "share/metainfo/invalid.zorvanepen.ZorvanePen.metainfo.xml").string()});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output;
    // A line marked as a warning or error fails the check even when the exit code is 0.
    EXPECT_EQ(metainfo.output.find("W:"), std::string::npos) << metainfo.output;
    EXPECT_EQ(metainfo.output.find("E:"), std::string::npos) << metainfo.output;
}

void InstalledCopy::ExpectDefaultsIn(const fs::path& userFolder) const {
    int defaults = 0;
    // directory_iterator does not recurse, and only sizes are compared, not contents.
    for (const fs::directory_entry& entry : fs::directory_iterator(Defaults())) {
        if (!entry.is_regular_file()) continue;
        ++defaults;
        const fs::path copy = userFolder / entry.path().filename();
        ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(fs::file_size(copy), fs::file_size(entry.path())) << copy;
    }
    // At least 7 defaults are required, so an empty or thinned-out defaults folder cannot pass
    // with no checks at all.
    EXPECT_GE(defaults, 7);
}

}  // namespace zp::test
