/*
 * Picks the data folder: the program folder when it already holds the parameter record, otherwise
 * the user folder, created and topped up from the installed defaults. Each default that could not
 * be copied and each required file that is still missing becomes a problem line rather than an
 * error, so the program can still start.
 */
#include "app/data_folder.h"

#include <cstdlib>
#include <system_error>

#include "app/shipped_files.h"
#include "settings/data_files.h"

namespace zp {

namespace fs = std::filesystem;

fs::path DefaultUserDataFolder() {
    // Only an absolute XDG_DATA_HOME counts; an empty or relative one falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "zorvanepen";
    }
    const char* home = std::getenv("HOME");
    // Without HOME the path is relative to the current folder.
    return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "zorvanepen";
}

namespace {

// Without these the program stops at start-up; the others it makes or does without.
constexpr const char* kRequiredFiles[] = {kParamFileName, kBoardLayoutFileName, kLensTableFileName};

void Note(std::vector<std::string>* problems, std::string line) {
    if (problems != nullptr) problems->push_back(std::move(line));
}

}  // namespace

std::optional<fs::path> PrepareDataFolder(const DataFolderPlaces& places, std::string& error,
                                          std::vector<std::string>* problems) {
    std::error_code ec;
    // The error code keeps an unreadable program folder from throwing; such a folder then counts
    // as not holding the record.
    if (!places.programFolder.empty() && fs::is_regular_file(places.programFolder / kParamFileName, ec)) {
        return places.programFolder;
    }
    fs::create_directories(places.userDataFolder, ec);
    // The is_directory check also rejects a path that exists but is not a folder.
    if (ec || !fs::is_directory(places.userDataFolder)) {
        error = "cannot create " + places.userDataFolder.string() + ": " + ec.message();
        return std::nullopt;
    }
    if (!places.installedDefaults.empty() && fs::is_directory(places.installedDefaults, ec)) {
        std::vector<std::string> copyProblems;
        UpdateShippedFiles(places.installedDefaults, places.userDataFolder, copyProblems);
        for (std::string& line : copyProblems) Note(problems, std::move(line));
    } else if (!places.installedDefaults.empty()) {
        Note(problems, "the installed defaults " + places.installedDefaults.string() + " are missing");
    }
    for (const char* name : kRequiredFiles) {
        if (fs::exists(places.userDataFolder / name, ec)) continue;
        Note(problems, (places.userDataFolder / name).string() + " is missing and there is no default " +
                           (places.installedDefaults / name).string());
    }
    return places.userDataFolder;
}

}  // namespace zp
