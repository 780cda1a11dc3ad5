#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace zp {
namespace {

// A name no other writer (another thread or process) picks at the same time.
std::filesystem::path TemporaryName(const std::filesystem::path& file, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::string name = "." + file.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt);
    return file.parent_path() / name;
}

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

}  // namespace

AtomicWriteResult AtomicWriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    if (file.filename().empty()) return AtomicWriteResult::CannotCreate;

    std::filesystem::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TemporaryName(file, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return AtomicWriteResult::CannotCreate;

    // A replaced file keeps its permissions, as it would when rewritten in place.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }

    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return AtomicWriteResult::ShortWrite;
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return AtomicWriteResult::CannotCreate;
    }
    SyncFolder(file.parent_path());
    return AtomicWriteResult::Ok;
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
