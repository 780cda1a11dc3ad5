/*
 * Checks quoted includes against an ordered list of layer names, lowest first. Rank gives a layer
 * its index and the tests, bench and fuzz folders a rank above every layer. LayerOf maps a path to
 * its first folder when that folder has a rank. FindUpwardIncludes records each include whose
 * layer ranks above the including file's. The tree walk applies this to every C++ file under the
 * layer folders, and FoldersOutsideTheLayers lists top-level folders whose code no layer covers.
 */
#include "tests/structure/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace zp::test {
namespace {

// Folders above every layer: production code never includes them.
const std::vector<std::string> kAboveAll = {"tests", "bench", "fuzz"};

// Only these four extensions count, so a .txt file under a layer is never read.
bool IsCppFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// Returns the whole path when it has no slash.
std::string FirstComponent(std::string_view path) {
    const std::size_t slash = path.find('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

// Position in the order, with tests/, bench/ and fuzz/ above every layer; -1 outside all of them.
int Rank(const std::vector<std::string>& layers, const std::string& name) {
    const auto it = std::find(layers.begin(), layers.end(), name);
    if (it != layers.end()) return static_cast<int>(it - layers.begin());
    // With layers {vision, workflows}, vision ranks 0 and workflows 1, while tests, bench and fuzz
    // all rank 2. None of those three is above another.
    if (std::find(kAboveAll.begin(), kAboveAll.end(), name) != kAboveAll.end()) {
        return static_cast<int>(layers.size());
    }
    return -1;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string UpwardInclude::Describe() const {
    return file + ":" + std::to_string(line) + ": includes \"" + include + "\" (" + fileLayer +
           " may not include " + includedLayer + ", a layer above it)";
}

// A path with no slash, such as a header beside the file, has no layer even when its name matches
// one.
std::string LayerOf(const std::vector<std::string>& layers, std::string_view path) {
    const std::string first = FirstComponent(path);
    if (path.find('/') == std::string_view::npos) return "";
    return Rank(layers, first) >= 0 ? first : "";
}

std::vector<UpwardInclude> FindUpwardIncludes(const std::vector<std::string>& layers,
                                              const std::string& file, std::string_view text) {
    std::vector<UpwardInclude> found;
    const std::string fileLayer = LayerOf(layers, file);
    // A file in no layer is not judged. A file under tests/, bench/ or fuzz/ has the top rank, so
    // nothing it includes can be above it.
    if (fileLayer.empty()) return found;
    const int fileRank = Rank(layers, fileLayer);

    // Anchored at the line start with only whitespace before '#', so a // comment or a string
    // literal does not match, and angle-bracket includes never do. Being static, the regex is
    // compiled once.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, kInclude)) continue;
        const std::string include = match[1].str();
        const std::string includedLayer = LayerOf(layers, include);
        if (includedLayer.empty()) continue;
        // Strictly above: an include within the same layer passes.
        if (Rank(layers, includedLayer) > fileRank) {
            found.push_back({file, number, include, fileLayer, includedLayer});
        }
    }
    return found;
}

// Walks only the listed layers, in their order, and sorts each layer's files. Reports therefore
// come out in a fixed order, by layer and then by path.
std::vector<UpwardInclude> FindUpwardIncludesInTree(const std::vector<std::string>& layers,
                                                    const std::filesystem::path& root) {
    std::vector<UpwardInclude> found;
    for (const std::string& layer : layers) {
        const std::filesystem::path folder = root / layer;
        if (!std::filesystem::is_directory(folder)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && IsCppFile(entry.path())) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            // The generic form uses '/' separators, which LayerOf splits on.
            const std::string relative = std::filesystem::relative(path, root).generic_string();
            for (auto& hit : FindUpwardIncludes(layers, relative, ReadFile(path))) {
                found.push_back(std::move(hit));
            }
        }
    }
    return found;
}

// Hidden folders, layers, the folders above them and CMake build folders are skipped. A single C++
// file anywhere below is enough to list the folder.
std::vector<std::string> FoldersOutsideTheLayers(const std::vector<std::string>& layers,
                                                 const std::filesystem::path& root) {
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || Rank(layers, name) >= 0) continue;
        // A build folder has no sources of its own, only generated ones; skip CMake's.
        if (std::filesystem::exists(entry.path() / "CMakeCache.txt")) continue;
        for (const auto& file : std::filesystem::recursive_directory_iterator(entry.path())) {
            if (file.is_regular_file() && IsCppFile(file.path())) {
                outside.push_back(name);
                break;
            }
        }
    }
    // Sorted because directory_iterator gives no fixed order.
    std::sort(outside.begin(), outside.end());
    return outside;
}

}  // namespace zp::test
