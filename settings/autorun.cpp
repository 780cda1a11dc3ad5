/*
 * Writes, checks and removes the program's XDG autostart entry. DefaultAutorunFolders picks the
 * user and machine configuration folders, and AutorunEntryPath joins the chosen one with
 * "autostart" and the entry name. SetAutorun builds the entry text through AutorunEntryText and
 * QuoteExecPath and writes it with AtomicWriteFile. An empty path stands for "unknown" throughout
 * and makes the later calls answer false or nullopt.
 */
#include "settings/autorun.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/wide_text.h"

namespace zp {
namespace {

// A non-empty HOME wins over the password database; an empty HOME falls through to getpwuid, and
// the answer is empty when neither knows a folder.
std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsRegularFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace

AutorunFolders DefaultAutorunFolders() {
    AutorunFolders folders;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // For example, XDG_CONFIG_HOME="cfg" is relative, so the user folder becomes $HOME/.config.
    if (config && *config && std::filesystem::path(config).is_absolute()) {
        folders.user = config;
    } else if (const auto home = HomeFolder(); !home.empty()) {
        folders.user = home / ".config";
    }
    folders.machine = "/etc/xdg";
    return folders;
}

std::filesystem::path AutorunEntryPath(bool machineWide, const AutorunFolders& folders) {
    const std::filesystem::path& base = machineWide ? folders.machine : folders.user;
    if (base.empty()) return {};
    return base / "autostart" / kAutorunEntryName;
}

std::optional<std::string> QuoteExecPath(std::string_view path) {
    // The path is refused when Utf8ToUtf16 fails on it.
    if (path.empty() || !Utf8ToUtf16(path)) return std::nullopt;
    // First the quoting of an Exec argument, then the escapes of a desktop-entry string value,
    // which a reader undoes first.
    std::string argument = "\"";
    // For example, /opt/a$b becomes "/opt/a\$b" here, and "/opt/a\\$b" in the value below.
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') argument.push_back('\\');
        if (c == '%') argument.push_back('%');
        argument.push_back(c);
    }
    argument.push_back('"');

    std::string value;
    for (char c : argument) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default:
                // Other control characters have no escape in a desktop entry.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
                value.push_back(c);
        }
    }
    return value;
}

std::optional<std::string> AutorunEntryText(const std::filesystem::path& program) {
    if (!program.is_absolute()) return std::nullopt;
    const auto exec = QuoteExecPath(program.string());
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=ZorvanePen\n"
           "Comment=Pen input through the camera\n"
           "Exec=" + *exec + " " + kAutostartOption + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path RunningProgramPath() {
    std::error_code error;
    // On failure the path is empty, which AutorunEntryText then refuses as not absolute.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool AutorunExists(bool machineWide, const AutorunFolders& folders) {
    const auto entry = AutorunEntryPath(machineWide, folders);
    return !entry.empty() && IsRegularFile(entry);
}

bool SetAutorun(bool machineWide, const AutorunFolders& folders, const std::filesystem::path& program) {
    const auto entry = AutorunEntryPath(machineWide, folders);
    if (entry.empty()) return false;
    // Without /proc the running path is empty, so the call answers false.
    const auto text = AutorunEntryText(program.empty() ? RunningProgramPath() : program);
    if (!text) return false;
    std::error_code error;
    // create_directories reports an existing folder without an error, so only the error is
    // checked.
    std::filesystem::create_directories(entry.parent_path(), error);
    if (error) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(text->data());
    // An existing entry is replaced whole.
    return AtomicWriteFile(entry, std::span<const uint8_t>(data, text->size())) == AtomicWriteResult::Ok;
}

bool RemoveAutorun(bool machineWide, const AutorunFolders& folders) {
    const auto entry = AutorunEntryPath(machineWide, folders);
    if (entry.empty() || !IsRegularFile(entry)) return false;
    std::error_code error;
    // The entry can still vanish between the check and the removal, and then remove answers false.
    return std::filesystem::remove(entry, error) && !error;
}

}  // namespace zp
