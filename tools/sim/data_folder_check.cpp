/*
 * Checks a data folder after a run by reading each known data file with the program's own readers.
 * It collects one line for each file that is missing though required, or present but failing its
 * reader. Each DataFile entry pairs a file name with a reader that answers an empty string on
 * success. Binary wraps the fixed-record readers, while the lens, pen and correction files have
 * readers of their own.
 */
#include "tools/sim/data_folder_check.h"

#include <cstdint>
#include <functional>

#include "settings/data_files.h"
#include "settings/atomic_file.h"
#include "settings/lens_table.h"
#include "settings/pen_settings.h"
#include "settings/screen_correction.h"

namespace zp::simtool {

namespace {

namespace fs = std::filesystem;

struct DataFile {
    const char* name;
    bool required;                                   // the program does not start without it
    std::function<std::string(const fs::path&)> read;  // empty when the file reads back whole
};

// The record is zero-initialised and then discarded: only the FileResult counts, turned into its
// text when it is not Ok.
template <typename Record>
std::function<std::string(const fs::path&)> Binary(FileResult (*read)(const fs::path&, Record&)) {
    return [read](const fs::path& file) {
        Record record{};
        const FileResult result = read(file, record);
        return result == FileResult::Ok ? std::string() : std::string(FileResultMeaning(result));
    };
}

// An empty or garbled table still parses to one all-zero entry; what counts is a lens to use.
std::string ReadLensFile(const fs::path& file) {
    LensTable table{};
    if (!ReadLensTable(file, table)) return "no lens entry can be read";
    // The loop is bounded by both count and kLensTableCapacity, so a count larger than the
    // capacity stops at the array's end; the first usable entry ends the search.
    for (int32_t i = 0; i < table.count && i < kLensTableCapacity; ++i) {
        if (IsUsableLens(table.entries[static_cast<std::size_t>(i)])) return {};
    }
    return "no usable lens entry";
}

// Every line as the program writes it: a line it would not read back is damage.
std::string ReadPenFile(const fs::path& file) {
    const std::optional<std::string> text = ReadTextFile(file);
    if (!text) return "cannot be opened";
    // Parsing and formatting again must reproduce the exact text, so any line the formatter would
    // write differently counts as damage.
    return FormatPenSettings(ParsePenSettings(*text)) == *text ? std::string() : std::string("does not read back whole");
}

std::string ReadCorrectionFile(const fs::path& file) {
    ScreenCorrection correction{};
    return ReadScreenCorrection(file, correction) ? std::string() : std::string("cannot be opened");
}

}  // namespace

std::vector<std::string> CheckDataFolder(const fs::path& folder) {
    const DataFile files[] = {
        {kParamFileName, true, Binary<ParamRecord>(ReadParamRecord)},
        {kBoardLayoutFileName, true, Binary<BoardLayoutRecord>(ReadBoardLayoutRecord)},
        {kLensTableFileName, true, ReadLensFile},
        {kOptionFileName, false, Binary<OptionRecord>(ReadOptionRecord)},
        {kAlignmentFileName, false, Binary<AlignmentRecord>(ReadAlignmentRecord)},
        {kDisplayAspectFileName, false, Binary<DisplayAspectRecord>(ReadDisplayAspectRecord)},
        {kScreenCorrectionFileName, false, ReadCorrectionFile},
        {kPenSettingsFileName, false, ReadPenFile},
    };
    std::vector<std::string> problems;
    for (const DataFile& f : files) {
        const fs::path file = folder / f.name;
        std::error_code error;
        // With the error_code overload, exists answers false when the check itself fails, so such
        // a file is treated as missing. An optional file that is absent adds no line.
        if (!fs::exists(file, error)) {
            if (f.required) problems.push_back(std::string(f.name) + ": missing");
            continue;
        }
        // Each file reports only its own problem, so one bad file does not hide later ones.
        const std::string problem = f.read(file);
        if (!problem.empty()) problems.push_back(std::string(f.name) + ": " + problem);
    }
    return problems;
}

}  // namespace zp::simtool
