// Reading and writing the binary data files, and the start-up fallbacks for the ones that may
// be missing. Files are named relative to the current directory, which start-up sets to the
// data folder; every function takes the path so callers and tests can point elsewhere.
#pragma once

#include <filesystem>

#include "settings/records.h"

namespace zp {

inline constexpr const char* kParamFileName = "zorvane_param.zvd";
inline constexpr const char* kOptionFileName = "zorvane_option.zvd";
inline constexpr const char* kAlignmentFileName = "zorvane_refer.zvd";
inline constexpr const char* kBoardLayoutFileName = "zorvane_chbrd.zvd";
inline constexpr const char* kDisplayAspectFileName = "zorvane_disasp.zvd";
inline constexpr const char* kLensTableFileName = "zorvane_detector.zvd";
inline constexpr const char* kScreenCorrectionFileName = "zorvane_screen.zvd";

enum class FileResult : int {
    Ok = 0,
    CannotOpen = 1,      // read: cannot be opened; write: cannot be created (or replaced)
    ShortOrInvalid = 2,  // read: fewer bytes than the record, or invalid content
    ShortWrite = 3,      // write: not every byte reached the file
    EmptyText = 4,       // read: a parameter text is empty after decoding
};

inline int ToInt(FileResult result) { return static_cast<int>(result); }

// One line for users and logs, e.g. "fewer bytes than the record size or invalid content".
const char* FileResultMeaning(FileResult result);

// Reads copy whatever bytes the file holds over the record: a short file leaves the fields
// beyond its end as they were. Writes replace the file atomically; on failure the previous file
// stays whole.

FileResult ReadParamRecord(const std::filesystem::path& file, ParamRecord& record);
FileResult WriteParamRecord(const std::filesystem::path& file, const ParamRecord& record);

// Invalid content: a gain level outside 1 ... 4, or the two gain levels differ.
FileResult ReadOptionRecord(const std::filesystem::path& file, OptionRecord& record);
FileResult WriteOptionRecord(const std::filesystem::path& file, const OptionRecord& record);

FileResult ReadAlignmentRecord(const std::filesystem::path& file, AlignmentRecord& record);
FileResult WriteAlignmentRecord(const std::filesystem::path& file, const AlignmentRecord& record);

FileResult ReadBoardLayoutRecord(const std::filesystem::path& file, BoardLayoutRecord& record);
FileResult WriteBoardLayoutRecord(const std::filesystem::path& file, const BoardLayoutRecord& record);

FileResult ReadDisplayAspectRecord(const std::filesystem::path& file, DisplayAspectRecord& record);
FileResult WriteDisplayAspectRecord(const std::filesystem::path& file, const DisplayAspectRecord& record);

// Start-up fallbacks. Each returns the result of the read.

// Anything but a good read: the defaults, written at once (the write's result is ignored).
FileResult LoadOptionRecord(const std::filesystem::path& file, OptionRecord& record);

// Anything but a good read: the defaults, in memory only.
FileResult LoadAlignmentRecord(const std::filesystem::path& file, AlignmentRecord& record);

// A missing file is created with the screen's pixel size as width and height and auto-detect 1;
// a short file is used as read.
FileResult LoadDisplayAspectRecord(const std::filesystem::path& file, DisplayAspectRecord& record,
                                   int screenWidth, int screenHeight);

}  // namespace zp
