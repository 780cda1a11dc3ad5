/*
 * Picks the folder the program works in and prepares it. PrepareDataFolder takes the executable's
 * folder when the parameter file is there; otherwise it takes the user's folder, creating it and
 * copying in each default it lacks. ProcessDataFolderPlaces builds the three places from Qt's
 * paths, and EnterDataFolder runs the preparation and then changes the current directory. Problems
 * come back as text in the choice rather than stopping the run, so a partly filled folder can
 * still be used.
 */
#include "platform/data_folder.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <system_error>

namespace zp {

namespace fs = std::filesystem;

DataFolderChoice PrepareDataFolder(const DataFolderPlaces& places) {
    DataFolderChoice choice;
    std::error_code error;
    // An error while testing reads as "not a file", so the user's folder is chosen; nothing is
    // copied into the executable's folder.
    if (fs::is_regular_file(places.programFolder / kParamFileName, error)) {
        choice.folder = places.programFolder;
        return choice;
    }
    choice.folder = places.userFolder;
    fs::create_directories(places.userFolder, error);
    if (error) {
        choice.problem = "cannot create " + places.userFolder.string() + ": " + error.message();
        return choice;
    }
    // A missing or unreadable defaults folder is no problem: the user's folder is returned as it
    // is.
    if (places.defaultsFolder.empty() || !fs::is_directory(places.defaultsFolder, error)) {
        return choice;
    }
    fs::recursive_directory_iterator it(places.defaultsFolder, error);
    // Advancing with increment(error) ends the walk without an exception when a subfolder cannot
    // be read; that error is reported after the loop.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The defaults tree is mirrored, e.g. defaults/help/en.html goes to
        // userFolder/help/en.html.
        const fs::path relative = fs::relative(it->path(), places.defaultsFolder, error);
        if (error) {
            break;
        }
        const fs::path target = places.userFolder / relative;
        // Kept apart from error, so one item that fails does not stop the walk; only the first
        // such failure is recorded.
        std::error_code itemError;
        if (it->is_directory(itemError)) {
            fs::create_directories(target, itemError);
        } else if (it->is_regular_file(itemError) && !fs::exists(target, itemError)) {
            if (fs::copy_file(it->path(), target, fs::copy_options::skip_existing, itemError)) {
                ++choice.filesCopied;
            }
        }
        if (itemError && choice.problem.empty()) {
            choice.problem = "cannot copy " + it->path().string() + ": " + itemError.message();
        }
    }
    // A failed walk is reported only when no item has already set the problem.
    if (error && choice.problem.empty()) {
        choice.problem = "cannot read " + places.defaultsFolder.string() + ": " + error.message();
    }
    return choice;
}

DataFolderPlaces ProcessDataFolderPlaces() {
    DataFolderPlaces places;
    const fs::path program = QCoreApplication::applicationDirPath().toStdString();
    places.programFolder = program;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    places.userFolder = fs::path(data.toStdString()) / "zorvanepen";
    // The defaults sit beside the executable's parent folder, e.g. /usr/bin gives
    // /usr/share/zorvanepen.
    places.defaultsFolder = program.parent_path() / "share" / "zorvanepen";
    return places;
}

bool EnterDataFolder(const DataFolderPlaces& places, DataFolderChoice& choice) {
    choice = PrepareDataFolder(places);
    std::error_code error;
    // Runs even when preparation set a problem; true means only that the folder was entered, and a
    // failure here replaces any earlier problem.
    fs::current_path(choice.folder, error);
    if (error) {
        choice.problem = "cannot enter " + choice.folder.string() + ": " + error.message();
        return false;
    }
    return true;
}

}  // namespace zp
