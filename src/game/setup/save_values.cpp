/*
 * Reads one line of text from a file and takes single numbers out of a map already parsed from
 * such text. Failure comes back as an empty optional, so a caller can leave its current value
 * alone.
 */
#include "game/setup/save_values.h"

NEBULA_FUNCTION(file_exists);
NEBULA_FUNCTION(file_text_open_read);
NEBULA_FUNCTION(file_text_read_string);
NEBULA_FUNCTION(file_text_close);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(show_debug_message);

namespace nebula::save {

std::optional<std::string> ReadFirstLine(CInstance* self, CInstance* other, const char* name) {
    if (!CallValue(self, other, fn::file_exists, {name}).IsTrue()) return std::nullopt;
    const Value file = CallValue(self, other, fn::file_text_open_read, {name});
    // -1: it exists but does not open (no reading from a file that was never opened).
    if (!file.IsNumber() || Less(file.Real(), 0)) return std::nullopt;
    const Value line = CallValue(self, other, fn::file_text_read_string, {file});
    Call(self, other, fn::file_text_close, {file});
    // An empty first line gives an empty string, not nothing, so LocalStats tests for both.
    return std::string(line.Text());
}

std::optional<Value> NumberAt(CInstance* self, CInstance* other, const Value& map, const std::string& key,
                              const char* file) {
    Value v = CallValue(self, other, fn::ds_map_find_value, {map, key});
    // Tested before the kind, so a missing key stays silent and logs no skipped value.
    if (v.IsUndefined()) return std::nullopt;
    if (!v.IsNumber()) {
        Skipped(self, other, file, key);
        return std::nullopt;
    }
    return v;
}

void Skipped(CInstance* self, CInstance* other, const char* file, const std::string& key) {
    Call(self, other, fn::show_debug_message,
         {std::string(file) + ": the value of \"" + key + "\" is not a number; it is skipped"});
}

double SkinInRange(double v) {
    // Negated so that NaN, which fails every comparison, gives 0; fractions pass: 2.5 stays 2.5, 7
    // becomes 5.
    if (!(v > 0)) return 0;
    return v > 5 ? 5 : v;
}

}  // namespace nebula::save
