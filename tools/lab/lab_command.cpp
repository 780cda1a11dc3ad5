#include "lab_command.h"

#include <charconv>

namespace zp::lab {

namespace {

std::vector<LabCommand>& Table() {
    // Built on first use, so registrars in other files may run in any order.
    static std::vector<LabCommand> table;
    return table;
}

}  // namespace

const std::vector<LabCommand>& LabCommands() { return Table(); }

LabCommandRegistrar::LabCommandRegistrar(const LabCommand& command) { Table().push_back(command); }

bool ParseLabInt(const std::string& text, int& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return !text.empty() && error == std::errc() && end == last;
}

}  // namespace zp::lab
