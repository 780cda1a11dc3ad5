// Replacing a file so that a crash or a failed write never leaves it half-written: the bytes go
// to a new file in the same folder, are flushed to the disk, and the new file is renamed over
// the old one. The new file has no name while it is written (O_TMPFILE, where the file system
// has it), so a writer that is killed leaves nothing behind; a temporary name left by a writer
// killed in the moment between naming and renaming is removed by the next write of the file
// and by RemoveStaleTemporaries at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zp {

enum class AtomicWriteResult {
    Ok,
    CannotCreate,  // no temporary file could be made, or it could not replace the target
    ShortWrite,    // the bytes could not all be written and flushed
};

// On failure the previous file is untouched and no temporary file is left behind. The new file
// keeps the permissions of the file it replaces (a new one gets 0666 less the umask).
AtomicWriteResult AtomicWriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Removes the temporary files of `target` in `folder` (of every file when target is empty)
// whose writer is no longer running.
void RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view target = {});

// Reads up to buffer.size() bytes from the start of the file; returns how many were read, or -1
// when the file cannot be opened.
std::ptrdiff_t ReadFilePrefix(const std::filesystem::path& file, std::span<uint8_t> buffer);

// The whole file, or nullopt when it cannot be opened or read. Files larger than `limit` are
// refused, so a stray large file cannot exhaust memory.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file,
                                        std::size_t limit = 1u << 20);

}  // namespace zp
