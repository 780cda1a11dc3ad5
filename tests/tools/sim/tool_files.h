// What the tests that run zorvanepen-sim as a program read: the build's folders from the
// environment, and whole files the run wrote.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zp::test {

// The variable's value, "" when unset (ZP_BIN_DIR and ZP_SOURCE_DIR are set by the build).
inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The whole file, "" when it cannot be read.
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zp::test
