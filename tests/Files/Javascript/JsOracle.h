// Shared by the Number, Math, error, Date and JSON library tests: the
// canonical text of a layer value as node's oracle writes it, the outcome
// of a call (its value, or what it threw), and a Python run.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include "JsLibraryCalls.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"
#include "support/RunProgram.h"

namespace jstest {

// node's canonical text of a primitive result (objects are "object").
inline std::string CanonOf(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
            return support::NodeNumber(v.val);
        case KIND_STRING:
            return CanonString(v.GetString() != nullptr ? v.GetString() : "");
        case KIND_BOOL:
            return support::NodeBoolean(v.val != 0.0);
        case KIND_UNDEFINED:
            return "undefined";
        case KIND_NULL:
            return "null";
        case KIND_OBJECT:
            return "object";
        default:
            return "?";
    }
}

// The canonical text of what f gives (released), or "throw:<name>: <message>"
// when it raised.
inline std::string Outcome(const std::function<RValue()>& f) {
    RValue r;
    const std::string thrown = ErrorConsole([&] { r = f(); });
    const std::string canon = CanonOf(r);
    r.Free();
    return thrown.empty() ? canon : "throw:" + thrown;
}

// A global of the layer (an object), or null.
inline ZZObjectBase* GlobalObject(const char* name) {
    RValue v = Read(g_pGlobal, name);
    ZZObjectBase* o = v.Kind() == KIND_OBJECT ? v.pObj : nullptr;
    v.Free();
    return o;
}

// The own property's flags, or -1 when it is absent.
inline int OwnFlags(ZZObjectBase* o, const char* name) {
    RValue v;
    JS_GetOwnProperty(o, &v, name);
    const int flags = v.Kind() == KIND_UNSET ? -1 : static_cast<int>(v.flags & 7u);
    v.Free();
    return flags;
}

// Python's standard output for a program written to a temporary file.
inline std::string PythonOutput(const std::string& program) {
    char path[] = "/tmp/quill-py-XXXXXX.py";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return "";
    const bool ok = write(fd, program.data(), program.size()) == static_cast<ssize_t>(program.size());
    close(fd);
    std::string out = ok ? CaptureOutput(std::string("python3 ") + path) : "";
    unlink(path);
    return out;
}

// The hexadecimal form of a double that Python's float.fromhex reads back.
inline std::string HexDouble(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", d);
    return text;
}

}  // namespace jstest
