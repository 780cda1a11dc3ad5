// The parameter record's fields by name, in record order: "frequency", "alignStages[0].brightness",
// "companyName", ... Used by the parameter tool and by anything that lists a record.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/records.h"

namespace zp {

enum class FieldStatus {
    Ok,
    UnknownField,
    NotInt32,       // an integer field given something other than a decimal int32
    TextTooLong,    // more characters than the field holds before its terminating zero
    TextNotStorable,  // not valid UTF-8, or a character the scrambled form cannot store
};

// Every field name, in record order.
std::vector<std::string> ParamFieldNames();

// Sets one field from its text form (decimal integer or UTF-8 text); the record is unchanged
// unless the answer is Ok.
FieldStatus SetParamField(ParamRecord& record, std::string_view name, std::string_view value);

// Every field as (name, value), in record order, texts as UTF-8.
std::vector<std::pair<std::string, std::string>> ParamFieldValues(const ParamRecord& record);

const char* FieldStatusMeaning(FieldStatus status);

}  // namespace zp
