// The check the text-file targets share: what the program would write back after reading a
// file must read back as the same text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zp::fuzz {

inline void ExpectSameText(const std::string& written, const std::string& writtenAgain) {
    if (written == writtenAgain) return;
    std::fprintf(stderr, "written:\n%s\nread back and written again:\n%s\n", written.c_str(),
                 writtenAgain.c_str());
    std::abort();
}

}  // namespace zp::fuzz
