/*
 * Starts private X servers for tests on display numbers that no socket or lock file claims.
 * StartOnFreeDisplay walks the numbers from a start that depends on the process id, launches the
 * command the callback builds for each, and polls for the server's Unix socket. XvfbServer and
 * DummyXorgServer wrap it and stop their process through StopChild in the destructor.
 * DummyXorgServer first writes its configuration into the given folder and, when no server comes
 * up, turns the log into a problem text with FatalError.
 */
#include "tests/support/x_servers.h"

#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace zp::test {
namespace {

namespace fs = std::filesystem;

// Servers that end (or hang) before their socket appears: a lost race for the number, or a
// server that cannot start at all, which is not tried on every number.
constexpr int kMostEndedServers = 4;

// Modes of a laptop panel and of projectors; a dummy output takes any of them.
constexpr const char* kDummyConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1600x900" 108.00 1600 1624 1704 1800 900 901 904 1000 +hsync +vsync
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2160
    Modes "1920x1080" "1600x900" "1024x768" "800x600"
  EndSubSection
EndSection
)";

// Why the server gave up: the lines after "Fatal server error", else its last error lines (a
// server without input drivers logs harmless ones on the way).
std::string FatalError(const fs::path& log) {
    // A log that cannot be opened reads no lines and gives an empty text.
    std::ifstream in(log);
    std::string line;
    std::vector<std::string> errors;
    bool fatal = false;
    while (std::getline(in, line)) {
        if (line.find("Fatal server error") != std::string::npos) {
            fatal = true;
            // Errors before the latest fatal line are dropped, so the text holds what followed it.
            errors.clear();
        } else if (line.find("(EE)") != std::string::npos && line.size() > 6) {
            errors.push_back(line);
        }
    }
    // Without a fatal line only the last three error lines stay; with one, the loop below keeps
    // the first three after it.
    if (!fatal && errors.size() > 3) errors.erase(errors.begin(), errors.end() - 3);
    std::string text;
    for (std::size_t i = 0; i < errors.size() && i < 3; ++i) text += errors[i] + "\n";
    return text;
}

}  // namespace

pid_t StartOnFreeDisplay(const std::function<std::vector<std::string>(const std::string&)>& command,
                         std::chrono::milliseconds patience, std::string& display) {
    constexpr auto kStep = std::chrono::milliseconds(50);
    int ended = 0;
    // Starting at 150 plus the pid modulo 100 spreads parallel test processes over different
    // numbers: pid 12345 starts at 195. The search ends at 499 or after four servers ended or
    // hung.
    for (int number = 150 + ::getpid() % 100; number < 500 && ended < kMostEndedServers; ++number) {
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (fs::exists(socket) || fs::exists(lock)) continue;
        const std::string name = ":" + std::to_string(number);
        const pid_t pid = SpawnQuiet(command(name));
        // A spawn failure means the program itself cannot start, so no other number is tried.
        if (pid <= 0) return -1;
        bool gone = false;
        // Polling stops when patience runs out, the child exits, or the socket appears; at 50 ms a
        // step, five seconds allow up to 100 polls.
        for (auto waited = std::chrono::milliseconds(0); waited < patience && !gone && !fs::exists(socket);
             waited += kStep) {
            gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
            if (!gone) std::this_thread::sleep_for(kStep);
        }
        // A server that exited was already reaped by waitpid, so only the count of ended servers
        // grows.
        if (gone) {
            ++ended;
            continue;
        }
        if (fs::exists(socket)) {
            display = name;
            return pid;
        }
        // A server still running without a socket after the whole wait is stopped and reaped
        // before the next number is tried.
        StopChild(pid);
        ++ended;
    }
    return -1;
}

XvfbServer::XvfbServer(const std::string& screen) {
    // Without Xvfb on PATH the pid stays -1, so Ready is false and Display is empty.
    if (!OnPath("Xvfb")) return;
    pid_ = StartOnFreeDisplay(
        [&screen](const std::string& name) {
            return std::vector<std::string>{"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"};
        },
        std::chrono::seconds(5), display_);
}

XvfbServer::~XvfbServer() { StopChild(pid_); }

DummyXorgServer::DummyXorgServer(const fs::path& folder) {
    if (!OnPath("Xorg")) {
        problem_ = "Xorg is not installed";
        return;
    }
    std::error_code error;
    // A folder of its own for configuration snippets: the machine's stay out.
    const fs::path configDir = folder / "xorg.conf.d";
    fs::create_directories(configDir, error);
    // The snippet folder holds only this comment file, and the server is pointed at it below.
    std::ofstream(configDir / "00-none.conf") << "# No snippets: xorg.conf says everything.\n";
    const fs::path config = folder / "xorg.conf";
    const fs::path log = folder / "xorg.log";
    std::ofstream(config) << kDummyConfig;
    pid_ = StartOnFreeDisplay(
        [&](const std::string& name) {
            return std::vector<std::string>{"Xorg",       name,         "-config",    config.string(),
                                            "-configdir", configDir.string(), "-logfile", log.string(),
                                            "-noreset",   "-nolisten",  "tcp",        "-sharevts",
                                            "-novtswitch"};
        },
        std::chrono::seconds(15), display_);
    // When Xorg spawned but never came up, the log explains why; when no log was written the text
    // names where it was expected.
    if (pid_ <= 0) {
        problem_ = FatalError(log);
        if (problem_.empty()) problem_ = "no log; see " + log.string();
    }
}

DummyXorgServer::~DummyXorgServer() { StopChild(pid_); }

}  // namespace zp::test
