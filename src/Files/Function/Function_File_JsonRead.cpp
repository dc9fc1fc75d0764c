// The JSON reader of json_decode and the secure map files for texts that
// follow the JSON grammar (RFC 8259): one pass over the text straight into
// ds_maps and ds_lists, with no tree in between.
//
// Each object's members are added in text order with CDS_Map::Add, so of two
// equal keys the first stays; the value of a later one is only checked,
// never built, so it takes no container index. Integer literals are the real
// nearest their value however many digits they have. Texts outside the
// grammar (comments, single quotes, trailing commas, NaN ...) are left to
// json-c by the caller, which keeps what that parser has always accepted.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

// Containers nested in the root object and the root itself, at most: the
// depth json-c's tokener (made with 256) takes, so both readers agree.
constexpr int kMaxNesting = 255;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// What may follow the root object: the blanks json_decode trims.
bool IsBlank(char c) { return IsSpace(c) || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

RValue RealValue(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// Reads one JSON text. With build off it only checks the grammar; with it on
// (after a check passed) it makes the containers. Outputs are null when the
// value is to be checked and dropped.
class Reader {
  public:
    Reader(const std::string& text, bool build) : p_(text.data()), end_(text.data() + text.size()), build_(build) {}

    // The whole text: white space, one object, blanks. into null: a new map,
    // its index in *index.
    bool Root(CDS_Map* into, int32_t* index) {
        SkipSpace();
        if (!At('{')) return false;
        if (build_ && into == nullptr) {
            *index = DsMap_Create();
            into = g_DsMaps.Get(*index);
        }
        if (!Object(into, 1)) return false;
        while (p_ < end_ && IsBlank(*p_)) ++p_;
        return p_ == end_;
    }

  private:
    bool At(char c) const { return p_ < end_ && *p_ == c; }
    void SkipSpace() {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
    }
    bool Take(char c) {
        SkipSpace();
        if (!At(c)) return false;
        ++p_;
        return true;
    }
    bool Word(const char* word) {
        const size_t n = std::strlen(word);
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // At '{'. Members whose value is null are left out.
    bool Object(CDS_Map* map, int depth) {
        ++p_;
        SkipSpace();
        if (At('}')) {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string name;
            if (!At('"') || !String(map != nullptr ? &name : nullptr) || !Take(':')) return false;
            SkipSpace();
            RValue key;
            bool keep = false;
            if (map != nullptr) {
                ZZCreateString(&key, name.c_str());
                keep = !map->Exists(&key);
            }
            RValue value;
            bool isNull = false;
            const bool ok = Value(keep ? &value : nullptr, depth, &isNull);
            if (ok && keep && !isNull) map->Add(&key, &value);
            key.Free();
            value.Free();
            if (!ok) return false;
            SkipSpace();
            if (At('}')) {
                ++p_;
                return true;
            }
            if (!At(',')) return false;
            ++p_;
        }
    }

    // At '['. A null element is the real 0.
    bool Array(CDS_List* list, int depth) {
        ++p_;
        SkipSpace();
        if (At(']')) {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            RValue value;
            bool isNull = false;
            if (!Value(list != nullptr ? &value : nullptr, depth, &isNull)) return false;
            if (list != nullptr) {
                if (isNull) value = RealValue(0);
                list->Add(&value);
                value.Free();
            }
            SkipSpace();
            if (At(']')) {
                ++p_;
                return true;
            }
            if (!At(',')) return false;
            ++p_;
        }
    }

    // One value at the position; out (when given) receives it, and *isNull
    // says it was the literal null (out untouched).
    bool Value(RValue* out, int depth, bool* isNull) {
        if (p_ >= end_) return false;
        const bool make = build_ && out != nullptr;
        switch (*p_) {
            case '{':
            case '[': {
                if (depth + 1 > kMaxNesting) return false;
                const bool object = *p_ == '{';
                if (!make) return object ? Object(nullptr, depth + 1) : Array(nullptr, depth + 1);
                *out = RealValue(object ? DsMap_Create() : DsList_Create());
                DsNested_Mark(out, object ? DS_MARK_MAP : DS_MARK_LIST);
                const auto index = static_cast<int32_t>(out->val);
                return object ? Object(g_DsMaps.Get(index), depth + 1) : Array(g_DsLists.Get(index), depth + 1);
            }
            case '"': {
                std::string text;
                if (!String(make ? &text : nullptr)) return false;
                if (make) ZZCreateString(out, text.c_str());
                return true;
            }
            case 't':
            case 'f': {
                const bool truth = *p_ == 't';
                if (!Word(truth ? "true" : "false")) return false;
                if (make) *out = RealValue(truth ? 1 : 0);
                return true;
            }
            case 'n':
                *isNull = true;
                return Word("null");
            default: {
                double d = 0;
                if (!Number(make ? &d : nullptr)) return false;
                if (make) *out = RealValue(d);
                return true;
            }
        }
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Four hex digits after "\u"; -1 when they are not.
    int32_t Unit() {
        if (end_ - p_ < 4) return -1;
        int32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(p_[i]);
            if (d < 0) return -1;
            u = u * 16 + d;
        }
        p_ += 4;
        return u;
    }
    static void AppendUtf8(std::string* out, uint32_t c) {
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // At '"'. Bytes from 0x80 up pass as they are (no UTF-8 check, as
    // json-c's); "\u0000" and unpaired surrogates are outside what this
    // reader takes (a script text cannot hold the one, json-c mends the
    // other).
    bool String(std::string* out) {
        ++p_;
        for (;;) {
            if (p_ >= end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (out != nullptr) *out += c;
                continue;
            }
            if (p_ >= end_) return false;
            const char e = *p_++;
            char plain = 0;
            switch (e) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '/':
                    plain = '/';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    int32_t u = Unit();
                    if (u <= 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
                    uint32_t code = static_cast<uint32_t>(u);
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        const int32_t low = Unit();
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) +
                               (static_cast<uint32_t>(low) - 0xDC00);
                    }
                    if (out != nullptr) AppendUtf8(out, code);
                    continue;
                }
                default:
                    return false;
            }
            if (out != nullptr) *out += plain;
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool Number(double* out) {
        const char* start = p_;
        if (At('-')) ++p_;
        if (At('0')) {
            ++p_;
        } else if (p_ < end_ && IsDigit(*p_)) {
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        } else {
            return false;
        }
        bool integer = true;
        if (At('.')) {
            integer = false;
            ++p_;
            if (!(p_ < end_ && IsDigit(*p_))) return false;
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        if (At('e') || At('E')) {
            integer = false;
            ++p_;
            if (At('+') || At('-')) ++p_;
            if (!(p_ < end_ && IsDigit(*p_))) return false;
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        if (out == nullptr) return true;
        const std::string literal(start, static_cast<size_t>(p_ - start));
        *out = NumberOf(literal, integer);
        return true;
    }

    // An integer that fits 64 bits converts from that integer (so "-0" is
    // 0, as json-c has it); every other literal is the nearest real to its
    // decimal value.
    static double NumberOf(const std::string& literal, bool integer) {
        if (integer) {
            errno = 0;
            char* stop = nullptr;
            if (literal[0] == '-') {
                const long long v = std::strtoll(literal.c_str(), &stop, 10);
                if (errno == 0) return static_cast<double>(v);
            } else {
                const unsigned long long v = std::strtoull(literal.c_str(), &stop, 10);
                if (errno == 0) return static_cast<double>(v);
            }
        }
        return std::strtod(literal.c_str(), nullptr);
    }

    const char* p_;
    const char* end_;
    bool build_;
};

}  // namespace

bool JsonRead_Object(const std::string& text, CDS_Map* into, int32_t* index) {
    int32_t unused = -1;
    if (!Reader(text, false).Root(nullptr, &unused)) return false;
    if (into == nullptr && index == nullptr) return true;
    return Reader(text, true).Root(into, index != nullptr ? index : &unused);
}
