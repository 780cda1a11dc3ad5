// What the settings dialogs read and change: the application's records, the files they are
// written to, the autostart folders, and the fixed texts of the version box.
#pragma once

#include <QIcon>
#include <filesystem>
#include <string>

#include "settings/autorun.h"
#include "settings/data_files.h"
#include "settings/pen_settings.h"
#include "settings/records.h"
#include "text/string_table.h"

namespace zp {

struct DialogContext {
    DialogContext(const StringTable& table, OptionRecord& optionRecord, DisplayAspectRecord& aspectRecord)
        : strings(table), options(optionRecord), displayAspect(aspectRecord) {}

    const StringTable& strings;
    OptionRecord& options;
    DisplayAspectRecord& displayAspect;
    std::filesystem::path optionFile = kOptionFileName;
    std::filesystem::path displayAspectFile = kDisplayAspectFileName;
    PenSettings* pen = nullptr;  // the pen button dialog's settings; null: that dialog shows nothing
    std::filesystem::path penFile = kPenSettingsFileName;
    AutorunFolders autorunFolders = DefaultAutorunFolders();
    std::string companyName;  // UTF-8, from the parameter record
    std::string productName;
    QIcon icon;  // the application icon; null: none
};

}  // namespace zp
