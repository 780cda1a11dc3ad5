// Runs a program of the build with arguments (no shell) and collects its output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Programs sit in <build>/bin and test executables in <build>/tests/...; the build sets
// ZP_BIN_DIR for ctest, and a test run by hand finds the folder from its own place.
inline std::filesystem::path BinFolder() {
    if (const char* bin = std::getenv("ZP_BIN_DIR"); bin && *bin) return bin;
#ifdef ZP_TEST_BIN_DIR
    return ZP_TEST_BIN_DIR;
#else
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    for (std::filesystem::path folder = self.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder / "bin")) return folder / "bin";
    }
    return {};
#endif
}

// Where the program runs and what it reads on its standard input.
struct RunIn {
    std::filesystem::path folder;  // the current folder; empty keeps the test's own
    std::string input;             // standard input; empty gives an empty input
};

inline ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const RunIn& in = {}) {
    TempFolder capture("zp_run");
    const auto outFile = capture / "out";
    const auto errFile = capture / "err";
    const auto inFile = capture / "in";
    WriteText(inFile, in.input);
    ProgramRun run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int input = ::open(inFile.c_str(), O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || out < 0 || err < 0) _exit(127);
        if (!in.folder.empty() && ::chdir(in.folder.c_str()) != 0) _exit(127);
        dup2(input, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string name = program.string();
        argv.push_back(name.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadText(outFile);
    run.err = ReadText(errFile);
    return run;
}

}  // namespace zp::test
