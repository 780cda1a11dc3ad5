/*
 * Turns each fixed-size settings record into a file and back. Reads go through ReadRecord, which
 * lays the file's bytes over the record's current encoding and decodes the result. Writes encode
 * the record and hand the bytes to AtomicWriteFile, whose outcome FromAtomic maps onto FileResult.
 * Parameter and option reads add content checks after a full read. When a read fails, each Load
 * function takes its own fallback: option defaults written back, alignment defaults kept in memory
 * only, or a display aspect file made from the screen size, and that only when no file exists.
 */
#include "settings/data_files.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/record_codec.h"

namespace zp {
namespace {

// Maps the atomic writer's outcome onto the shared result codes; a value outside the three named
// cases falls through to CannotOpen.
FileResult FromAtomic(AtomicWriteResult result) {
    switch (result) {
        case AtomicWriteResult::Ok: return FileResult::Ok;
        case AtomicWriteResult::CannotCreate: return FileResult::CannotOpen;
        case AtomicWriteResult::ShortWrite: return FileResult::ShortWrite;
    }
    return FileResult::CannotOpen;
}

// Reads the file over the record's own encoding, so that a short file changes only the fields
// its bytes cover. Answers 1 (cannot open), 2 (short) or 0.
template <std::size_t Size, typename Record, typename Encode, typename Decode>
FileResult ReadRecord(const std::filesystem::path& file, Record& record, Encode encode, Decode decode) {
    // Starting from the record's own encoding is what lets a short file keep the later fields:
    // with a 10-byte file, bytes 0 to 9 come from the file and every later byte from the record as
    // it was. The decoder then runs over all the bytes, so its repairs also apply to the fields
    // the file did not cover.
    std::array<uint8_t, Size> bytes = encode(record);
    std::array<uint8_t, Size> read{};
    const std::ptrdiff_t count = ReadFilePrefix(file, read);
    // A negative count is the reader's sign of failure; the record is still untouched at this
    // point, since nothing has been assigned yet.
    if (count < 0) return FileResult::CannotOpen;
    std::copy_n(read.begin(), count, bytes.begin());
    record = decode(std::span<const uint8_t, Size>(bytes));
    return static_cast<std::size_t>(count) < Size ? FileResult::ShortOrInvalid : FileResult::Ok;
}

bool IsGainLevel(int32_t level) { return level >= kMinGainLevel && level <= kMaxGainLevel; }

}  // namespace

// The final return covers a value outside the enumerators, such as one cast from an int.
const char* FileResultMeaning(FileResult result) {
    switch (result) {
        case FileResult::Ok: return "success";
        case FileResult::CannotOpen: return "the file cannot be opened or created";
        case FileResult::ShortOrInvalid: return "fewer bytes than the record size, or invalid content";
        case FileResult::ShortWrite: return "fewer bytes written than the record size";
        case FileResult::EmptyText: return "a text field is empty";
    }
    return "unknown result";
}

FileResult ReadParamRecord(const std::filesystem::path& file, ParamRecord& record) {
    const FileResult result =
        ReadRecord<kParamRecordSize>(file, record, EncodeParamRecord, DecodeParamRecord);
    // A short read returns here before the text check, so an empty text in a short file is
    // reported as ShortOrInvalid. On EmptyText the record already holds the decoded values.
    if (result != FileResult::Ok) return result;
    for (const char16_t* text : {record.companyName.data(), record.productName.data(),
                                 record.sensorVidPid.data(), record.sensorUserName.data(),
                                 record.sensorDefName.data()}) {
        if (text[0] == u'\0') return FileResult::EmptyText;
    }
    return FileResult::Ok;
}

FileResult WriteParamRecord(const std::filesystem::path& file, const ParamRecord& record) {
    return FromAtomic(AtomicWriteFile(file, EncodeParamRecord(record)));
}

FileResult ReadOptionRecord(const std::filesystem::path& file, OptionRecord& record) {
    const FileResult result =
        ReadRecord<kOptionRecordSize>(file, record, EncodeOptionRecord, DecodeOptionRecord);
    if (result != FileResult::Ok) return result;
    // Both gain levels must lie in the allowed range and agree. When this fails, the record has
    // already been overwritten with the decoded values.
    if (!IsGainLevel(record.alignGainLevel) || !IsGainLevel(record.findGainLevel) ||
        record.alignGainLevel != record.findGainLevel) {
        return FileResult::ShortOrInvalid;
    }
    return FileResult::Ok;
}

FileResult WriteOptionRecord(const std::filesystem::path& file, const OptionRecord& record) {
    return FromAtomic(AtomicWriteFile(file, EncodeOptionRecord(record)));
}

FileResult ReadAlignmentRecord(const std::filesystem::path& file, AlignmentRecord& record) {
    return ReadRecord<kAlignmentRecordSize>(file, record, EncodeAlignmentRecord, DecodeAlignmentRecord);
}

FileResult WriteAlignmentRecord(const std::filesystem::path& file, const AlignmentRecord& record) {
    return FromAtomic(AtomicWriteFile(file, EncodeAlignmentRecord(record)));
}

FileResult ReadBoardLayoutRecord(const std::filesystem::path& file, BoardLayoutRecord& record) {
    return ReadRecord<kBoardLayoutRecordSize>(file, record, EncodeBoardLayoutRecord,
                                              DecodeBoardLayoutRecord);
}

FileResult WriteBoardLayoutRecord(const std::filesystem::path& file, const BoardLayoutRecord& record) {
    return FromAtomic(AtomicWriteFile(file, EncodeBoardLayoutRecord(record)));
}

FileResult ReadDisplayAspectRecord(const std::filesystem::path& file, DisplayAspectRecord& record) {
    return ReadRecord<kDisplayAspectRecordSize>(file, record, EncodeDisplayAspectRecord,
                                                DecodeDisplayAspectRecord);
}

FileResult WriteDisplayAspectRecord(const std::filesystem::path& file, const DisplayAspectRecord& record) {
    return FromAtomic(AtomicWriteFile(file, EncodeDisplayAspectRecord(record)));
}

FileResult LoadOptionRecord(const std::filesystem::path& file, OptionRecord& record) {
    const FileResult result = ReadOptionRecord(file, record);
    if (result != FileResult::Ok) {
        // The failed read may have overwritten part of the record, so it is reset to the defaults
        // before being written back. The caller still gets the read's result, not the write's.
        record = OptionRecord{};
        (void)WriteOptionRecord(file, record);
    }
    return result;
}

FileResult LoadAlignmentRecord(const std::filesystem::path& file, AlignmentRecord& record) {
    const FileResult result = ReadAlignmentRecord(file, record);
    if (result != FileResult::Ok) record = AlignmentRecord{};
    return result;
}

FileResult LoadDisplayAspectRecord(const std::filesystem::path& file, DisplayAspectRecord& record,
                                   int screenWidth, int screenHeight) {
    const FileResult result = ReadDisplayAspectRecord(file, record);
    std::error_code error;
    // Only a file that is not there is created; an unreadable one is left for the user to mend.
    if (result == FileResult::CannotOpen && !std::filesystem::exists(file, error) && !error) {
        record = DisplayAspectRecord{static_cast<float>(screenWidth),
                                     static_cast<float>(screenHeight), 1};
        (void)WriteDisplayAspectRecord(file, record);
    }
    return result;
}

}  // namespace zp
