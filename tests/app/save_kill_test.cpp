// Every data file the program writes, killed while being saved: a child process saves two known
// versions of the file in turn, without pause, and is killed (SIGKILL) after a random moment.
// The file read back must always be the whole of one version, and once the next start has
// cleaned the folder nothing but the file may be left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/mouse_settings_file.h"
#include "settings/atomic_file.h"
#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/pen_settings.h"
#include "settings/screen_correction.h"
#include "settings/wide_text.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

namespace fs = std::filesystem;

// The number of kill rounds per data file. The final check also requires the file to change fewer
// times than this.
constexpr int kKillsPerFile = 200;

// One data file: its name, its writer for version 0 or 1, and its reader, which answers the
// version it finds (-1: neither).
struct SavedFile {
    const char* name;
    std::function<bool(const fs::path&, int)> write;
    // Answers 0 or 1 for the version it reads and -1 when the read fails or the content matches
    // neither.
    std::function<int(const fs::path&)> readVersion;
};

// Lets gtest print a parameter by its file name instead of by its bytes.
void PrintTo(const SavedFile& file, std::ostream* out) { *out << file.name; }

// Tries first and then second, so if both compared equal to found the answer would be 0; the test
// separately asserts that the two versions differ.
template <typename Record>
int VersionOf(const Record& found, const Record& first, const Record& second,
              bool (*same)(const Record&, const Record&)) {
    if (same(found, first)) return 0;
    if (same(found, second)) return 1;
    return -1;
}

// The versions differ in company and product name, gain and findFlip. The reader's comparer checks
// those fields and no others.
ParamRecord Param(int version) {
    ParamRecord p;
    SetWideText(p.companyName, version == 0 ? "Zorvane" : "Zorvane Labs");
    SetWideText(p.productName, version == 0 ? "Pennix 100" : "Pennix 200 Pro");
    SetWideText(p.sensorVidPid, "VID_05E1&PID_0500");
    SetWideText(p.sensorUserName, "Sensor");
    SetWideText(p.sensorDefName, "Sensor");
    p.gain = version == 0 ? 3 : 40;
    p.findFlip = version;
    return p;
}

// Point i gets x = i + version and y = 2i, filled for every kMaxBoardPoints slot whatever the
// count is. For example, point 34 has x 34 in version 0 and 35 in version 1, which the reader
// compares.
AlignmentRecord Alignment(int version) {
    AlignmentRecord a;
    a.grade = version == 0 ? 4 : 2;
    a.lensIndex = version == 0 ? 0 : 2;
    a.pointSet.count = version == 0 ? 35 : 9;
    for (int i = 0; i < kMaxBoardPoints; ++i) {
        a.pointSet.camera[static_cast<std::size_t>(i)] = {static_cast<float>(i + version), 2.0f * static_cast<float>(i)};
    }
    return a;
}

// Lens i has fx = fy = 100(i+1) + version, so lens 2 is 300 in version 0 and 301 in version 1. k1
// is -0.125 or -0.25, both exact in float, so the reader can compare with ==.
LensTable Lenses(int version) {
    LensTable t;
    t.count = version == 0 ? 3 : 5;
    for (int i = 0; i < t.count; ++i) {
        LensRecord& lens = t.entries[static_cast<std::size_t>(i)];
        lens.fx = lens.fy = static_cast<float>(100 * (i + 1) + version);
        lens.cx = 160;
        lens.cy = 120;
        lens.k1 = -0.125f * static_cast<float>(version + 1);
    }
    return t;
}

// One entry per data file, each with a writer for both versions and a reader that tells them apart
// by fields that differ between them.
std::vector<SavedFile> SavedFiles() {
    std::vector<SavedFile> files;
    files.push_back({kParamFileName,
                     [](const fs::path& f, int v) { return WriteParamRecord(f, Param(v)) == FileResult::Ok; },
                     [](const fs::path& f) {
                         ParamRecord r;
                         if (ReadParamRecord(f, r) != FileResult::Ok) return -1;
                         return VersionOf<ParamRecord>(r, Param(0), Param(1), [](const ParamRecord& x, const ParamRecord& y) {
                             return x.companyName == y.companyName && x.productName == y.productName &&
                                    x.gain == y.gain && x.findFlip == y.findFlip;
                         });
                     }});
    files.push_back({kOptionFileName,
                     [](const fs::path& f, int v) {
                         OptionRecord r;
                         // The two versions differ in gain level (1 or 4) and in minimizeToTray (0
                         // or 1).
                         r.alignGainLevel = r.findGainLevel = v == 0 ? 1 : 4;
                         r.minimizeToTray = v;
                         return WriteOptionRecord(f, r) == FileResult::Ok;
                     },
                     [](const fs::path& f) {
                         OptionRecord r;
                         if (ReadOptionRecord(f, r) != FileResult::Ok) return -1;
                         if (r.alignGainLevel == 1 && r.minimizeToTray == 0) return 0;
                         if (r.alignGainLevel == 4 && r.minimizeToTray == 1) return 1;
                         return -1;
                     }});
    files.push_back({kAlignmentFileName,
                     [](const fs::path& f, int v) { return WriteAlignmentRecord(f, Alignment(v)) == FileResult::Ok; },
                     [](const fs::path& f) {
                         AlignmentRecord r;
                         if (ReadAlignmentRecord(f, r) != FileResult::Ok) return -1;
                         return VersionOf<AlignmentRecord>(
                             r, Alignment(0), Alignment(1), [](const AlignmentRecord& x, const AlignmentRecord& y) {
                                 return x.grade == y.grade && x.lensIndex == y.lensIndex &&
                                        x.pointSet.count == y.pointSet.count &&
                                        x.pointSet.camera[34].x == y.pointSet.camera[34].x;
                             });
                     }});
    files.push_back({kBoardLayoutFileName,
                     [](const fs::path& f, int v) {
                         // Version 0 is {0, 0, 100, 100, 0} and version 1 is {1, 2, 99, 98, 7},
                         // the same values the reader loops over.
                         const BoardLayoutRecord r{v, 2 * v, 100 - v, 100 - 2 * v, 7 * v};
                         return WriteBoardLayoutRecord(f, r) == FileResult::Ok;
                     },
                     [](const fs::path& f) {
                         BoardLayoutRecord r{};
                         if (ReadBoardLayoutRecord(f, r) != FileResult::Ok) return -1;
                         for (int v : {0, 1}) {
                             if (r.xOffset == v && r.yOffset == 2 * v && r.cellWidth == 100 - v &&
                                 r.cellHeight == 100 - 2 * v && r.extra == 7 * v) {
                                 return v;
                             }
                         }
                         return -1;
                     }});
    files.push_back({kDisplayAspectFileName,
                     [](const fs::path& f, int v) {
                         DisplayAspectRecord r{};
                         // 4, 3, 16 and 9 are exact in float, so the reader's == comparisons hold.
                         r.width = v == 0 ? 4.0f : 16.0f;
                         r.height = v == 0 ? 3.0f : 9.0f;
                         r.autoDetect = v;
                         return WriteDisplayAspectRecord(f, r) == FileResult::Ok;
                     },
                     [](const fs::path& f) {
                         DisplayAspectRecord r{};
                         if (ReadDisplayAspectRecord(f, r) != FileResult::Ok) return -1;
                         if (r.width == 4.0f && r.height == 3.0f && r.autoDetect == 0) return 0;
                         if (r.width == 16.0f && r.height == 9.0f && r.autoDetect == 1) return 1;
                         return -1;
                     }});
    files.push_back({kLensTableFileName,
                     [](const fs::path& f, int v) { return WriteLensTable(f, Lenses(v)); },
                     [](const fs::path& f) {
                         LensTable t;
                         if (!ReadLensTable(f, t)) return -1;
                         for (int v : {0, 1}) {
                             const LensTable expected = Lenses(v);
                             bool same = t.count == expected.count;
                             for (int i = 0; same && i < t.count; ++i) {
                                 const auto& a = t.entries[static_cast<std::size_t>(i)];
                                 const auto& b = expected.entries[static_cast<std::size_t>(i)];
                                 same = a.fx == b.fx && a.cy == b.cy && a.k1 == b.k1;
                             }
                             if (same) return v;
                         }
                         return -1;
                     }});
    files.push_back({kScreenCorrectionFileName,
                     [](const fs::path& f, int v) {
                         // The default correction for 1024x768 or 1920x1080; the reader expects
                         // fx, fy, cx and cy at half of each size (512/384 or 960/540).
                         return WriteScreenCorrection(f, DefaultScreenCorrection(v == 0 ? 1024 : 1920, v == 0 ? 768 : 1080));
                     },
                     [](const fs::path& f) {
                         ScreenCorrection c;
                         if (!ReadScreenCorrection(f, c)) return -1;
                         if (c.fx == 512 && c.fy == 384 && c.cx == 512 && c.cy == 384) return 0;
                         if (c.fx == 960 && c.fy == 540 && c.cx == 960 && c.cy == 540) return 1;
                         return -1;
                     }});
    files.push_back({kPenSettingsFileName,
                     [](const fs::path& f, int v) {
                         PenSettings p;
                         p.tipButton = v;
                         p.pressFrames = v == 0 ? 2 : 17;
                         p.rightClickMs = v == 0 ? 1000 : 0;
                         return WritePenSettings(f, p);
                     },
                     [](const fs::path& f) {
                         // LoadPenSettings returns settings with no result code, so a failed read
                         // shows only as a match with neither version.
                         const PenSettings p = LoadPenSettings(f);
                         if (p.tipButton == 0 && p.pressFrames == 2 && p.rightClickMs == 1000) return 0;
                         if (p.tipButton == 1 && p.pressFrames == 17 && p.rightClickMs == 0) return 1;
                         return -1;
                     }});
    files.push_back({kMouseSettingsFileName,
                     [](const fs::path& f, int v) {
                         return WriteMouseSettingsFile(f, v == 0 ? MouseSettings{400, 0, 0, 8, 8}
                                                                 : MouseSettings{1234, 0, 0, 55, 66});
                     },
                     [](const fs::path& f) {
                         // An empty result means the read failed and counts as neither version.
                         const auto m = ReadMouseSettingsFile(f);
                         if (!m) return -1;
                         if (*m == MouseSettings{400, 0, 0, 8, 8}) return 0;
                         if (*m == MouseSettings{1234, 0, 0, 55, 66}) return 1;
                         return -1;
                     }});
    return files;
}

// Reads the whole file as raw bytes; a missing file yields an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names are sorted so that comparisons do not depend on directory order.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A child that saves version `first`, then the other, and so on until it is killed. Answers
// once the child is running, so the random delay counts from its first save, not from fork().
pid_t StartSaving(const SavedFile& file, const fs::path& path, int first) {
    // The child writes one byte before its first save and the parent blocks reading it, so the
    // random delay starts once the child is really running.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const char go = 1;
        // Exit 4 if the ready byte cannot be sent and 3 if a save fails; the test requires death
        // by signal, so either exit fails it.
        if (::write(ready[1], &go, 1) != 1) ::_exit(4);
        // Saves alternate as first, 1 - first, first and so on, with no pause, until the kill.
        for (int version = first;; version = 1 - version) {
            if (!file.write(path, version)) ::_exit(3);
        }
    }
    ::close(ready[1]);
    char go = 0;
    // The byte's value is not used; the read only makes the parent wait for the child.
    if (pid > 0 && ::read(ready[0], &go, 1) != 1) go = 0;
    ::close(ready[0]);
    return pid;
}

// How long one save takes here, so that the kills spread over whole saves on any machine.
std::chrono::microseconds SaveDuration(const SavedFile& file, const fs::path& folder) {
    const fs::path path = folder / file.name;
    const auto start = std::chrono::steady_clock::now();
    constexpr int kSaves = 20;
    for (int i = 0; i < kSaves; ++i) EXPECT_TRUE(file.write(path, i % 2));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    fs::remove(path);
    return std::max(took / kSaves, std::chrono::microseconds(20));
}

class SaveKilled : public testing::TestWithParam<SavedFile> {};

TEST_P(SaveKilled, LeavesTheWholeOldOrTheWholeNewFileAndNoTemporaryFile) {
    const SavedFile& file = GetParam();
    test::TempFolder folder;
    const fs::path path = folder / file.name;

    // The two versions as a save leaves them, each read back as itself.
    std::array<std::string, 2> versions;
    // Each version is written and must read back as itself; its bytes become the reference that
    // every kill result is compared against.
    for (int v : {0, 1}) {
        ASSERT_TRUE(file.write(path, v));
        ASSERT_EQ(file.readVersion(path), v);
        versions[static_cast<std::size_t>(v)] = Bytes(path);
    }
    // Identical versions would make it impossible to tell whether a kill changed the file.
    ASSERT_NE(versions[0], versions[1]);

    // Kills land anywhere from before the first save to the end of the second.
    const auto save = SaveDuration(file, folder.Path());
    // The file starts at version 0 on disk, matching current = 0.
    ASSERT_TRUE(file.write(path, 0));
    // A fixed seed, varied by the length of the file name, gives each file its own repeatable
    // series of delays.
    std::mt19937 random(20261214u + static_cast<unsigned>(std::string(file.name).size()));
    // The delay covers two saves. For example, a 50 us save gives delays from 0 to 100 us.
    long window = 2 * save.count();
    constexpr long kWidestWindowUs = 1'000'000;

    int current = 0;
    int changed = 0;
    int temporariesLeft = 0;
    for (int kill = 0; kill < kKillsPerFile; ++kill) {
        // The child first saves the version not on disk, so any save it finishes changes the file.
        const pid_t child = StartSaving(file, path, 1 - current);
        ASSERT_GT(child, 0);
        std::uniform_int_distribution<long> delay(0, window);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself (a save failed)";

        const std::string found = Bytes(path);
        const int version = file.readVersion(path);
        ASSERT_NE(version, -1) << "kill " << kill << ": " << file.name << " is neither version, "
                               << found.size() << " bytes";
        // The raw bytes must equal one whole version, a stricter check than the reader's fields.
        ASSERT_EQ(found, versions[static_cast<std::size_t>(version)]) << "kill " << kill;
        // changed counts the rounds in which a kill left the other version than before.
        changed += version != current;
        current = version;
        // A child's first save can take far longer than a save in this process (a sanitizer's
        // fork, a loaded machine): while no kill has landed after one, the kills reach further.
        if (changed == 0 && (kill + 1) % 10 == 0) window = std::min(2 * window, kWidestWindowUs);

        // The next start removes what a kill between naming and renaming left; nothing else
        // may be there.
        const auto names = FolderNames(folder.Path());
        // Any name besides the data file is counted as a leftover temporary from the killed save.
        temporariesLeft += static_cast<int>(names.size()) - 1;
        // Called with only the folder, as at start-up, it must leave nothing but the data file.
        RemoveStaleTemporaries(folder.Path());
        ASSERT_EQ(FolderNames(folder.Path()), std::vector<std::string>{file.name}) << "kill " << kill;
    }
    std::printf("%s: a save takes %lld us; %d kills, the file changed %d times, %d temporary files left "
                "before the next start\n",
                file.name, static_cast<long long>(save.count()), kKillsPerFile, changed, temporariesLeft);
    // Kills that all land before the first save ends, or all after it, would show less.
    EXPECT_GT(changed, 0);
    // Not every kill may have changed the file, just as at least one must have.
    EXPECT_LT(changed, kKillsPerFile);
}

// Test names keep only the letters and digits of the file name, since gtest parameter names may
// not contain other characters.
INSTANTIATE_TEST_SUITE_P(DataFiles, SaveKilled, testing::ValuesIn(SavedFiles()),
                         [](const testing::TestParamInfo<SavedFile>& p) {
                             std::string name;
                             for (char c : std::string(p.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// A temporary file of a writer still running is not touched; one of an ended writer is.
TEST(StaleTemporaries, OnlyThoseOfEndedWritersAreRemoved) {
    test::TempFolder folder;
    // A child that exits at once and is reaped supplies the pid of a writer known to have ended.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    // The temporary names follow the pattern of a dot, the data file name, .tmp-, a pid and two
    // more numbers; live uses this process's pid, and the other two use the ended child's pid.
    const std::string live = ".zorvane_refer.zvd.tmp-" + std::to_string(::getpid()) + "-0-0";
    const std::string dead = ".zorvane_refer.zvd.tmp-" + std::to_string(ended) + "-3-0";
    const std::string deadOther = ".zorvane_option.zvd.tmp-" + std::to_string(ended) + "-1-0";
    // The data file and two names that do not follow the pattern are also present, and both calls
    // must leave all three alone.
    for (const std::string& name : {live, dead, deadOther, std::string("zorvane_refer.zvd"),
                                    std::string(".hidden.tmp-x"), std::string("notes.tmp-1-2")}) {
        folder.Write(name, "x");
    }
    // A save of one file removes only that file's leftovers.
    RemoveStaleTemporaries(folder.Path(), "zorvane_refer.zvd");
    // Only dead is gone: it belongs to the named file and to an ended writer.
    std::vector<std::string> expected = {".hidden.tmp-x", live, deadOther, "notes.tmp-1-2", "zorvane_refer.zvd"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(folder.Path()), expected);
    // The start-up removes every one.
    RemoveStaleTemporaries(folder.Path());
    // The full clean-up also removes deadOther, while live stays because its writer, this process,
    // is still running.
    expected.erase(std::find(expected.begin(), expected.end(), deadOther));
    EXPECT_EQ(FolderNames(folder.Path()), expected);
}

}  // namespace
}  // namespace zp
