// zorvanepen-lab: diagnostics on images and recordings. Dispatches to the commands of the
// command table (see lab_command.h).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "lab_command.h"

namespace {

constexpr const char* kProgram = "zorvanepen-lab";

std::vector<zp::lab::LabCommand> SortedCommands() {
    // Sorting a copy keeps the shared table in registration order. The sorted list is used only
    // for the help text.
    std::vector<zp::lab::LabCommand> commands = zp::lab::LabCommands();
    std::sort(commands.begin(), commands.end(),
              [](const zp::lab::LabCommand& a, const zp::lab::LabCommand& b) { return a.name < b.name; });
    return commands;
}

void PrintHelp(std::ostream& out) {
    out << "Usage: " << kProgram << " COMMAND [ARGUMENTS...]\n"
        << "       " << kProgram << " COMMAND --help\n\n"
        << "Diagnostics on camera images and recordings.\n\nCommands:\n";
    for (const zp::lab::LabCommand& c : SortedCommands()) {
        out << "  " << c.usage << "\n      " << c.summary << "\n";
    }
    out << "\nExit codes: 0 success, 1 the operation failed, 2 bad usage.\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kProgram << ": no command given; try '" << kProgram << " --help'\n";
        return zp::lab::kExitUsage;
    }
    // Help is recognised only as the first argument. After a command name, it is handled further
    // down.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(std::cout);
        return zp::lab::kExitOk;
    }
    const auto& commands = zp::lab::LabCommands();
    // This is a linear search by exact name. If two commands share a name, the one earlier in the
    // table wins.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const zp::lab::LabCommand& c) { return c.name == args[0]; });
    if (command == commands.end()) {
        std::cerr << kProgram << ": unknown command '" << args[0] << "'; try '" << kProgram << " --help'\n";
        return zp::lab::kExitUsage;
    }
    const zp::lab::LabArguments rest(args.begin() + 1, args.end());
    // A "--help" anywhere among the command's own arguments prints that command's usage instead of
    // running it. A command therefore can never receive "--help" as an ordinary argument.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        std::cout << "Usage: " << kProgram << " " << command->usage << "\n" << command->summary << "\n";
        return zp::lab::kExitOk;
    }
    // The command sees only its own arguments. Its return value becomes the process exit code.
    return command->run(rest, std::cout, std::cerr);
}
