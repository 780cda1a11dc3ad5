/*
 * Stores the id-to-text map and cuts every text read from it to kStringLimit code points, counting
 * UTF-8 lead bytes so that a cut never splits a character.
 */
#include "text/string_table.h"

#include <utility>

namespace zp {

std::string CutToCharacters(std::string_view utf8, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A continuation byte never starts a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Cuts just before the character after the limit: "Grüße" with limit 3 gives "Grü",
            // with "ü" whole.
            if (characters == limit) {
                return std::string(utf8.substr(0, i));
            }
            ++characters;
        }
    }
    return std::string(utf8);
}

std::string StringTable::Text(int id) const {
    auto it = texts_.find(id);
    if (it == texts_.end()) {
        return {};
    }
    // The cut happens on each read, not on Set, so Entries still holds the full texts.
    return CutToCharacters(it->second, kStringLimit);
}

bool StringTable::Has(int id) const { return texts_.count(id) != 0; }

// A second Set for the same id replaces the first text.
void StringTable::Set(int id, std::string text) { texts_[id] = std::move(text); }

}  // namespace zp
