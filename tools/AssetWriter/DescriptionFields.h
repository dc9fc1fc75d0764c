// The pieces of the description format that its line readers share: one line's key=value fields, and the
// error a line reader throws (the parser adds the line number). Internal to the description parser.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assetwriter::description {

// Carries only the bare message; ForEachLine catches it and throws a DescriptionError that starts
// with "line N: " in its place.
class LineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line's key=value fields; every field must be used by the line's keyword.
class Fields {
  public:
    explicit Fields(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    bool Has(const std::string& key) const { return values_.count(key) != 0; }

    // Takes the field out of values_, so a second read of the same key gets the fallback and
    // CheckAllUsed finds just the fields no reader asked for. Has leaves the field in place.
    std::string Text(const std::string& key, std::string fallback = "") {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        std::string v = std::move(it->second);
        values_.erase(it);
        return v;
    }

    std::string Required(const std::string& key) {
        if (!Has(key)) throw LineError("missing " + key + "=");
        return Text(key);
    }

    int64_t Integer(const std::string& key, int64_t fallback, int64_t min, int64_t max) {
        if (!Has(key)) return fallback;
        return ParseInteger(key, Text(key), min, max);
    }
    int32_t S32(const std::string& key, int32_t fallback) {
        return static_cast<int32_t>(Integer(key, fallback, INT32_MIN, INT32_MAX));
    }
    // Accepts the signed and unsigned spellings of a 32-bit word (-1 or 0xFFFFFFFF).
    uint32_t U32(const std::string& key, uint32_t fallback) {
        // The cast wraps negative values: -2 passes the range check and becomes 0xFFFFFFFE.
        return static_cast<uint32_t>(Integer(key, fallback, INT32_MIN, UINT32_MAX));
    }
    uint16_t U16(const std::string& key, uint16_t fallback) {
        return static_cast<uint16_t>(Integer(key, fallback, 0, UINT16_MAX));
    }
    // Only the values 0 and 1 pass; words such as true are refused by ParseInteger.
    bool Bool(const std::string& key, bool fallback) { return Integer(key, fallback, 0, 1) != 0; }

    float Float(const std::string& key, float fallback) {
        if (!Has(key)) return fallback;
        return ParseFloat(key, Text(key));
    }

    std::vector<std::string> List(const std::string& key) {
        std::vector<std::string> items;
        if (!Has(key)) return items;
        std::string v = Text(key);
        if (v.empty()) return items;
        size_t start = 0;
        for (;;) {
            size_t comma = v.find(',', start);
            // For the last item comma is npos, and substr cuts the oversized count at the end of
            // the text. "1,,2" gives three items, the middle one empty, which the number parsers
            // refuse.
            items.push_back(v.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return items;
    }

    // Must run after the line's reader. The map is sorted, so the field named is the first in key
    // order, not in line order.
    void CheckAllUsed() const {
        if (!values_.empty()) throw LineError("unknown field " + values_.begin()->first + "=");
    }

    static int64_t ParseInteger(const std::string& key, const std::string& v, int64_t min, int64_t max) {
        std::string_view s = v;
        // The sign comes off before the 0x test, so -0x10 is read as magnitude 16 in base 16 and
        // gives -16.
        bool negative = !s.empty() && s[0] == '-';
        if (negative) s.remove_prefix(1);
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        // from_chars stops at the first character it can't use, so the end test is what refuses
        // "12px". The cap of 2^40 holds whatever max is and keeps the negation below within
        // int64_t.
        if (s.empty() || ec != std::errc() || end != s.data() + s.size() || magnitude > (uint64_t{1} << 40))
            throw LineError(key + "=" + v + " is not an integer");
        int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (value < min || value > max) throw LineError(key + "=" + v + " is out of range");
        return value;
    }

    static float ParseFloat(const std::string& key, const std::string& v) {
        float value = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        // from_chars also accepts inf and nan, which the isfinite test refuses.
        if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value))
            throw LineError(key + "=" + v + " is not a number");
        return value;
    }

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace assetwriter::description
