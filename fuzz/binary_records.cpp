// The five binary records, read as the program reads their files: the file's bytes over the
// record's own encoding (a short file changes only the fields it covers), then decoded. A
// record read back and saved again must read back the same.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "settings/record_codec.h"
#include "settings/wide_text.h"

namespace {

template <std::size_t Size, typename Record, typename Encode, typename Decode>
Record ReadOver(const uint8_t* data, std::size_t size, Encode encode, Decode decode) {
    std::array<uint8_t, Size> bytes = encode(Record{});
    std::copy_n(data, std::min(size, Size), bytes.begin());
    return decode(std::span<const uint8_t, Size>(bytes));
}

template <std::size_t Size, typename Record, typename Encode, typename Decode>
void CheckRecord(const uint8_t* data, std::size_t size, Encode encode, Decode decode) {
    const Record record = ReadOver<Size, Record>(data, size, encode, decode);
    const std::array<uint8_t, Size> saved = encode(record);
    const std::array<uint8_t, Size> savedAgain = encode(decode(std::span<const uint8_t, Size>(saved)));
    if (saved != savedAgain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    CheckRecord<kOptionRecordSize, OptionRecord>(data, size, EncodeOptionRecord, DecodeOptionRecord);
    CheckRecord<kParamRecordSize, ParamRecord>(data, size, EncodeParamRecord, DecodeParamRecord);
    CheckRecord<kAlignmentRecordSize, AlignmentRecord>(data, size, EncodeAlignmentRecord, DecodeAlignmentRecord);
    CheckRecord<kBoardLayoutRecordSize, BoardLayoutRecord>(data, size, EncodeBoardLayoutRecord,
                                                           DecodeBoardLayoutRecord);
    CheckRecord<kDisplayAspectRecordSize, DisplayAspectRecord>(data, size, EncodeDisplayAspectRecord,
                                                               DecodeDisplayAspectRecord);

    // The parameter texts are shown and compared as UTF-8.
    const ParamRecord param =
        ReadOver<kParamRecordSize, ParamRecord>(data, size, EncodeParamRecord, DecodeParamRecord);
    std::size_t total = 0;
    total += ToUtf8(param.companyName).size() + ToUtf8(param.productName).size();
    total += ToUtf8(param.sensorVidPid).size() + ToUtf8(param.sensorUserName).size();
    total += ToUtf8(param.sensorDefName).size();
    // Each UTF-16 unit becomes at most three bytes.
    if (total > 3 * (2 * kNameTextCapacity + 3 * kSensorTextCapacity)) std::abort();
    return 0;
}
