// A reader for the INF files of driver packages: sections of lines, each line's text in the
// compact form the setup functions give (fields joined by commas, the key left out, quotes
// and surrounding blanks removed, %strings% substituted).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// Reads a whole file; false when it cannot be read completely.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents);

class InfFile {
public:
    // Reads an INF in UTF-16LE (with its byte order mark), UTF-8 or plain 8-bit text.
    static std::optional<InfFile> Load(const std::filesystem::path& path);
    // The same for a file's bytes already read.
    static InfFile FromBytes(std::string_view bytes);
    static InfFile Parse(std::string_view text);

    // The lines of a section (names compare without regard to case); nullptr when missing.
    const std::vector<std::string>* Section(std::string_view name) const;

private:
    std::map<std::string, std::vector<std::string>> sections_;  // key: lower-case name
};

}  // namespace zp
