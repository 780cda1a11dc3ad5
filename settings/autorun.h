// Starting the program at log-on: an XDG autostart entry "ZorvanePen.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) or, machine-wide, in
// /etc/xdg/autostart. Failures only make the calls answer false.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

inline constexpr const char* kAutorunEntryName = "ZorvanePen.desktop";
// The option the entry starts the program with, so that it knows it came up with the session.
inline constexpr const char* kAutostartOption = "--autostart";

// The two configuration folders whose "autostart" subfolder holds the entry.
struct AutorunFolders {
    std::filesystem::path user;     // $XDG_CONFIG_HOME, else $HOME/.config
    std::filesystem::path machine;  // /etc/xdg
};

AutorunFolders DefaultAutorunFolders();

// The entry file for the chosen scope.
std::filesystem::path AutorunEntryPath(bool machineWide, const AutorunFolders& folders);

// The program path quoted for an Exec key: in double quotes, with '"', '`', '$' and '\' escaped
// by a backslash and '%' doubled, then the backslashes escaped once more as every string value
// of a desktop entry requires (also '\n', '\t', '\r'). nullopt when the path is not valid UTF-8
// or holds a character no desktop entry can carry.
std::optional<std::string> QuoteExecPath(std::string_view path);

// The whole desktop entry that starts `program` with kAutostartOption; nullopt when the path
// cannot be quoted.
std::optional<std::string> AutorunEntryText(const std::filesystem::path& program);

// The running program file (from /proc/self/exe); empty when unknown.
std::filesystem::path RunningProgramPath();

// True when the entry exists in the chosen scope.
bool AutorunExists(bool machineWide, const AutorunFolders& folders = DefaultAutorunFolders());

// Writes the entry for `program` (default: the running program), creating the autostart folder
// when needed; true when the entry is in place.
bool SetAutorun(bool machineWide, const AutorunFolders& folders = DefaultAutorunFolders(),
                const std::filesystem::path& program = {});

// Deletes the entry; false when there was none or it could not be removed.
bool RemoveAutorun(bool machineWide, const AutorunFolders& folders = DefaultAutorunFolders());

}  // namespace zp
