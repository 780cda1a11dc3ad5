/*
 * Gives the parameter record's fields text names so a tool can list them and set them one at a
 * time. On each call, Fields builds a list of names and pointers into a given record, in the same
 * order the codec writes them. The public functions walk that list, parsing integers with
 * ParseInt32 and checking texts for length and for characters the scrambled file form cannot hold
 * before storing them. The list points into the record it was built from, so it is used only while
 * that record is alive.
 */
#include "settings/param_fields.h"

#include <charconv>
#include <span>

#include "settings/record_codec.h"
#include "settings/wide_text.h"

namespace zp {
namespace {

// Exactly one of number and text is set: number for an int32 field, text as the whole
// wide-character array, including the slot for its terminator.
struct FieldRef {
    std::string name;
    int32_t* number = nullptr;       // an int32 field, or
    std::span<char16_t> text;        // a text field with its terminator
};

// The record's fields in file order, pointing into `p`.
std::vector<FieldRef> Fields(ParamRecord& p) {
    std::vector<FieldRef> fields;
    auto number = [&](const char* name, int32_t& value) { fields.push_back({name, &value, {}}); };
    auto text = [&](const char* name, std::span<char16_t> value) { fields.push_back({name, nullptr, value}); };
    // Each stage set yields ten names such as "thresholdStages[2].gamma", with the set's index in
    // brackets, in the order the codec writes a stage.
    auto stages = [&](const char* table, StageTable& sets) {
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const std::string prefix = std::string(table) + "[" + std::to_string(k) + "].";
            StageSet& s = sets[k];
            for (auto [name, value] : {std::pair<const char*, int32_t*>{"brightness", &s.brightness},
                                       {"contrast", &s.contrast},
                                       {"hue", &s.hue},
                                       {"saturation", &s.saturation},
                                       {"sharpness", &s.sharpness},
                                       {"gamma", &s.gamma},
                                       {"exposureTime", &s.exposureTime},
                                       {"thresGap", &s.thresGap},
                                       {"range", &s.range},
                                       {"channel", &s.channel}}) {
                fields.push_back({prefix + name, value, {}});
            }
        }
    };
    number("frequency", p.frequency);
    number("colorEnabled", p.colorEnabled);
    number("whiteBalance", p.whiteBalance);
    number("backlightComp", p.backlightComp);
    number("gain", p.gain);
    stages("alignStages", p.alignStages);
    stages("thresholdStages", p.thresholdStages);
    number("dilateCount", p.dilateCount);
    number("spotMaxBand", p.spotMaxBand);
    number("spotMinArea", p.spotMinArea);
    number("spyVariance", p.spyVariance);
    number("spyInterval", p.spyInterval);
    number("noiseThres", p.noiseThres);
    number("noiseRatio", p.noiseRatio);
    number("maxAveNoise", p.maxAveNoise);
    number("hotSpotRatio", p.hotSpotRatio);
    number("tuneMax", p.tuneMax);
    number("tuneMin", p.tuneMin);
    number("tuneStep", p.tuneStep);
    text("companyName", p.companyName);
    text("productName", p.productName);
    text("sensorVidPid", p.sensorVidPid);
    text("sensorUserName", p.sensorUserName);
    text("sensorDefName", p.sensorDefName);
    number("findFlip", p.findFlip);
    number("chbSkips", p.chbSkips);
    number("lightRatio", p.lightRatio);
    number("reserve3", p.reserve3);
    number("reserve4", p.reserve4);
    return fields;
}

// Accepts one optional sign and decimal digits that fill the whole text: "+7" gives 7 and "-7"
// gives -7, while "+-7", "+", "", " 7" and the out-of-range "2147483648" fail and leave value
// unchanged.
bool ParseInt32(std::string_view text, int32_t& value) {
    // from_chars takes a '-' but no '+'; one leading sign of either kind is accepted.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
    }
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

// The scrambled form cannot hold a character that the offset turns into the terminator.
bool IsScrambleSafe(const std::u16string& text) {
    for (char16_t c : text) {
        // The addition wraps in 16 bits, so this tests for the character that wraps round to zero.
        if (static_cast<char16_t>(c + kParamTextScrambleOffset) == u'\0') return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ParamFieldNames() {
    ParamRecord record;
    std::vector<std::string> names;
    for (const FieldRef& field : Fields(record)) names.push_back(field.name);
    return names;
}

// Compares the name with each field in record order and acts on the first match; a name that
// matches none gives UnknownField.
FieldStatus SetParamField(ParamRecord& record, std::string_view name, std::string_view value) {
    for (const FieldRef& field : Fields(record)) {
        if (field.name != name) continue;
        if (field.number) return ParseInt32(value, *field.number) ? FieldStatus::Ok : FieldStatus::NotInt32;
        const auto text = Utf8ToUtf16(value);
        // These refusals are checked before the length, so a text that is both too long and
        // unstorable is reported as TextNotStorable.
        if (!text || text->find(u'\0') != std::u16string::npos || !IsScrambleSafe(*text)) {
            return FieldStatus::TextNotStorable;
        }
        // Length is counted in UTF-16 units plus the terminator, so a field of 32 units holds at
        // most 31 characters.
        if (text->size() + 1 > field.text.size()) return FieldStatus::TextTooLong;
        return SetWideText(field.text, value) ? FieldStatus::Ok : FieldStatus::TextNotStorable;
    }
    return FieldStatus::UnknownField;
}

std::vector<std::pair<std::string, std::string>> ParamFieldValues(const ParamRecord& record) {
    // Fields needs a mutable record, so it is built over a local copy; the pointers into that copy
    // are only used within this call.
    ParamRecord copy = record;
    std::vector<std::pair<std::string, std::string>> values;
    for (const FieldRef& field : Fields(copy)) {
        values.emplace_back(field.name, field.number ? std::to_string(*field.number)
                                                     : WideToUtf8(field.text));
    }
    return values;
}

const char* FieldStatusMeaning(FieldStatus status) {
    switch (status) {
        case FieldStatus::Ok: return "ok";
        case FieldStatus::UnknownField: return "unknown field";
        case FieldStatus::NotInt32: return "not a 32-bit integer";
        case FieldStatus::TextTooLong: return "text longer than its field";
        case FieldStatus::TextNotStorable: return "text that the field cannot store";
    }
    return "unknown status";
}

}  // namespace zp
