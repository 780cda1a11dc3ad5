#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace zp {
namespace {

// Temporary files are named ".<file>.tmp-<pid>-<count>-<attempt>": the process id tells a
// file a dead writer left behind from one still being written.
constexpr std::string_view kTemporaryMark = ".tmp-";

// A name no other writer (another thread or process) picks at the same time.
std::filesystem::path TemporaryName(const std::filesystem::path& file, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::string name = "." + file.filename().string() + std::string(kTemporaryMark) +
                       std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
                       std::to_string(attempt);
    return file.parent_path() / name;
}

// The writer's process id in a temporary file's name; nullopt for any other name.
std::optional<pid_t> TemporaryWriter(std::string_view name) {
    if (!name.starts_with('.')) return std::nullopt;
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    std::string_view rest = name.substr(mark + kTemporaryMark.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || end == rest.data() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

// A process that exists, also one of another user (which answers EPERM).
bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens a file for reading; a folder counts as a file that cannot be opened.
int OpenForReading(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Makes the rename itself durable; failure here does not undo a completed replacement.
void SyncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A replaced file keeps its permissions, as it would when rewritten in place.
void KeepPermissions(int fd, const std::filesystem::path& file) {
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }
}

// Gives an unnamed file written with O_TMPFILE a temporary name beside `file`; empty when it
// cannot be linked.
std::filesystem::path LinkUnnamed(int fd, const std::filesystem::path& file) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path temp = TemporaryName(file, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return temp;
        if (errno != EEXIST) break;
    }
    return {};
}

AtomicWriteResult Replace(const std::filesystem::path& temp, const std::filesystem::path& file) {
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return AtomicWriteResult::CannotCreate;
    }
    SyncFolder(file.parent_path());
    return AtomicWriteResult::Ok;
}

// The same replacement through a named temporary file, for file systems without O_TMPFILE.
AtomicWriteResult WriteNamed(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::filesystem::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TemporaryName(file, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return AtomicWriteResult::CannotCreate;
    KeepPermissions(fd, file);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return AtomicWriteResult::ShortWrite;
    }
    return Replace(temp, file);
}

}  // namespace

AtomicWriteResult AtomicWriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    if (file.filename().empty()) return AtomicWriteResult::CannotCreate;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    RemoveStaleTemporaries(folder, file.filename().string());

    // The new file is written without a name where the file system allows it, so a writer
    // killed while writing leaves nothing behind; it is named only to be renamed at once.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return WriteNamed(file, bytes);
    KeepPermissions(fd, file);
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        ::close(fd);
        return AtomicWriteResult::ShortWrite;
    }
    const std::filesystem::path temp = LinkUnnamed(fd, file);
    const bool closed = ::close(fd) == 0;
    // No way to name it here (no /proc, say): a named one instead.
    if (temp.empty()) return WriteNamed(file, bytes);
    if (!closed) {
        ::unlink(temp.c_str());
        return AtomicWriteResult::ShortWrite;
    }
    return Replace(temp, file);
}

void RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view target) {
    const std::string prefix = "." + std::string(target) + std::string(kTemporaryMark);
    std::error_code error;
    std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!target.empty() && !name.starts_with(prefix)) continue;
        const std::optional<pid_t> writer = TemporaryWriter(name);
        if (!writer || IsRunning(*writer)) continue;
        std::error_code ignored;
        if (entry->is_regular_file(ignored)) std::filesystem::remove(entry->path(), ignored);
    }
}

std::ptrdiff_t ReadFilePrefix(const std::filesystem::path& file, std::span<uint8_t> buffer) {
    const int fd = OpenForReading(file);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<std::ptrdiff_t>(done);
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::size_t limit) {
    const int fd = OpenForReading(file);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace zp
