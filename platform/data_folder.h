// The data folder: data files, help documents, language packs and the splash picture. The
// executable's own folder when it holds the parameter file (build trees, portable installs),
// otherwise the user's folder, filled on first start with the installed defaults. The program
// makes it the current directory and opens every file by bare name.
#pragma once

#include <filesystem>
#include <string>

namespace zp {

inline constexpr char kParamFileName[] = "zorvane_param.zvd";

struct DataFolderPlaces {
    std::filesystem::path programFolder;  // the executable's folder
    std::filesystem::path userFolder;     // ~/.local/share/zorvanepen
    std::filesystem::path defaultsFolder; // <prefix>/share/zorvanepen
};

struct DataFolderChoice {
    std::filesystem::path folder;
    int filesCopied = 0;  // defaults copied into the user's folder by this call
    std::string problem;  // what went wrong preparing the folder; empty when nothing did
};

// Chooses the folder and, for the user's folder, creates it and copies in every default file it
// does not hold yet (a file the user has is never replaced).
DataFolderChoice PrepareDataFolder(const DataFolderPlaces& places);

// The places of this process (needs a QCoreApplication).
DataFolderPlaces ProcessDataFolderPlaces();

// PrepareDataFolder, then makes the folder the current directory. False when it cannot be
// entered (the reason in `choice.problem`).
bool EnterDataFolder(const DataFolderPlaces& places, DataFolderChoice& choice);

}  // namespace zp
