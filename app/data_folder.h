// Where the data files, help documents and language packs live: the program's own folder when
// it holds the parameter record (build trees, portable installs), else the user's data folder,
// filled on first start with the installed defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zp {

struct DataFolderPlaces {
    std::filesystem::path programFolder;     // the executable's folder
    std::filesystem::path userDataFolder;    // ~/.local/share/zorvanepen
    std::filesystem::path installedDefaults; // <prefix>/share/zorvanepen
};

// The user folder of this user ($XDG_DATA_HOME or ~/.local/share, then "zorvanepen").
std::filesystem::path DefaultUserDataFolder();

// Chooses the folder and, for the user folder, creates it and copies every installed default
// it does not have yet; a newer shipped document replaces a copy the user left unchanged, and
// the user's records are never replaced (app/shipped_files.h). nullopt when the user folder cannot be made; `error` then says why.
// `problems`, when given, receives one line for every default that could not be copied and for
// every data file the program needs that the folder still lacks, each naming the file.
std::optional<std::filesystem::path> PrepareDataFolder(const DataFolderPlaces& places, std::string& error,
                                                       std::vector<std::string>* problems = nullptr);

}  // namespace zp
