/*
 * Starts a private Xvfb on the first display number it finds free and keeps that process id and
 * ":N" until the object is destroyed. OnPath checks each PATH folder for an executable of the
 * given name. The constructor uses it and leaves the server not ready when Xvfb is absent.
 */
#include "xvfb_server.h"

#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <algorithm>

namespace zp::test {

XvfbServer::XvfbServer(const std::string& screen) {
    if (!OnPath("Xvfb")) return;
    // The first display number whose socket and lock do not exist; a lost race tries the next.
    for (int number = 150 + ::getpid() % 100; number < 500; ++number) {
        // Starting at 150 + pid % 100 (pid 4321 gives 171) spreads tests that run at the same time
        // across different numbers.
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::filesystem::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
        const pid_t pid = SpawnQuiet({"Xvfb", ":" + std::to_string(number), "-screen", "0", screen, "-nolisten", "tcp"});
        // A failed spawn stops the search, and Ready stays false.
        if (pid <= 0) return;
        bool ended = false;
        // Up to 100 polls of 50 ms each, about five seconds, waiting for the socket.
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
        // The socket never appeared, so this server is stopped and the next number is tried.
        StopChild(pid);
    }
}

XvfbServer::~XvfbServer() { StopChild(pid_); }

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders(path);
    std::size_t start = 0;
    // Using <= also checks the empty segment after a trailing colon: "/usr/bin:" tries
    // "/usr/bin/Xvfb" and then a relative "Xvfb".
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zp::test
