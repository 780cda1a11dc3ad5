// Reading and writing the binary data files: result codes, start-up fallbacks, and files that
// stay whole when a write fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "settings/atomic_file.h"
#include "settings/data_files.h"
#include "settings/record_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

using test::GetI32;
using test::PutI32;
using test::ReadBytes;
using test::WriteBytes;

// Each test works in its own temporary folder; File() names a path inside it.
class DataFiles : public testing::Test {
protected:
    std::filesystem::path File(const char* name) const { return folder_ / name; }
    test::TempFolder folder_;
};

ParamRecord NamedParams() {
    ParamRecord p;
    SetWideText(p.companyName, "Zorvane");
    SetWideText(p.productName, "Pennix 100");
    return p;
}

// Seven 32-bit integers at 4-byte steps make the 28-byte option file; size then cuts or pads it,
// e.g. 27 leaves the last integer one byte short.
std::vector<uint8_t> OptionBytesFor(std::array<int32_t, 7> values, std::size_t size = 28) {
    std::vector<uint8_t> bytes(28, 0);
    for (std::size_t i = 0; i < 7; ++i) PutI32(bytes, 4 * i, values[i]);
    bytes.resize(size);
    return bytes;
}

// The option file as start-up meets it: what the read answers and what is in the file after.
struct OptionCase {
    const char* name;
    std::vector<uint8_t> stored;  // empty: no file
    FileResult result;
    int32_t gainLevel;  // in memory after start-up
    bool defaultsWritten;
};

class OptionStartup : public DataFiles, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionStartup, ReadsOrFallsBackToWrittenDefaults) {
    const OptionCase& c = GetParam();
    const auto file = File(kOptionFileName);
    if (!c.stored.empty()) WriteBytes(file, c.stored);
    OptionRecord record;
    // Both levels start at 4 so the test sees whether the load overwrote them.
    record.alignGainLevel = record.findGainLevel = 4;  // whatever was in memory before
    EXPECT_EQ(LoadOptionRecord(file, record), c.result);
    EXPECT_EQ(record.alignGainLevel, c.gainLevel);
    EXPECT_EQ(record.findGainLevel, c.gainLevel);
    const std::vector<uint8_t> after = ReadBytes(file);
    if (c.defaultsWritten) {
        // Every fallback case rewrites the file with the same default bytes, in which both level
        // fields are 1.
        EXPECT_EQ(after, OptionBytesFor({0, 1, 0, 1, 1, 0, 0}));
    } else {
        EXPECT_EQ(after, c.stored);
    }
}

// The fourth and fifth integers are the two levels: equal 3 or 4 are taken as read, while unequal,
// 0 or 5 levels, a missing file or a 27-byte file all give level 1 and written defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionStartup,
    testing::Values(OptionCase{"Good", OptionBytesFor({1, 0, 1, 3, 3, 1, 0}), FileResult::Ok, 3, false},
                    OptionCase{"Missing", {}, FileResult::CannotOpen, 1, true},
                    OptionCase{"LevelsDiffer", OptionBytesFor({0, 1, 0, 2, 3, 0, 0}), FileResult::ShortOrInvalid, 1, true},
                    OptionCase{"Short27", OptionBytesFor({0, 1, 0, 2, 2, 0, 0}, 27), FileResult::ShortOrInvalid, 1, true},
                    OptionCase{"LevelZero", OptionBytesFor({0, 1, 0, 0, 0, 0, 0}), FileResult::ShortOrInvalid, 1, true},
                    OptionCase{"LevelFive", OptionBytesFor({0, 1, 0, 5, 5, 0, 0}), FileResult::ShortOrInvalid, 1, true},
                    OptionCase{"LongerFileReadsItsRecord", [] {
                                   // Bytes beyond the first 28 are ignored and the file is left as
                                   // it was.
                                   auto b = OptionBytesFor({0, 1, 0, 4, 4, 0, 0});
                                   b.push_back(0xAA);
                                   return b;
                               }(), FileResult::Ok, 4, false}),
    [](const testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.name); });

TEST_F(DataFiles, ParamRecordRoundTripsThroughItsFile) {
    ParamRecord p = NamedParams();
    p.frequency = 50;
    p.thresholdStages[3].channel = 1;
    ASSERT_EQ(WriteParamRecord(File(kParamFileName), p), FileResult::Ok);
    // The encoded parameter record takes 3152 bytes on disk.
    EXPECT_EQ(ReadBytes(File(kParamFileName)).size(), 3152u);
    ParamRecord back;
    ASSERT_EQ(ReadParamRecord(File(kParamFileName), back), FileResult::Ok);
    // Comparing encodings checks every field at once, texts included.
    EXPECT_EQ(EncodeParamRecord(back), EncodeParamRecord(p));
}

struct ParamReadCase {
    const char* name;
    std::size_t size;            // bytes kept from a good file
    std::size_t emptiedText;     // offset of a text made empty, 0 for none
    FileResult result;
};

class ParamRead : public DataFiles, public testing::WithParamInterface<ParamReadCase> {};

TEST_P(ParamRead, AnswersTheDocumentedCode) {
    // Starts from a good encoding, optionally zeroes two bytes at emptiedText, then truncates to
    // the row's size.
    std::vector<uint8_t> bytes = [] {
        const ParamBytes b = EncodeParamRecord(NamedParams());
        return std::vector<uint8_t>(b.begin(), b.end());
    }();
    if (GetParam().emptiedText) {
        bytes[GetParam().emptiedText] = 0;
        bytes[GetParam().emptiedText + 1] = 0;
    }
    bytes.resize(GetParam().size);
    WriteBytes(File(kParamFileName), bytes);
    ParamRecord record;
    EXPECT_EQ(ReadParamRecord(File(kParamFileName), record), GetParam().result);
}

// Even one byte missing gives ShortOrInvalid; full-size files whose product, company or sensor
// name was emptied give EmptyText.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamRead,
    testing::Values(ParamReadCase{"Good", 3152, 0, FileResult::Ok},
                    ParamReadCase{"OneByteShort", 3151, 0, FileResult::ShortOrInvalid},
                    ParamReadCase{"Empty", 0, 0, FileResult::ShortOrInvalid},
                    ParamReadCase{"ProductNameOnlyTerminator", 3152, 1060, FileResult::EmptyText},
                    ParamReadCase{"CompanyNameOnlyTerminator", 3152, 548, FileResult::EmptyText},
                    ParamReadCase{"SensorDefNameEmpty", 3152, 2612, FileResult::EmptyText}),
    [](const testing::TestParamInfo<ParamReadCase>& param) { return std::string(param.param.name); });

TEST_F(DataFiles, MissingFilesAnswerOne) {
    ParamRecord p;
    BoardLayoutRecord b;
    DisplayAspectRecord d;
    AlignmentRecord a;
    OptionRecord o;
    EXPECT_EQ(ReadParamRecord(File(kParamFileName), p), FileResult::CannotOpen);
    EXPECT_EQ(ReadBoardLayoutRecord(File(kBoardLayoutFileName), b), FileResult::CannotOpen);
    EXPECT_EQ(ReadDisplayAspectRecord(File(kDisplayAspectFileName), d), FileResult::CannotOpen);
    EXPECT_EQ(ReadAlignmentRecord(File(kAlignmentFileName), a), FileResult::CannotOpen);
    EXPECT_EQ(ReadOptionRecord(File(kOptionFileName), o), FileResult::CannotOpen);
    // A folder where a file is expected cannot be read either.
    std::filesystem::create_directory(File("folder.zvd"));
    EXPECT_EQ(ReadBoardLayoutRecord(File("folder.zvd"), b), FileResult::CannotOpen);
    EXPECT_EQ(test::FolderEntries(folder_.Path()).size(), 1u) << "reads create nothing";
}

TEST_F(DataFiles, ShortBoardLayoutKeepsWhatWasRead) {
    std::vector<uint8_t> bytes(8, 0);
    PutI32(bytes, 0, 10);
    PutI32(bytes, 4, 20);
    WriteBytes(File(kBoardLayoutFileName), bytes);
    BoardLayoutRecord b;
    // The read reports the short file but still stores the two integers it got, 10 and 20.
    EXPECT_EQ(ReadBoardLayoutRecord(File(kBoardLayoutFileName), b), FileResult::ShortOrInvalid);
    EXPECT_EQ(b.xOffset, 10);
    EXPECT_EQ(b.yOffset, 20);
    EXPECT_EQ(b.cellWidth, 100);  // beyond the end of the file: as before
    EXPECT_EQ(b.cellHeight, 100);
}

TEST_F(DataFiles, AlignmentMissingOrShortGivesDefaultsNotWritten) {
    AlignmentRecord a;
    a.grade = 4;
    // On a missing file the load resets to defaults (grade 0, lensIndex -1, aspect 4:3) and does
    // not create the file.
    EXPECT_EQ(LoadAlignmentRecord(File(kAlignmentFileName), a), FileResult::CannotOpen);
    EXPECT_EQ(a.grade, 0);
    EXPECT_EQ(a.lensIndex, -1);
    EXPECT_EQ(a.displayAspect, cv::Point2f(4.0f, 3.0f));
    EXPECT_FALSE(std::filesystem::exists(File(kAlignmentFileName)));

    AlignmentRecord good;
    good.grade = 4;
    good.pointSet.count = 12;
    good.lensIndex = 1;
    const AlignmentBytes bytes = EncodeAlignmentRecord(good);
    // The encoding less its last byte makes a short file; the full alignment encoding is therefore
    // 808 bytes.
    WriteBytes(File(kAlignmentFileName), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(LoadAlignmentRecord(File(kAlignmentFileName), a), FileResult::ShortOrInvalid);
    EXPECT_EQ(a.grade, 0);
    EXPECT_EQ(a.pointSet.count, 0);
    // A short alignment file is not rewritten: it still holds 807 bytes.
    EXPECT_EQ(ReadBytes(File(kAlignmentFileName)).size(), 807u);

    ASSERT_EQ(WriteAlignmentRecord(File(kAlignmentFileName), good), FileResult::Ok);
    EXPECT_EQ(LoadAlignmentRecord(File(kAlignmentFileName), a), FileResult::Ok);
    EXPECT_EQ(a.grade, 4);
    EXPECT_EQ(a.pointSet.count, 12);
    EXPECT_EQ(a.lensIndex, 1);
}

TEST_F(DataFiles, MissingDisplayAspectIsMadeFromTheScreen) {
    DisplayAspectRecord d;
    // A missing aspect file is filled from the given screen size with autoDetect 1 and written as
    // two floats and an integer.
    EXPECT_EQ(LoadDisplayAspectRecord(File(kDisplayAspectFileName), d, 1280, 1024), FileResult::CannotOpen);
    EXPECT_EQ(d.width, 1280.0f);
    EXPECT_EQ(d.height, 1024.0f);
    EXPECT_EQ(d.autoDetect, 1);
    std::vector<uint8_t> expected(12, 0);
    test::PutF32(expected, 0, 1280.0f);
    test::PutF32(expected, 4, 1024.0f);
    PutI32(expected, 8, 1);
    EXPECT_EQ(ReadBytes(File(kDisplayAspectFileName)), expected);
}

TEST_F(DataFiles, ShortDisplayAspectIsUsedAsRead) {
    std::vector<uint8_t> bytes(8, 0);
    test::PutF32(bytes, 0, 16.0f);
    test::PutF32(bytes, 4, 9.0f);
    WriteBytes(File(kDisplayAspectFileName), bytes);
    DisplayAspectRecord d;
    d.autoDetect = 0;
    // Only width and height were in the file; autoDetect keeps the 0 set before the load.
    EXPECT_EQ(LoadDisplayAspectRecord(File(kDisplayAspectFileName), d, 1280, 1024), FileResult::ShortOrInvalid);
    EXPECT_EQ(d.width, 16.0f);
    EXPECT_EQ(d.height, 9.0f);
    EXPECT_EQ(d.autoDetect, 0);
    EXPECT_EQ(ReadBytes(File(kDisplayAspectFileName)), bytes) << "a short file is not rewritten";
}

TEST_F(DataFiles, WriteIntoMissingFolderAnswersOneAndCreatesNothing) {
    const auto file = folder_.Path() / "missing" / kOptionFileName;
    // The missing parent folder is not created; both writers answer CannotOpen and leave the test
    // folder empty, so no temporary file is left either.
    EXPECT_EQ(WriteOptionRecord(file, OptionRecord{}), FileResult::CannotOpen);
    EXPECT_EQ(WriteDisplayAspectRecord(file, DisplayAspectRecord{}), FileResult::CannotOpen);
    EXPECT_TRUE(test::FolderEntries(folder_.Path()).empty());
}

TEST_F(DataFiles, FailedReplaceLeavesNoTemporaryFile) {
    // The target is a folder with something in it: the new file cannot be renamed over it.
    const auto target = File(kAlignmentFileName);
    std::filesystem::create_directory(target);
    test::WriteText(target / "keep", "x");
    // Renaming onto a non-empty folder fails; the write answers CannotOpen, no temporary file
    // remains beside it and the folder's content stays.
    EXPECT_EQ(WriteAlignmentRecord(target, AlignmentRecord{}), FileResult::CannotOpen);
    EXPECT_EQ(test::FolderEntries(folder_.Path()), std::vector<std::string>{kAlignmentFileName});
    EXPECT_TRUE(std::filesystem::exists(target / "keep"));
}

TEST_F(DataFiles, ReplacedFileKeepsItsPermissions) {
    const auto file = File(kOptionFileName);
    ASSERT_EQ(WriteOptionRecord(file, OptionRecord{}), FileResult::Ok);
    // Permissions are narrowed after the first write; the second write must carry them over to the
    // file that replaces it.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_EQ(WriteOptionRecord(file, OptionRecord{}), FileResult::Ok);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// A write cut off part-way (here by the file-size limit, which binds even a privileged user)
// must leave the previous file as it was. Runs in a child so the limit stays there.
TEST_F(DataFiles, InterruptedWriteLeavesThePreviousFileWhole) {
    const auto file = File(kParamFileName);
    const ParamRecord before = NamedParams();
    ASSERT_EQ(WriteParamRecord(file, before), FileResult::Ok);
    const std::vector<uint8_t> previous = ReadBytes(file);

    ParamRecord changed = before;
    changed.frequency = 50;
    SetWideText(changed.productName, "changed");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes the over-limit write fail with a short count instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 1000-byte limit is below the 3152-byte record, so the write stops part-way.
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The FileResult becomes the exit status; _exit leaves without running atexit handlers or
        // static destructors in the child.
        _exit(ToInt(WriteParamRecord(file, changed)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ToInt(FileResult::ShortWrite));
    // The old bytes are intact, no temporary file remains, and the record reads back with the old
    // frequency 60 rather than 50.
    EXPECT_EQ(ReadBytes(file), previous);
    EXPECT_EQ(test::FolderEntries(folder_.Path()), std::vector<std::string>{kParamFileName});
    ParamRecord read;
    EXPECT_EQ(ReadParamRecord(file, read), FileResult::Ok);
    EXPECT_EQ(read.frequency, 60);
}

// The alignment record is written from two threads; a reader must only ever see one whole
// record or the other.
TEST_F(DataFiles, ConcurrentWritersNeverLeaveAMixedFile) {
    const auto file = File(kAlignmentFileName);
    AlignmentRecord a;
    a.grade = 3;
    a.pointSet.count = 35;
    AlignmentRecord b;
    b.grade = 4;
    b.pointSet.count = 20;
    ASSERT_EQ(WriteAlignmentRecord(file, a), FileResult::Ok);
    const AlignmentBytes bytesA = EncodeAlignmentRecord(a);
    const AlignmentBytes bytesB = EncodeAlignmentRecord(b);

    std::atomic<bool> failed{false};
    // Each writer writes its own record 100 times; any non-Ok result sets the shared atomic flag.
    auto writer = [&](const AlignmentRecord& record) {
        for (int i = 0; i < 100; ++i) {
            if (WriteAlignmentRecord(file, record) != FileResult::Ok) failed = true;
        }
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    int mixed = 0;
    // Meanwhile the main thread reads 200 times, and each read must equal one encoding byte for
    // byte, never a mix or a partial file.
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> seen = ReadBytes(file);
        const bool whole = seen == std::vector<uint8_t>(bytesA.begin(), bytesA.end()) ||
                           seen == std::vector<uint8_t>(bytesB.begin(), bytesB.end());
        if (!whole) ++mixed;
    }
    first.join();
    second.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(mixed, 0);
    // After both writers finish only the record file remains, with no leftover temporary files.
    EXPECT_EQ(test::FolderEntries(folder_.Path()).size(), 1u);
}

}  // namespace
}  // namespace zp
