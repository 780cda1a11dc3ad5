/*
 * Starts a private Xvfb server for the test on a display number no other server holds, with its
 * output sent to /dev/null, and stops it when the object is destroyed. The constructor tries
 * numbers from 150 plus the process id modulo 100 up to 499. It spawns Xvfb on the first number
 * with no socket or lock file and waits for the socket to appear. Only then does it set pid_ and
 * display_.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace zp::test {
namespace {

// Collects pointers into `argv`'s own strings, so `argv` must outlive the spawn. The child's
// stdout and stderr are opened on /dev/null, and posix_spawnp searches PATH for args[0]. Returns
// -1 when the spawn fails.
pid_t SpawnQuiet(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// A pid of zero or below, from a server that never started, is ignored.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Gives SIGTERM 100 polls of 20 ms, about 2 s, reaping the process as soon as it exits; after
    // that a SIGKILL and a blocking wait reap it.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    if (!OnPath("Xvfb")) return;
    // The first display number whose socket and lock do not exist; a lost race tries the next.
    for (int number = 150 + ::getpid() % 100; number < 500; ++number) {
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::filesystem::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
        const pid_t pid = SpawnQuiet({"Xvfb", ":" + std::to_string(number), "-screen", "0", screen, "-nolisten", "tcp"});
        if (pid <= 0) return;
        bool ended = false;
        // Polls up to 100 times at 50 ms, about 5 s, for the socket, stopping early if Xvfb exits.
        for (int wait = 0; wait < 100 && !ended && !std::filesystem::exists(socket); ++wait) {
            ended = ::waitpid(pid, nullptr, WNOHANG) == pid;  // it gave up: the number was taken
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ended) continue;
        if (std::filesystem::exists(socket)) {
            pid_ = pid;
            display_ = ":" + std::to_string(number);
            return;
        }
        // No socket within 5 s: the server is stopped and the next number is tried.
        Stop(pid);
    }
}

XvfbServer::~XvfbServer() { Stop(pid_); }

// Splits PATH at each ':' and tests folder/name for execute permission. With PATH "/a:/b" it
// checks /a/name, then /b/name.
bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zp::test
