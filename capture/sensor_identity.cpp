#include "capture/sensor_identity.h"

#include <algorithm>

namespace zp {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The comparison works on fixed-size copies, so longer texts are compared by their start.
std::string_view Cut(std::string_view text) { return text.substr(0, std::min(text.size(), kIdentityTextCapacity)); }

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    return LowerAscii(Cut(text)).find(LowerAscii(Cut(part))) != std::string::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return LowerAscii(Cut(a)) == LowerAscii(Cut(b)); }

}  // namespace zp
