// The string table: every user-visible text by its number. The built-in table is US English;
// a language pack replaces or adds entries by the same numbers.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace zp {

// Texts are read with the same limit everywhere, so a translation cannot overflow a caller
// that keeps a text of fixed size.
inline constexpr std::size_t kStringLimit = 259;

class StringTable {
public:
    StringTable() = default;

    // The text of an id (UTF-8), cut to kStringLimit characters; empty when the id is missing.
    std::string Text(int id) const;
    bool Has(int id) const;
    void Set(int id, std::string text);
    std::size_t Size() const { return texts_.size(); }
    const std::map<int, std::string>& Entries() const { return texts_; }

private:
    std::map<int, std::string> texts_;
};

// The program's own US English table. Built once; safe to read from any thread.
const StringTable& BuiltinStringTable();

// The first `limit` characters (code points) of a UTF-8 text.
std::string CutToCharacters(std::string_view utf8, std::size_t limit);

// Ids with a role outside the message tables.
namespace text_id {
inline constexpr int kDetailsButton = 9009;
inline constexpr int kModeNameFirst = 20000;  // + mode value 0 … 8
inline constexpr int kClose = 20010;
inline constexpr int kAccuracyStateFirst = 20101;  // + accuracy state 0 … 4
inline constexpr int kPromptFirst = 20200;
inline constexpr int kExitNotice = 10050;
inline constexpr int kConfirmClose = 10060;
inline constexpr int kSystemError = 10001;
inline constexpr int kFileError = 10003;
inline constexpr int kCoverage = 10024;
inline constexpr int kAccuracyReport = 20400;
inline constexpr int kSystemAspect = 20401;
// The camera choice offered at start-up in place of a missing sensor: title, text, buttons.
inline constexpr int kChooseSensorTitle = 21200;
inline constexpr int kChooseSensorText = 21201;
inline constexpr int kChooseSensorOk = 21202;
inline constexpr int kChooseSensorCancel = 21203;
}  // namespace text_id

}  // namespace zp
