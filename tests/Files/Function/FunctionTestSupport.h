// Shared fixture of the built-in tests: the module registered on an empty
// function table, calls by name through the call bridge, run-time errors
// recorded instead of ending the process, the Python oracle, and a check that
// engine memory is given back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/RunProgram.h"
#include "../Code/ValueTestSupport.h"
#include "Files/Base/Digest.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"
#include "Top/Quillon.h"

namespace fntest {

// The value tests' error record and value makers serve here too.
using valuetest::Bool;
using valuetest::Errors;
using valuetest::Int32;
using valuetest::Int64;
using valuetest::Real;
using valuetest::RecordError;

inline RValue Ptr(int64_t p) {
    RValue v;
    v.kind = KIND_PTR;
    v.v64 = p;
    return v;
}
inline RValue Str(const std::string& text) {
    RValue v;
    ZZCreateString(&v, text.c_str());
    return v;
}
inline RValue OfKind(uint32_t kind) {
    RValue v;
    v.kind = kind;
    return v;
}
// A one-row array of reals.
inline RValue Array(std::initializer_list<double> values) {
    RValue a;
    int32_t i = 0;
    for (double d : values) {
        RValue e = Real(d);
        ZZArraySet(&a, &e, i++);
    }
    return a;
}

inline std::string TextOf(const RValue& v) {
    const char* t = v.GetString();
    return t ? t : "";
}

// The id of a registered name; a test failure when it is missing.
inline int32_t IdOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id;
}

// Calls the built-in through the bridge on the caller's own values (borrowed,
// as compiled code passes its slots), for the calling instance self (also
// the other instance; none by default).
inline RValue CallOn(const char* name, std::vector<RValue*> args, CInstance* self = nullptr) {
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), IdOf(name), args.data());
    return result;
}

// The values of a braced list, taken over without counting: the list's own
// elements are never released, so the vector holds their one reference.
inline std::vector<RValue> Steal(std::initializer_list<RValue> list) {
    std::vector<RValue> out;
    out.reserve(list.size());
    for (const RValue& e : list) {
        RValue v;
        std::memcpy(static_cast<void*>(&v), &e, sizeof(RValue));
        out.push_back(std::move(v));
    }
    return out;
}

// Calls with temporary arguments, released afterwards.
inline RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result = CallOn(name, pointers, self);
    for (RValue& a : args) a.Free();
    return result;
}

inline RValue Call(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr) {
    return Call(name, Steal(args), self);
}

inline double CallReal(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    const double d = r.val;
    r.Free();
    return d;
}

inline double CallReal(const char* name, std::initializer_list<RValue> args) { return CallReal(name, Steal(args)); }

inline std::string CallText(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING)) << name;
    std::string s = TextOf(r);
    r.Free();
    return s;
}

inline std::string CallText(const char* name, std::initializer_list<RValue> args) {
    return CallText(name, Steal(args));
}

inline std::string Hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
inline std::string Unhex(const std::string& hex) {
    if (hex == "-") return "";
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
inline std::string HexReal(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", d);
    return text;
}

// Runs the oracle in one mode over the case lines; one answer line per case.
inline std::vector<std::string> Oracle(const char* mode, const std::vector<std::string>& cases) {
    const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
    EXPECT_NE(root, nullptr) << "QUILL_TEST_SOURCE_DIR is not set";
    if (!root) return {};
    char path[] = "/tmp/quill_oracle_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream in(path);
        for (const std::string& c : cases) in << c << '\n';
    }
    const RunResult run =
        RunProgram("python3", std::string(root) + "/tests/Files/Function/function_oracle.py " + mode + " < " + path);
    std::remove(path);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

// The non-fatal reports since the last clear, for tests that make
// CaptureReport the error report sink.
inline std::vector<std::string> g_Reports;
inline void CaptureReport(const char* text, bool) { g_Reports.push_back(text != nullptr ? text : ""); }

// Every report with its fatal flag, for tests that make CaptureReportAndKind
// the error report sink.
struct Report {
    std::string text;
    bool fatal;
};
inline std::vector<Report>& Reports() {
    static std::vector<Report> r;
    return r;
}
inline void CaptureReportAndKind(const char* text, bool fatal) { Reports().push_back({text ? text : "", fatal}); }

class FunctionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CRC32_InitTable();
        Code_Function_Free();
        InitMathFunctions();
        Errors().clear();
        ZZError_SetReportHandler(RecordError);
        g_ZZErrorMuted = false;
        g_ExecutionError = false;
        Error_SetReportSink(Error_Report);  // as start-up installs it
        Error_SetSilent(true);
        ClearLastError();
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        ClearLastError();
        ZZError_SetReportHandler(nullptr);
        Error_SetSilent(false);
        Error_SetReportSink(nullptr);
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
        Code_Function_Free();
    }
    static void ClearLastError() {
        RefCountedString::Release(g_pLastError);
        g_pLastError = nullptr;
        g_ErrorOccurred = false;
    }
    // The text of the last non-fatal report, "" when none.
    static std::string LastReport() { return g_pLastError && g_pLastError->text ? g_pLastError->text : ""; }
    int64_t bytesAtStart_ = 0;
};

// A family's registration list: each (name, argument count) at consecutive
// positions of the function table from the first one's.
inline void ExpectRegisteredInOrder(const std::vector<std::pair<const char*, int32_t>>& list) {
    const int32_t first = IdOf(list.at(0).first);
    for (size_t i = 0; i < list.size(); ++i) {
        const char* name = nullptr;
        BuiltinProc f = nullptr;
        int32_t count = -2;
        uint8_t flag = 0;
        Code_Function_Get(first + static_cast<int32_t>(i), &name, &f, &count, &flag);
        ASSERT_NE(name, nullptr) << "position " << i;
        EXPECT_STREQ(name, list[i].first) << "position " << i;
        EXPECT_EQ(count, list[i].second) << list[i].first;
    }
}

}  // namespace fntest
