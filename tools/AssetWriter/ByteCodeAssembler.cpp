/*
 * Translates a text listing of one code body into instruction words and their operands.
 * AssembleBody feeds the lines in order to an Assembler, whose Line method handles labels and
 * directives and passes instructions through DecodeMnemonic to Instruction. The growing byte
 * vector doubles as the position counter, so labels, line marks and the uses of functions,
 * variables and strings are noted at the offset reached so far. Branches to labels stay open until
 * Finish, which must come after the last line because a label may follow its use.
 */
#include "ByteCodeAssembler.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "BlockImage.h"

namespace assetwriter {
namespace {

// Opcode bytes (slot | flags) by mnemonic; the forms that share a listing name get their own spelling here
// (pushv, popv, callv).
struct Mnemonic {
    const char* name;
    // Bits 0-4 are the slot. Of the flags, 0x40 announces an operand and 0x20 a branch, with 0xFF
    // (break) exempt from both.
    uint8_t opcode;
};
constexpr Mnemonic kMnemonics[] = {
    {"push", 0xC0},   {"pushv", 0x80}, {"push.l", 0xC1}, {"push.g", 0xC2}, {"push.b", 0xC3}, {"push.i", 0x84},
    {"pop", 0x45},    {"popv", 0x05},  {"dup", 0x86},    {"conv", 0x07},   {"mul", 0x08},    {"div", 0x09},
    {"rem", 0x0A},    {"mod", 0x0B},   {"add", 0x0C},    {"sub", 0x0D},    {"and", 0x0E},    {"or", 0x0F},
    {"xor", 0x10},    {"neg", 0x11},   {"not", 0x12},    {"shl", 0x13},    {"shr", 0x14},    {"set", 0x15},
    {"b", 0xB6},      {"bt", 0xB7},    {"bf", 0xB8},     {"call", 0xD9},   {"callv", 0x99},  {"pushenv", 0xBA},
    {"popenv", 0xBB}, {"ret", 0x9C},   {"exit", 0x9D},   {"popz", 0x9E},   {"break", 0xFF},
};

// Indexed by type number. Types 8 to 14 have no name and can be written only as .t8 to .t14.
constexpr const char* kSuffixes[16] = {".d",    ".f",    ".i",    ".l",    ".b",    ".v",    ".s",    ".ds",
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ".e"};

struct Scope {
    const char* name;
    int32_t value;
};
constexpr Scope kScopes[] = {{"self", -1},      {"other", -2},    {"all", -3},    {"noone", -4},
                             {"global", -5},    {"builtin", -6},  {"local", -7},  {"localorself", -8},
                             {"property", -9},  {"indexed", -10}, {"chain", -11}, {"localchain", -12},
                             {"argument", -13}, {"unset", -14}};

// Old opcode (low five bits) of each slot for format 14; -1: none.
constexpr int8_t kOldSlot[32] = {0,  -1, -1, -1, -1, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, -1, 23, 24, 25, 26, 27, 28, 29, 30, 31, 31};

// A type of its own lets AssembleBody catch just the errors raised here and put the line number
// before them; an AssetWriterError thrown by the string callback passes through unchanged.
class Error : public AssetWriterError {
  public:
    using AssetWriterError::AssetWriterError;
};

// Sign and 0x prefix are taken off by hand because from_chars on an unsigned value accepts
// neither: "-0x10" becomes magnitude 16 and returns -16. The limits are inclusive.
int64_t ParseInteger(std::string_view s, int64_t min, int64_t max) {
    std::string_view digits = s;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative || (!digits.empty() && digits[0] == '+')) digits.remove_prefix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || magnitude > (1ull << 63))
        throw Error("\"" + std::string(s) + "\" is not an integer");
    const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < min || v > max) throw Error("\"" + std::string(s) + "\" is out of range");
    return v;
}

double ParseReal(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw Error("\"" + std::string(s) + "\" is not a number");
    return v;
}

// The types after a mnemonic: ".d.i" -> {0, 2}; nullopt when the rest is not a run of suffixes.
std::optional<std::vector<uint32_t>> ParseSuffixes(std::string_view rest) {
    std::vector<uint32_t> types;
    while (!rest.empty()) {
        bool found = false;
        if (rest.size() > 2 && rest.substr(0, 2) == ".t") {
            size_t n = 2;
            while (n < rest.size() && rest[n] != '.') ++n;
            uint32_t t = 0;
            auto [end, ec] = std::from_chars(rest.data() + 2, rest.data() + n, t);
            if (ec != std::errc() || end != rest.data() + n || t > 15) return std::nullopt;
            types.push_back(t);
            rest.remove_prefix(n);
            continue;
        }
        // Longest first: ".ds" before ".d".
        for (uint32_t t : {7u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 15u}) {
            // The list above leaves out types 8 to 14, whose null entries must not be made into a
            // string_view.
            std::string_view s = kSuffixes[t];
            if (rest.substr(0, s.size()) == s && (rest.size() == s.size() || rest[s.size()] == '.')) {
                types.push_back(t);
                rest.remove_prefix(s.size());
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return types;
}

// How many type suffixes an opcode's listing shows.
size_t TypeCount(uint8_t opcode) {
    // The mask looks at 0x80 and 0x20: push (0xC0) has only the first and shows one type, conv
    // (0x07) has neither and shows two, b (0xB6) has both and shows none.
    if ((opcode & 0xA0) == 0x80) return 1;
    if ((opcode & 0xA0) == 0) return 2;
    return 0;
}

struct Decoded {
    uint8_t opcode;
    std::string mnemonic;
    uint32_t type1 = 0, type2 = 0;
};

// Tries each table name that is a prefix of the token and lets the number of types decide.
// "push.l" fits only push with type 3, since the entry push.l would still need a type; "push.l.v"
// fits only the entry push.l with type 5, since push takes a single type.
Decoded DecodeMnemonic(std::string_view token) {
    std::optional<Decoded> match;
    for (const Mnemonic& m : kMnemonics) {
        std::string_view name = m.name;
        if (token.substr(0, name.size()) != name) continue;
        std::string_view rest = token.substr(name.size());
        if (!rest.empty() && rest[0] != '.') continue;
        auto types = ParseSuffixes(rest);
        if (!types || types->size() != TypeCount(m.opcode)) continue;
        if (match) throw Error("\"" + std::string(token) + "\" is ambiguous");
        match = Decoded{m.opcode, m.name, types->size() > 0 ? (*types)[0] : 0, types->size() > 1 ? (*types)[1] : 0};
    }
    if (!match) throw Error("unknown instruction \"" + std::string(token) + "\"");
    return *match;
}

// Splits a line into words; a double-quoted word keeps its spaces and takes the escapes \" \\ \n \t.
std::vector<std::string> SplitWords(std::string_view line, std::vector<bool>* quoted) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Commas count as blanks, so "a,,b" yields two words and no empty one.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
            continue;
        }
        if (c == ';') break;
        if (c == '"') {
            std::string text;
            for (++i;; ++i) {
                if (i >= line.size()) throw Error("unterminated text");
                char d = line[i];
                if (d == '"') break;
                if (d == '\\') {
                    if (++i >= line.size()) throw Error("unterminated text");
                    d = line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
                }
                text += d;
            }
            ++i;
            words.push_back(std::move(text));
            // Runs parallel to words, so that later steps can tell the text "5" from the number 5
            // after the quotes are gone.
            quoted->push_back(true);
            continue;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ',' &&
               line[i] != ';')
            ++i;
        words.emplace_back(line.substr(start, i - start));
        quoted->push_back(false);
    }
    return words;
}

class Assembler {
  public:
    // Versions below 15 get the opcode numbers of format 14. The callback is held by reference and
    // must outlive the assembler.
    Assembler(uint8_t version, const StringIndexFn& strings) : current_(version >= 15), strings_(strings) {}

    void Line(std::string_view line) {
        std::vector<bool> quoted;
        std::vector<std::string> words = SplitWords(line, &quoted);
        size_t at = 0;
        if (!words.empty() && !quoted[0] && words[0].size() > 1 && words[0].back() == ':') {
            std::string label = words[0].substr(0, words[0].size() - 1);
            // A label marks the next byte to be written, and an instruction may follow it on the
            // same line. emplace fails on a name already present, so a second definition is an
            // error.
            if (!body_.labels.emplace(label, Pos()).second) throw Error("label " + label + " is defined twice");
            at = 1;
        }
        if (at == words.size()) return;
        const std::string& op = words[at];
        std::vector<std::string> args(words.begin() + static_cast<long>(at) + 1, words.end());
        std::vector<bool> argQuoted(quoted.begin() + static_cast<long>(at) + 1, quoted.end());
        if (op == ".word") {
            if (args.empty()) throw Error(".word needs a value");
            for (const std::string& a : args) PutWord(static_cast<uint32_t>(ParseInteger(a, INT32_MIN, UINT32_MAX)));
            return;
        }
        if (op == ".line" || op == ".pos") {
            if (args.size() != 1) throw Error(op + " needs one number");
            body_.lines.push_back({Pos(), op == ".line", static_cast<int32_t>(ParseInteger(args[0], 0, INT32_MAX))});
            return;
        }
        Instruction(DecodeMnemonic(op), args, argQuoted);
    }

    AssembledBody Finish() {
        for (const Branch& b : branches_) {
            auto it = body_.labels.find(b.label);
            if (it == body_.labels.end()) throw Error("line " + std::to_string(b.line) + ": no label " + b.label);
            // Distance in words from the branch's own word, not from the one after it: a branch at
            // 8 to a label at 20 gives 3, to a label at 0 gives -2. The division is exact because
            // all output comes in multiples of four bytes.
            PatchBranch(b.at, (static_cast<int64_t>(it->second) - static_cast<int64_t>(b.at)) / 4, b.line);
        }
        return std::move(body_);
    }

    // Set by the caller before each Line; a pending branch keeps a copy for the error Finish may
    // raise.
    int lineNumber = 0;

  private:
    struct Branch {
        uint32_t at;
        std::string label;
        int line;
    };

    uint32_t Pos() const { return static_cast<uint32_t>(body_.bytes.size()); }
    void PutWord(uint32_t w) {
        for (int i = 0; i < 4; ++i) body_.bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void PutBytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        body_.bytes.insert(body_.bytes.end(), b, b + n);
    }
    uint32_t WordAt(uint32_t at) const {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t{body_.bytes[at + i]} << (8 * i);
        return w;
    }
    void SetWord(uint32_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) body_.bytes[at + i] = static_cast<uint8_t>(w >> (8 * i));
    }
    void PatchBranch(uint32_t at, int64_t words, int line) {
        if (words < -(1 << 22) || words >= (1 << 22))
            throw Error("line " + std::to_string(line) + ": branch of " + std::to_string(words) + " words is too far");
        // The distance fills the low 23 bits in two's complement, -2 as 0x7FFFFE, and the mask
        // keeps the opcode byte and bit 23.
        SetWord(at, (WordAt(at) & 0xFF800000) | (static_cast<uint32_t>(words) & 0x7FFFFF));
    }

    // The opcode byte to write: the current one, or for format 14 its old number.
    uint8_t Encode(const Decoded& d, uint32_t* low16) const {
        if (current_) return d.opcode;
        const uint32_t slot = d.opcode & 0x1F;
        int32_t old = kOldSlot[slot];
        // In format 14 the operator in bits 8-15 becomes part of the opcode itself: operator 3
        // gives 16 + 3 = 19.
        if (slot == 21) old = 16 + static_cast<int32_t>((*low16 >> 8) & 0xFF);
        if (old < 0 || old > 31) throw Error(d.mnemonic + " has no opcode in format 14");
        // The three flag bits carry over and only the slot changes: pop goes from 0x45 to 0x41.
        return static_cast<uint8_t>((d.opcode & 0xE0) | old);
    }

    void Instruction(const Decoded& d, const std::vector<std::string>& args, const std::vector<bool>& quoted) {
        const uint32_t at = Pos();
        const uint8_t slot = d.opcode & 0x1F;
        const bool branch = (d.opcode & 0x20) != 0 && d.opcode != 0xFF;
        uint32_t low = 0;
        size_t used = 0;
        auto next = [&](const char* what) -> const std::string& {
            if (used >= args.size()) throw Error(d.mnemonic + " needs " + what);
            return args[used++];
        };
        // Collected aside because the instruction word goes out first, yet its low bits may depend
        // on reading the operand.
        std::vector<uint8_t> operand;
        if (branch) {
            const std::string& target = next("a label or an offset");
            if (!target.empty() && target[0] == '@') {
                // low stays 0 here and Finish patches in the distance; a plain number below is
                // already a distance in words.
                branches_.push_back({at, target.substr(1), lineNumber});
            } else {
                low = static_cast<uint32_t>(ParseInteger(target, -(1 << 22), (1 << 22) - 1)) & 0x7FFFFF;
            }
        } else if ((d.opcode & 0x40) != 0 && d.opcode != 0xFF) {
            if (d.opcode == 0xD9) {
                const std::string& name = next("a function name");
                body_.functions.push_back({at, name});
                // Four zero bytes hold the place of the callee. The recorded use gives the
                // instruction's position, so they lie at at + 4.
                uint32_t zero = 0;
                AppendOperand(&operand, &zero, 4);
                low = static_cast<uint32_t>(ParseInteger(next("an argument count"), INT16_MIN, UINT16_MAX)) & 0xFFFF;
            } else {
                const std::string& arg = next("an operand");
                low = TypedOperand(d, at, arg, quoted[used - 1], &operand);
            }
        } else if (used < args.size()) {
            // The immediate of the no-operand forms, or an operator's bits 8-15.
            if (TypeCount(d.opcode) == 2 && slot != 5)
                low = (static_cast<uint32_t>(ParseInteger(next(""), 0, 255)) << 8);
            else
                low = static_cast<uint32_t>(ParseInteger(next(""), INT16_MIN, UINT16_MAX)) & 0xFFFF;
        }
        if (used != args.size()) throw Error("too many operands for " + d.mnemonic);
        const uint8_t opcode = Encode(d, &low);
        // break carries type 15 twice: no operand follows it.
        const uint32_t types = d.opcode == 0xFF ? 0xFF0000 : branch ? 0 : (d.type2 << 20) | (d.type1 << 16);
        // Opcode in the top byte, then type2, type1 and the low half: conv.i.v becomes 0x07520000
        // from version 15 on. A branch gives the type bits up to its 23-bit distance.
        PutWord((uint32_t{opcode} << 24) | types | (branch ? low & 0x7FFFFF : low & 0xFFFF));
        PutBytes(operand.data(), operand.size());
    }

    static void AppendOperand(std::vector<uint8_t>* out, const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out->insert(out->end(), b, b + n);
    }

    // The operand of type1; returns bits 0-15 of the word.
    uint32_t TypedOperand(const Decoded& d, uint32_t at, const std::string& arg, bool quoted,
                          std::vector<uint8_t>* out) {
        // The cases are the type numbers of kSuffixes. A value goes into 4 or 8 operand bytes,
        // except for type 15, whose value sits in the instruction word itself.
        switch (d.type1) {
            case 0: {
                double v = ParseReal(arg);
                AppendOperand(out, &v, 8);
                return 0;
            }
            case 1: {
                float v = static_cast<float>(ParseReal(arg));
                AppendOperand(out, &v, 4);
                return 0;
            }
            case 2:
            case 7: {
                int32_t v = static_cast<int32_t>(ParseInteger(arg, INT32_MIN, UINT32_MAX));
                AppendOperand(out, &v, 4);
                return 0;
            }
            case 3: {
                int64_t v = ParseInteger(arg, INT64_MIN, INT64_MAX);
                AppendOperand(out, &v, 8);
                return 0;
            }
            case 4: {
                int32_t v = arg == "true"    ? 1
                            : arg == "false" ? 0
                                             : static_cast<int32_t>(ParseInteger(arg, INT32_MIN, INT32_MAX));
                AppendOperand(out, &v, 4);
                return 0;
            }
            case 5:
                return Variable(at, arg, out);
            case 6: {
                uint32_t index;
                // Quoted text is turned into an index and recorded; a bare number is taken as a
                // finished index and leaves no record.
                if (quoted) {
                    index = StringIndex(arg);
                    body_.strings.push_back({at, arg, index});
                } else {
                    index = static_cast<uint32_t>(ParseInteger(arg, INT32_MIN, UINT32_MAX));
                }
                AppendOperand(out, &index, 4);
                return 0;
            }
            case 15:
                // From version 15 on, push.i.e 5 becomes the single word 0x840F0005.
                return static_cast<uint32_t>(ParseInteger(arg, INT16_MIN, UINT16_MAX)) & 0xFFFF;
            default:
                throw Error(d.mnemonic + " of type " + std::to_string(d.type1) + " has no operand to give");
        }
    }

    uint32_t StringIndex(const std::string& text) {
        if (strings_) return strings_(text);
        // Without a callback, texts are numbered from 0 in order of first use. Repeats are found
        // in the recorded uses, so the caller must record each index it gets.
        for (const StringUse& s : body_.strings)
            if (s.text == text) return s.index;
        return ownStrings_++;
    }

    // scope.name[][:c] -> the operand's flags (the id is filled by the loader) and the scope in bits 0-15.
    uint32_t Variable(uint32_t at, std::string arg, std::vector<uint8_t>* out) {
        // The bits start out for a plain scoped variable, 0xA0000000, and the spellings below
        // clear or add to them; self.x[] ends as 0x20000000.
        uint32_t flags = VR_NO_INDEX_BIT | VR_SCOPE_BIT;
        // The :c is cut off before [] is looked for, so both together are written name[]:c.
        if (arg.size() > 2 && arg.substr(arg.size() - 2) == ":c") {
            if (!current_) throw Error("the clear-configurable flag has no bit of its own in format 14");
            flags |= 0x10000000;
            arg.resize(arg.size() - 2);
        }
        if (arg.size() > 2 && arg.substr(arg.size() - 2) == "[]") {
            flags &= ~VR_NO_INDEX_BIT;
            arg.resize(arg.size() - 2);
        }
        const size_t dot = arg.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == arg.size())
            throw Error("variable \"" + arg + "\" needs scope.name");
        const std::string scope = arg.substr(0, dot);
        const std::string name = arg.substr(dot + 1);
        int32_t value = 0;
        VariableKind kind = VariableKind::kInstance;
        bool named = false;
        for (const Scope& s : kScopes) {
            if (scope == s.name) {
                value = s.value;
                named = true;
            }
        }
        if (scope == "stack") {
            // With this bit clear the word carries no scope, and the low half is returned as 0.
            flags &= ~VR_SCOPE_BIT;
        } else if (scope.rfind("id+", 0) == 0) {
            flags |= 0x40000000;
            value = static_cast<int32_t>(ParseInteger(scope.substr(3), INT16_MIN, INT16_MAX));
        } else if (!named) {
            value = static_cast<int32_t>(ParseInteger(scope, INT16_MIN, INT16_MAX));
        }
        if (value == -5) kind = VariableKind::kGlobal;
        if (value == -6) kind = VariableKind::kBuiltin;
        if (value == -7 || value == -8 || value == -12) kind = VariableKind::kLocal;
        // The kind follows the spelling, not the value: global.x is kGlobal, while -5.x puts the
        // same -5 in the word but is kInstance.
        if (!named) kind = VariableKind::kInstance;
        body_.variables.push_back({at, name, kind, flags});
        AppendOperand(out, &flags, 4);
        // Negative scopes wrap to 16 bits, so self (-1) becomes 0xFFFF.
        return (flags & VR_SCOPE_BIT) != 0 ? static_cast<uint32_t>(value) & 0xFFFF : 0;
    }

    static constexpr uint32_t VR_NO_INDEX_BIT = 0x80000000;
    static constexpr uint32_t VR_SCOPE_BIT = 0x20000000;

    bool current_;
    const StringIndexFn& strings_;
    uint32_t ownStrings_ = 0;
    AssembledBody body_;
    std::vector<Branch> branches_;
};

}  // namespace

AssembledBody AssembleBody(std::string_view text, uint8_t version, const StringIndexFn& strings) {
    Assembler a(version, strings);
    size_t start = 0;
    // With <= an empty text still counts as one empty line, and a newline at the end adds one;
    // empty lines emit nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++a.lineNumber;
        try {
            a.Line(text.substr(start, end - start));
        } catch (const Error& e) {
            throw AssetWriterError("byte code line " + std::to_string(a.lineNumber) + ": " + e.what());
        }
        start = end + 1;
    }
    try {
        return a.Finish();
    } catch (const Error& e) {
        throw AssetWriterError(std::string("byte code ") + e.what());
    }
}

}  // namespace assetwriter
