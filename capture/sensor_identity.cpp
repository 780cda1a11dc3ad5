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

bool DeviceNameMatches(std::string_view cardName, std::string_view productName, std::string_view expected) {
    if (EqualsNoCase(cardName, expected)) return true;
    if (expected.empty()) return false;
    if (!productName.empty() && EqualsNoCase(productName, expected)) return true;
    // "<product>: <function>": the product may itself hold ": ", so every separator is tried.
    for (std::size_t at = cardName.find(": "); at != std::string_view::npos; at = cardName.find(": ", at + 1)) {
        if (EqualsNoCase(cardName.substr(0, at), expected)) return true;
    }
    // A card name of full length may end anywhere inside "<product>: ".
    if (cardName.size() == kCardNameBytes) {
        const std::string whole = LowerAscii(expected) + ": ";
        if (whole.compare(0, cardName.size(), LowerAscii(cardName)) == 0) return true;
    }
    return false;
}

}  // namespace zp
