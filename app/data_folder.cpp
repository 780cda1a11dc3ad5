#include "app/data_folder.h"

#include <cstdlib>
#include <system_error>

#include "settings/data_files.h"

namespace zp {

namespace fs = std::filesystem;

fs::path DefaultUserDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "zorvanepen";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "zorvanepen";
}

std::optional<fs::path> PrepareDataFolder(const DataFolderPlaces& places, std::string& error) {
    std::error_code ec;
    if (!places.programFolder.empty() && fs::is_regular_file(places.programFolder / kParamFileName, ec)) {
        return places.programFolder;
    }
    fs::create_directories(places.userDataFolder, ec);
    if (ec || !fs::is_directory(places.userDataFolder)) {
        error = "cannot create " + places.userDataFolder.string() + ": " + ec.message();
        return std::nullopt;
    }
    if (!places.installedDefaults.empty() && fs::is_directory(places.installedDefaults, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(places.installedDefaults, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const fs::path target = places.userDataFolder / entry.path().filename();
            if (fs::exists(target, ec)) continue;
            std::error_code copyError;
            fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, copyError);
        }
    }
    return places.userDataFolder;
}

}  // namespace zp
