// Replays saved inputs through a fuzz target in the ordinary build, so that every seed and every
// input that once crashed a reader is run again by the test suite.
//
//     fuzz_<target> FOLDER_OR_FILE ...
//
// A folder runs every regular file in it (sorted, so output is stable). A missing folder counts as
// empty: the crash folder of a target exists only once something was found. Answers 0 when every
// input ran; a crash, a leak or undefined behaviour ends the run the way it would end the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& where) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_regular_file(where, error)) return {where};
    if (!std::filesystem::is_directory(where, error)) return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(where, error)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

bool ReadBytes(const std::filesystem::path& file, std::vector<uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string read = text.str();
    bytes.assign(read.begin(), read.end());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER_OR_FILE ...\n", argv[0]);
        return 2;
    }
    std::size_t ran = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& input : InputsOf(argv[i])) {
            std::vector<uint8_t> bytes;
            if (!ReadBytes(input, bytes)) {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 1;
            }
            std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
            std::fflush(stdout);
            // A copy of exactly the input's size, so that reading one byte past it is caught.
            std::vector<uint8_t> exact(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
            ++ran;
        }
    }
    std::printf("%zu inputs replayed\n", ran);
    // A seed folder without inputs would test nothing.
    return ran == 0 ? 1 : 0;
}
