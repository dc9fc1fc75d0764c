// Calling library members from the Array and String library tests: strings
// for braced argument lists, a member call with a this object, texts of
// values, and node's canonical text of a string (JSON with lone surrogates
// escaped), built from the layer's UTF-8 bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Number.h"
#include "JsWorld.h"

namespace jstest {

// The pool holds the one reference of each string handed out; the value
// handed out borrows it.
inline std::vector<RValue>& StringPool() {
    static std::vector<RValue> pool;
    return pool;
}
inline RValue Text(const std::string& text) {
    RValue owned = Str(text.c_str());
    RValue borrowed;
    borrowed.v64 = owned.v64;
    borrowed.kind = owned.kind;
    StringPool().push_back(std::move(owned));
    return borrowed;
}
inline void ReleaseStringPool() {
    for (RValue& v : StringPool()) v.Free();
    StringPool().clear();
}

// Calls holder's member name with self and the arguments (the vector's own
// counted copies, released after the call); the result belongs to the
// caller.
inline RValue CallMember(ZZObjectBase* holder, const char* name, ZZObjectBase* self, std::vector<RValue> args) {
    RValue f = Read(holder, name);
    RValue out;
    EXPECT_EQ(f.Kind(), KIND_OBJECT) << name;
    if (f.Kind() == KIND_OBJECT)
        JS_Call(self, &out, f.pObj, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
    f.Free();
    for (RValue& a : args) a.Free();
    return out;
}

// The text of a value by JS_ToString; "?" when it has none.
inline std::string TextOfValue(const RValue& v) {
    RValue t;
    if (JS_ToString(&t, &v) != JS_CONVERT_OK || t.Kind() != KIND_STRING) return "?";
    std::string s = t.GetString() != nullptr ? t.GetString() : "";
    t.Free();
    return s;
}

// JSON text of UTF-8 bytes as node's JSON.stringify writes it: the three-byte
// forms of surrogates become \udxxx escapes.
inline std::string JsonOf(const std::string& bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        char esc[16];
        if (c == 0xED && i + 2 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xE0) == 0xA0) {
            const uint32_t u = 0xD000 | ((static_cast<unsigned char>(bytes[i + 1]) & 0x3F) << 6) |
                               (static_cast<unsigned char>(bytes[i + 2]) & 0x3F);
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
            i += 2;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c < 0x20) {
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
inline std::string CanonString(const std::string& bytes) { return "string:" + JsonOf(bytes); }

}  // namespace jstest
