// After a run: every data file the program keeps must still read back whole, whatever happened
// during the run (an unplugged camera, a quit in the middle of an alignment).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zp::simtool {

// One line per file that is missing though required, or present but not readable as its record
// ("zorvane_refer.zvd: fewer bytes than the record size or invalid content"); empty when all
// read back.
std::vector<std::string> CheckDataFolder(const std::filesystem::path& folder);

}  // namespace zp::simtool
