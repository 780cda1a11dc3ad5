// The command table of zorvanepen-lab. Each command lives in its own file and adds itself to
// the table with a static LabCommandRegistrar, so a new command is one new file:
//
//   namespace {
//   int RunAlign(const zp::lab::LabArguments& args, std::ostream& out, std::ostream& err) { ... }
//   const zp::lab::LabCommandRegistrar registrar{{"align", "align RECORDING", "maps ...", RunAlign}};
//   }
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zp::lab {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed (unreadable input, ...)
inline constexpr int kExitUsage = 2;   // bad command line

// The command's own arguments, without the program and command names.
using LabArguments = std::vector<std::string>;

struct LabCommand {
    std::string_view name;
    std::string_view usage;    // e.g. "corners IMAGE COLUMNS ROWS"
    std::string_view summary;  // one line for the command list
    int (*run)(const LabArguments& args, std::ostream& out, std::ostream& err);
};

// All registered commands, in no particular order.
const std::vector<LabCommand>& LabCommands();

struct LabCommandRegistrar {
    explicit LabCommandRegistrar(const LabCommand& command);
};

// Reads a whole decimal int from text; false for anything else (sign, spaces, overflow, junk).
bool ParseLabInt(const std::string& text, int& value);

}  // namespace zp::lab
