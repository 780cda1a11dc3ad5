// zorvanepen-param: writes and shows parameter records ("zorvane_param.zvd").
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "settings/data_files.h"
#include "settings/param_fields.h"
#include "settings/records.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage: zorvanepen-param write FILE [FIELD=VALUE ...]\n"
        "       zorvanepen-param show FILE\n"
        "       zorvanepen-param --help\n"
        "\n"
        "write  writes a parameter record: the default values with the given fields replaced.\n"
        "       Integer fields take a decimal int32, text fields UTF-8 text.\n"
        "show   prints every field of a parameter record as name=value, in record order.\n"
        "\n"
        "Fields: frequency, colorEnabled, whiteBalance, backlightComp, gain,\n"
        "  alignStages[K].NAME and thresholdStages[K].NAME with K = 0...5 and NAME one of\n"
        "    brightness contrast hue saturation sharpness gamma exposureTime thresGap range channel,\n"
        "  dilateCount, spotMaxBand, spotMinArea, spyVariance, spyInterval, noiseThres, noiseRatio,\n"
        "  maxAveNoise, hotSpotRatio, tuneMax, tuneMin, tuneStep,\n"
        "  companyName, productName (255 characters), sensorVidPid, sensorUserName,\n"
        "  sensorDefName (259 characters), findFlip, chbSkips, lightRatio, reserve3, reserve4.\n"
        "\n"
        "The program refuses a record whose five texts are not all filled in.\n"
        "Exit status: 0 success, 1 the file could not be read or written, 2 bad usage.\n",
        out);
}

int Write(const char* file, const std::vector<std::string_view>& assignments) {
    zp::ParamRecord record;
    for (std::string_view assignment : assignments) {
        const auto equals = assignment.find('=');
        if (equals == std::string_view::npos) {
            std::fprintf(stderr, "zorvanepen-param: expected FIELD=VALUE, got \"%.*s\"\n",
                         static_cast<int>(assignment.size()), assignment.data());
            return kExitUsage;
        }
        const std::string_view name = assignment.substr(0, equals);
        const std::string_view value = assignment.substr(equals + 1);
        const zp::FieldStatus status = zp::SetParamField(record, name, value);
        if (status != zp::FieldStatus::Ok) {
            std::fprintf(stderr, "zorvanepen-param: %.*s: %s\n", static_cast<int>(name.size()),
                         name.data(), zp::FieldStatusMeaning(status));
            return kExitUsage;
        }
    }
    const zp::FileResult result = zp::WriteParamRecord(file, record);
    if (result != zp::FileResult::Ok) {
        std::fprintf(stderr, "zorvanepen-param: %s: write failed (%d: %s)\n", file, zp::ToInt(result),
                     zp::FileResultMeaning(result));
        return kExitFailed;
    }
    for (const char* text : {"companyName", "productName"}) {
        for (const auto& [name, value] : zp::ParamFieldValues(record)) {
            if (name == text && value.empty()) {
                std::fprintf(stderr, "zorvanepen-param: note: %s is empty; the program will not accept this file\n",
                             text);
            }
        }
    }
    return kExitOk;
}

int Show(const char* file) {
    zp::ParamRecord record;
    const zp::FileResult result = zp::ReadParamRecord(file, record);
    if (result != zp::FileResult::Ok && result != zp::FileResult::EmptyText) {
        std::fprintf(stderr, "zorvanepen-param: %s: result %d: %s\n", file, zp::ToInt(result),
                     zp::FileResultMeaning(result));
        return kExitFailed;
    }
    // A record with an empty text was read whole, so it is shown; the warning says that the
    // program itself will refuse it.
    for (const auto& [name, value] : zp::ParamFieldValues(record)) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    }
    if (std::fflush(stdout) != 0) return kExitFailed;
    if (result == zp::FileResult::EmptyText) {
        std::fprintf(stderr, "zorvanepen-param: %s: warning: result %d: %s; the program will not accept this file\n",
                     file, zp::ToInt(result), zp::FileResultMeaning(result));
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        return Write(argv[2], std::vector<std::string_view>(argv + 3, argv + argc));
    }
    if (argc == 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
    PrintUsage(stderr);
    return kExitUsage;
}
