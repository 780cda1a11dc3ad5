// The include check behind the layer order: a file of one layer may include its own layer and
// the layers below it, never one above. Layers are the repository's top-level folders, lowest
// first; tests/ and bench/ sit above all of them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zp::test {

struct UpwardInclude {
    std::string file;     // relative to the tree's root
    int line = 0;         // 1-based
    std::string include;  // as written between the quotes
    std::string fileLayer;
    std::string includedLayer;

    std::string Describe() const;
};

// The layer a path of the tree belongs to (its first component), or "" for a path outside every
// layer (a standard or Qt header, a header beside the file, a generated file).
std::string LayerOf(const std::vector<std::string>& layers, std::string_view path);

// The quoted includes of one file's text that name a layer above the file's own, or tests/ or
// bench/. Lines commented out with // are not includes.
std::vector<UpwardInclude> FindUpwardIncludes(const std::vector<std::string>& layers,
                                              const std::string& file, std::string_view text);

// Every C++ source and header under the layer folders of `root`.
std::vector<UpwardInclude> FindUpwardIncludesInTree(const std::vector<std::string>& layers,
                                                    const std::filesystem::path& root);

// Top-level folders of `root` holding C++ sources that are neither layers nor tests/ or bench/:
// code there would escape the check.
std::vector<std::string> FoldersOutsideTheLayers(const std::vector<std::string>& layers,
                                                 const std::filesystem::path& root);

}  // namespace zp::test
