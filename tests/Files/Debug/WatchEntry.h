// A debugger watch as a peer sends it, made from assembler text: the bare
// body, the variable and function names with the offsets of the
// instructions that use them, the string table and the offsets of the string
// operands. Encode writes it in the request's layout; Json writes it for the
// Python client, which encodes it with its own layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ByteCodeAssembler.h"

namespace watchtest {

struct Uses {
    std::string name;
    std::vector<uint32_t> offsets;
};

struct Watch {
    uint32_t id = 0;
    std::string text;
    std::vector<uint8_t> code;
    std::vector<Uses> variables, functions;
    std::vector<std::string> strings;
    std::vector<uint32_t> stringRefs;
};

inline Watch FromText(uint32_t id, const std::string& text) {
    const assetwriter::AssembledBody body = assetwriter::AssembleBody(text);
    Watch w;
    w.id = id;
    w.text = text;
    w.code = body.bytes;
    std::map<std::string, size_t> seen;
    for (const auto& v : body.variables) {
        auto [it, fresh] = seen.try_emplace("v:" + v.name, w.variables.size());
        if (fresh) w.variables.push_back({v.name, {}});
        w.variables[it->second].offsets.push_back(v.offset);
    }
    for (const auto& f : body.functions) {
        auto [it, fresh] = seen.try_emplace("f:" + f.name, w.functions.size());
        if (fresh) w.functions.push_back({f.name, {}});
        w.functions[it->second].offsets.push_back(f.offset);
    }
    // The assembler numbers the body's texts from 0 in order of first use:
    // those numbers index the watch's string table.
    for (const auto& s : body.strings) {
        if (s.index >= w.strings.size()) w.strings.resize(s.index + 1);
        w.strings[s.index] = s.text;
        w.stringRefs.push_back(s.offset + 4);
    }
    return w;
}

inline void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + 4);
}
inline void PutBlock(std::vector<uint8_t>* out, const std::string& text) {
    PutU32(out, static_cast<uint32_t>(text.size() + 1));
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

inline void Encode(const Watch& w, std::vector<uint8_t>* out) {
    PutU32(out, w.id);
    PutBlock(out, w.text);
    PutU32(out, static_cast<uint32_t>(w.code.size()));
    out->insert(out->end(), w.code.begin(), w.code.end());
    for (const auto* list : {&w.variables, &w.functions}) {
        PutU32(out, static_cast<uint32_t>(list->size()));
        for (const Uses& u : *list) {
            PutBlock(out, u.name);
            PutU32(out, static_cast<uint32_t>(u.offsets.size()));
            for (uint32_t o : u.offsets) PutU32(out, o);
        }
    }
    PutU32(out, static_cast<uint32_t>(w.strings.size()));
    for (const std::string& s : w.strings) PutBlock(out, s);
    PutU32(out, static_cast<uint32_t>(w.stringRefs.size()));
    for (uint32_t o : w.stringRefs) PutU32(out, o);
}

inline std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// {"id": n, "text": ..., "code": "hex", "variables": [[name, [offsets]]], "functions": ..., "strings": [...],
// "stringRefs": [...]}
inline std::string Json(const Watch& w) {
    std::ostringstream o;
    o << "{\"id\": " << w.id << ", \"text\": " << Quote(w.text) << ", \"code\": \"";
    static const char kHex[] = "0123456789abcdef";
    for (uint8_t b : w.code) o << kHex[b >> 4] << kHex[b & 15];
    o << "\"";
    for (const auto& [key, list] : {std::pair{"variables", &w.variables}, {"functions", &w.functions}}) {
        o << ", \"" << key << "\": [";
        for (size_t i = 0; i < list->size(); ++i) {
            o << (i ? ", " : "") << "[" << Quote((*list)[i].name) << ", [";
            for (size_t j = 0; j < (*list)[i].offsets.size(); ++j) o << (j ? ", " : "") << (*list)[i].offsets[j];
            o << "]]";
        }
        o << "]";
    }
    o << ", \"strings\": [";
    for (size_t i = 0; i < w.strings.size(); ++i) o << (i ? ", " : "") << Quote(w.strings[i]);
    o << "], \"stringRefs\": [";
    for (size_t i = 0; i < w.stringRefs.size(); ++i) o << (i ? ", " : "") << w.stringRefs[i];
    o << "]}";
    return o.str();
}

}  // namespace watchtest
